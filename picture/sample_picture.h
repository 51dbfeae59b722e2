#pragma once

#include <array>
#include <cstdint>

namespace velabrin {

// The start-up picture as a complete 1-bit .bmp file image, so that it reaches the surface
// through the same decoder as a user's file.
const std::array<std::uint8_t, 638> &SamplePicture();

} // namespace velabrin
