/*
 * Flattens a picture's kept pixels into one vector, with (x, y) at index y * keptWidth() + x.
 */
#include "kept_pixels.h"

namespace velabrin::testing {

std::vector<PixelColor> KeptPixels(const Picture &picture) {
    std::vector<PixelColor> pixels;
    for (int y = 0; y < picture.keptHeight(); ++y)
        for (int x = 0; x < picture.keptWidth(); ++x)
            pixels.push_back(picture.pixel(x, y));
    return pixels;
}

} // namespace velabrin::testing
