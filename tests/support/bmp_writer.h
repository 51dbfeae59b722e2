#pragma once

#include "picture.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velabrin::testing {

// Describes a small .bmp file for a test to build in memory. Rows are given top row first; the
// writer stores them in the order the height's sign asks for.
struct BmpFixture {
    std::int32_t width = 1;
    std::int32_t height = 1; // negative: stored top row first
    std::uint16_t bitsPerPixel = 24;
    std::vector<PixelColor> palette; // written as 4-byte entries, or 3-byte after a 12-byte header
    // At column x, row y from the top: the palette index (up to 8 bits), the colour (24 bits),
    // or the raw pixel value (16 and 32 bits).
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };

    // 12 writes an OS/2 core header; 16 and 64 the OS/2 2.x ones; otherwise BITMAPINFOHEADER
    // and its later versions. Fields that do not fit a short header are left out.
    std::uint32_t headerSize = 40;
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    // Colour masks (red, green, blue and optionally alpha): inside headers of 52 bytes and more,
    // after a 40-byte header otherwise.
    std::vector<std::uint32_t> masks;
    std::uint32_t extraGap = 0; // bytes between the palette and the pixels
    // Replaces the rows built from `pixel`, for run-length streams.
    std::optional<std::vector<std::uint8_t>> pixelData;
};

std::vector<std::uint8_t> MakeBmp(const BmpFixture &fixture);

// A picture the size of the surface (84 × 49) in one colour, as a 24-bit file.
std::vector<std::uint8_t> MakeUniformBmp(PixelColor color);

// A picture that fills every bank of the display with bytes that read differently backwards,
// so that neither a bank left out nor a byte sent back to front can pass unseen in a firmware's
// run. 85 × 49: the column past the display is dropped by the conversion.
std::vector<std::uint8_t> MakeBusyBmp();
// The same pattern at any size, for displays other than the LCD.
std::vector<std::uint8_t> MakeBusyBmp(std::int32_t width, std::int32_t height);

// A 24-bit bottom-up file of width × height pixels of which only the header and the top-left
// cornerWidth × cornerHeight pixels are written; the rest is a hole in a sparse file, so a
// 1.2 GB picture takes a few kilobytes of disk. Row bytes right of the corner read as zero.
bool WriteSparseBmp(const std::filesystem::path &path, std::int32_t width, std::int32_t height,
                    int cornerWidth, int cornerHeight,
                    const std::function<PixelColor(int x, int y)> &corner);

void WriteBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);
std::string ReadText(const std::filesystem::path &path);

} // namespace velabrin::testing
