#pragma once

#include "display_picture.h"

#include <string>

namespace velabrin::testing {

// Pixels as --preview draws a glass: a line a row, '#' for a dark pixel and '.' for a light one,
// so that a failure shows where two pictures differ.
inline std::string PixelRows(const DisplayPixels &pixels) {
    std::string text;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            text += pixels.dark(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

} // namespace velabrin::testing
