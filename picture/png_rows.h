#pragma once

// The facts of a PNG's rows once they are inflated: colour types and sample layouts, the
// filters, and Adam7's passes; and turning a row's first bytes into colours. No library is
// needed for them.

#include "picture.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace velabrin::png {

// The header's colour types: bit 1 a palette, bit 2 colour, bit 4 an alpha sample.
enum class ColorType : std::uint8_t { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, RgbAlpha = 6 };

int SamplesPerPixel(ColorType type);

// Each row of the image data starts with the type of the filter its bytes went through. Every
// filter predicts a byte from those left of it, above it and above-left of it only, so the first
// bytes of a row are undone with the same first bytes of the row above.
enum class Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };
constexpr std::uint8_t kLastFilter = 4;

// Adam7 interlacing: pass p holds the pixels whose column is startColumn plus a multiple of
// 2^columnShift and whose row is startRow plus a multiple of 2^rowShift, each pass its own
// little picture with rows of its own width.
struct Pass {
    int startColumn;
    int startRow;
    int columnShift;
    int rowShift;
};
constexpr std::array<Pass, 7> kAdam7 = {{
    {0, 0, 3, 3},
    {4, 0, 3, 3},
    {0, 4, 2, 3},
    {2, 0, 2, 2},
    {0, 2, 1, 2},
    {1, 0, 1, 1},
    {0, 1, 0, 1},
}};
constexpr Pass kWholePicture = {0, 0, 0, 0};

// How many of a pass's columns (or rows) fall among the picture's first `size`.
std::uint32_t PassSize(std::uint32_t size, int start, int shift);

// The bytes that hold `pixels` pixels: several small ones share a byte, the first in its highest
// bits.
std::uint64_t BytesFor(std::uint64_t pixels, int bitsPerPixel);

// What a stored pixel's samples stand for.
struct PixelFormat {
    ColorType colorType = ColorType::Gray;
    int bitDepth = 8;
    // The palette's colours, transparency applied. An index past the palette reads black, as
    // libpng's palette, filled with zeros, gives it.
    std::array<PixelColor, 256> palette{};
    // A gray or RGB transparency chunk: the one colour that is transparent.
    bool keyed = false;
    std::array<unsigned, 3> key{};
};

// The colours of pixels [first, first + count) of an unfiltered row. Alpha only decides whether
// a pixel shows: none of it is blended in, and only an alpha sample of 0 at the file's own depth
// leaves a pixel uncovered (a 16-bit alpha of 1 to 128 would round to 0 at 8 bits).
void ConvertPixels(const PixelFormat &f, const std::uint8_t *row, std::size_t first,
                   std::size_t count, PixelColor *colors);

// Undoes the filter over a row's first `count` bytes, given the same bytes of the row above
// (zeros above a pass's first row). `step` is the bytes of a whole pixel, at least 1: "left"
// means the same byte of the pixel before.
void Unfilter(Filter filter, std::uint8_t *row, const std::uint8_t *above, std::size_t count,
              std::size_t step);

} // namespace velabrin::png
