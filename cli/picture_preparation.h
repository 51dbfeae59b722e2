#pragma once

#include "display_picture.h"
#include "picture_surface.h"

#include <optional>

namespace velabrin {

struct PrepareOptions {
    // Scale to cover the whole display and crop what overflows, instead of fitting inside it.
    bool fill = false;
    // Luminance 0..255 below which a pixel turns dark, instead of error diffusion. 0 leaves
    // everything light; at 255 only pure white stays light.
    std::optional<int> threshold;
};

// Scales a whole picture (decoded with PictureExtent::Whole) to the display, keeping its
// proportions, and turns it into black and white by its Rec. 601 luminance. A fitted picture is
// centred on white ground, a filled one cropped about its centre; an odd pixel of margin or of
// crop goes to the right or the bottom. Uncovered pixels count as white. A picture of the
// display's size is copied pixel for pixel, and one of the conversion's 84 × 49 layout loses
// only the row the conversion skips.
DisplayPixels PreparePicture(const Picture &picture, const PrepareOptions &options);

} // namespace velabrin
