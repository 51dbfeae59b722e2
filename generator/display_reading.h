#pragma once

#include "display_description.h"
#include "display_mounting.h"
#include "display_picture.h"
#include "picture_surface.h"

#include <cstdint>
#include <vector>

namespace velabrin {

// The surface a conversion for the mounted display reads: its ReadingSize.
CornerSize ReadingCorner(const DisplayDescription &display, const Mounting &mounting);

// What the glass shows of the surface, as dark pixels: read as the conversion reads a bank's
// column (the same thresholds, and grey between them keeping the bit above it within a page),
// pixel for pixel or by the LPH7XXX's layout, then mounted.
DisplayPixels ReadDisplayPixels(const PictureSurface &surface, const DisplayDescription &display,
                                const Mounting &mounting);

// The bytes a conversion of the surface sends the display, in its order, without writing any
// code: what every form but the LPH7XXX's tables is written from. Bits outside the glass are 0.
std::vector<std::uint8_t> DisplayBytes(const PictureSurface &surface,
                                       const DisplayDescription &display, const Mounting &mounting,
                                       bool invert);
// The LPH7XXX's six banks, bank by bank.
inline std::vector<std::uint8_t> DisplayBytes(const PictureSurface &surface, bool invert) {
    return DisplayBytes(surface, kLph7xxxDisplay, Mounting{}, invert);
}

} // namespace velabrin
