#pragma once

#include <sstream>
#include <string>

namespace velabrin::testing {

// A plain PBM (P1), as netpbm and ImageMagick write it, drawn as the previews draw a display: a
// line a row, '#' for a 1 (black), '.' for a 0. What is wrong with it, in angle brackets, when it
// is not one of `width` × `height`.
inline std::string PlainPbmRows(const std::string &pbm, int width, int height) {
    std::istringstream in(pbm);
    std::string magic;
    int readWidth = 0, readHeight = 0;
    in >> magic >> readWidth >> readHeight;
    if (!in || magic != "P1" || readWidth != width || readHeight != height)
        return "<not a plain " + std::to_string(width) + " x " + std::to_string(height) +
               " PBM: " + pbm.substr(0, 40) + ">";
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            char bit = 0;
            if (!(in >> bit) || (bit != '0' && bit != '1'))
                return "<the PBM ends or breaks off at row " + std::to_string(y) + ">";
            rows += bit == '1' ? '#' : '.';
        }
        rows += '\n';
    }
    return rows;
}

// The numbers of the first array in a C text, as bytes.
inline std::string ArrayBytes(const std::string &text) {
    const std::size_t start = text.find("= {"), end = text.find("};", start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    std::istringstream values(text.substr(start + 3, end - start - 3));
    std::string bytes;
    for (std::string value; std::getline(values, value, ',');)
        bytes += static_cast<char>(std::stoul(value, nullptr, 0));
    return bytes;
}

} // namespace velabrin::testing
