#include "freetype_bitmap.h"

#include FT_BITMAP_H

#include <cstdlib>

namespace velabrin {
namespace {

struct ConvertedBitmap {
    FT_Library library;
    FT_Bitmap bitmap;
    explicit ConvertedBitmap(FT_Library owner) : library(owner) { FT_Bitmap_Init(&bitmap); }
    ~ConvertedBitmap() { FT_Bitmap_Done(library, &bitmap); }
    ConvertedBitmap(const ConvertedBitmap &) = delete;
    ConvertedBitmap &operator=(const ConvertedBitmap &) = delete;
};

// The pitch is what takes a row pointer one row down: negative when the rows are stored bottom
// first, and then the buffer starts with the bottom row.
const unsigned char *RowOf(const FT_Bitmap &bitmap, unsigned int y) {
    const long pitch = bitmap.pitch;
    const long top = pitch < 0 ? -pitch * (static_cast<long>(bitmap.rows) - 1) : 0;
    return bitmap.buffer + top + pitch * static_cast<long>(y);
}

void ReadLevels(const FT_Bitmap &bitmap, std::vector<std::uint8_t> &dark) {
    // FreeType's own grey bitmaps have 256 levels; a count that says nothing is taken as that.
    const unsigned int levels = bitmap.num_grays >= 2 ? bitmap.num_grays : 256;
    for (unsigned int y = 0; y < bitmap.rows; ++y) {
        const unsigned char *row = RowOf(bitmap, y);
        for (unsigned int x = 0; x < bitmap.width; ++x)
            dark[static_cast<std::size_t>(y) * bitmap.width + x] = 2u * row[x] >= levels;
    }
}

} // namespace

bool ReadInk(FT_Library library, const FT_Bitmap &bitmap, std::vector<std::uint8_t> &dark) {
    dark.assign(static_cast<std::size_t>(bitmap.width) * bitmap.rows, 0);
    if (dark.empty())
        return bitmap.pixel_mode != FT_PIXEL_MODE_LCD && bitmap.pixel_mode != FT_PIXEL_MODE_LCD_V;
    // FreeType's BDF driver hands over a glyph whose BITMAP lines never came with its box's
    // size and no pixels at all.
    if (bitmap.buffer == nullptr)
        return false;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        if (std::abs(bitmap.pitch) < static_cast<long>((bitmap.width + 7) / 8))
            return false;
        // The leftmost pixel in the high bit.
        for (unsigned int y = 0; y < bitmap.rows; ++y) {
            const unsigned char *row = RowOf(bitmap, y);
            for (unsigned int x = 0; x < bitmap.width; ++x)
                dark[static_cast<std::size_t>(y) * bitmap.width + x] =
                    (row[x / 8] >> (7 - x % 8)) & 1;
        }
        return true;
    case FT_PIXEL_MODE_GRAY:
        if (std::abs(bitmap.pitch) < static_cast<long>(bitmap.width))
            return false;
        ReadLevels(bitmap, dark);
        return true;
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4:
    case FT_PIXEL_MODE_BGRA: {
        // Embedded bitmaps with packed grey levels or colour: one byte a pixel first.
        ConvertedBitmap converted(library);
        if (FT_Bitmap_Convert(library, &bitmap, &converted.bitmap, 1) != 0 ||
            converted.bitmap.width != bitmap.width || converted.bitmap.rows != bitmap.rows)
            return false;
        ReadLevels(converted.bitmap, dark);
        return true;
    }
    default:
        return false;
    }
}

} // namespace velabrin
