#include "bmp_writer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velabrin::testing {
namespace {

void Put16(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

} // namespace

std::vector<std::uint8_t> MakeBmp(const BmpFixture &f) {
    const std::size_t rows = static_cast<std::size_t>(f.height < 0 ? -f.height : f.height);
    const std::size_t width = static_cast<std::size_t>(f.width < 0 ? 0 : f.width);
    const std::size_t stride = (width * f.bitsPerPixel + 31) / 32 * 4;
    const std::size_t paletteStart = 14 + f.headerSize;
    const std::size_t pixelOffset = paletteStart + 4 * f.palette.size() + f.extraGap;
    std::vector<std::uint8_t> out(pixelOffset + stride * rows, 0);

    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, static_cast<std::uint32_t>(pixelOffset));
    Put32(out, 14, f.headerSize);
    Put32(out, 18, static_cast<std::uint32_t>(f.width));
    Put32(out, 22, static_cast<std::uint32_t>(f.height));
    Put16(out, 26, f.planes);
    Put16(out, 28, f.bitsPerPixel);
    Put32(out, 30, f.compression);
    Put32(out, 34, static_cast<std::uint32_t>(stride * rows));
    Put32(out, 38, 3780);
    Put32(out, 42, 3780);
    Put32(out, 46, f.colorsUsed);

    for (std::size_t i = 0; i < f.palette.size(); ++i) {
        const auto color = static_cast<std::uint32_t>(f.palette[i]);
        out[paletteStart + 4 * i] = static_cast<std::uint8_t>(color >> 16);    // blue
        out[paletteStart + 4 * i + 1] = static_cast<std::uint8_t>(color >> 8); // green
        out[paletteStart + 4 * i + 2] = static_cast<std::uint8_t>(color);      // red
    }

    for (std::size_t y = 0; y < rows; ++y) {
        const std::size_t stored = f.height < 0 ? y : rows - 1 - y;
        std::uint8_t *row = &out[pixelOffset + stored * stride];
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t value = f.pixel(static_cast<int>(x), static_cast<int>(y));
            if (f.bitsPerPixel == 1) {
                if (value & 1)
                    row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            } else if (f.bitsPerPixel == 24) {
                row[3 * x] = static_cast<std::uint8_t>(value >> 16);
                row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> MakeUniformBmp(PixelColor color) {
    BmpFixture fixture;
    fixture.width = 84;
    fixture.height = 49;
    fixture.pixel = [color](int, int) { return static_cast<std::uint32_t>(color); };
    return MakeBmp(fixture);
}

void WriteBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write fixture " + path.string());
}

std::string ReadText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace velabrin::testing
