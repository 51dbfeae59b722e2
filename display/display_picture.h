#pragma once

#include "display_layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// A picture as the display's 84 × 48 pixels, row by row from the top: true where it is dark.
// Whether the display turns a dark pixel on depends on the conversion's inversion.
class DisplayPixels {
public:
    bool dark(int x, int y) const { return m_dark[index(x, y)]; }
    void setDark(int x, int y, bool dark) { m_dark[index(x, y)] = dark; }

    bool operator==(const DisplayPixels &other) const { return m_dark == other.m_dark; }
    bool operator!=(const DisplayPixels &other) const { return !(*this == other); }

private:
    static std::size_t index(int x, int y) {
        return static_cast<std::size_t>(y) * kDisplayWidth + static_cast<std::size_t>(x);
    }

    std::array<bool, kDisplayWidth * kDisplayHeight> m_dark{};
};

// The pixels that six banks of column bytes stand for, read as a conversion with or without
// inversion wrote them; nothing when there are not exactly 6 × 84 bytes.
std::optional<DisplayPixels> DisplayFromBytes(const std::vector<std::uint8_t> &bytes, bool invert);

// The picture whose conversion gives these pixels: an 84 × 49 1-bit bitmap, black on white.
// The conversion skips the picture's row 8, so display rows 8..47 sit one row lower and row 8
// is left white.
std::vector<std::uint8_t> EncodeDisplayBitmap(const DisplayPixels &pixels);

// What the LCD shows for six banks of column bytes: 48 lines of 84 characters, '#' for a
// pixel turned on (a 1 bit), '.' for off, each line ended by LF.
std::string PreviewText(const std::vector<std::uint8_t> &bytes);

} // namespace velabrin
