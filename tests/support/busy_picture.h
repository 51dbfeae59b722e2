#pragma once

#include "display_reading.h"
#include "picture.h"

#include <cstdint>

namespace velabrin::testing {

// Noise over the picture `display` reads, every byte value likely somewhere, and the last column
// dark on every other row, so that pixels share their bytes with the padding past the glass.
inline Picture BusyPicture(const DisplayDescription &display, std::uint32_t seed) {
    const CornerSize corner = ReadingCorner(display, Mounting{});
    Picture picture(corner.width, corner.height, kWhite, PictureExtent::SurfaceCorner, corner);
    for (int y = 0; y < corner.height; ++y)
        for (int x = 0; x < corner.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const bool dark = x == corner.width - 1 ? y % 2 == 0 : ((seed >> 16) & 1) != 0;
            picture.setPixel(x, y, dark ? kBlack : kWhite);
        }
    return picture;
}

} // namespace velabrin::testing
