#pragma once

#include "picture.h"

#include <vector>

namespace velabrin::testing {

// Every kept pixel, row by row, so two decodes can be compared whole.
std::vector<PixelColor> KeptPixels(const Picture &picture);

} // namespace velabrin::testing
