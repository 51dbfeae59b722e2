#pragma once

#include "picture_surface.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velabrin::testing {

// Describes a small .bmp file for a test to build in memory. Rows are given top row first; the
// writer stores them in the order the height's sign asks for.
struct BmpFixture {
    std::int32_t width = 1;
    std::int32_t height = 1; // negative: stored top row first
    std::uint16_t bitsPerPixel = 24;
    std::vector<PixelColor> palette; // for 1-bit files
    // Palette index (1-bit) or colour (24-bit) of the pixel at column x, row y from the top.
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };

    std::uint32_t headerSize = 40;
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t extraGap = 0; // bytes between the palette and the pixels
};

std::vector<std::uint8_t> MakeBmp(const BmpFixture &fixture);

// A picture the size of the surface (84 × 49) in one colour, as a 24-bit file.
std::vector<std::uint8_t> MakeUniformBmp(PixelColor color);

void WriteBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);
std::string ReadText(const std::filesystem::path &path);

} // namespace velabrin::testing
