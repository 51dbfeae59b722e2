#pragma once

#include "picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velabrin {

// An animated GIF of black-and-white frames, built a frame at a time: what --prepare makes of an
// animation, for velabrin-convert to convert frame for frame. Every frame covers the whole screen
// and is kept by the next (no transparency, no disposal), with its delay, and the animation
// loops for ever. A pixel is black where the picture's is darker than mid-grey, white elsewhere
// (kNoPixel is white).
class GifWriter {
public:
    GifWriter(std::int32_t width, std::int32_t height);

    // A picture of the writer's size, whole; the delay in milliseconds, written in the file's
    // hundredths of a second (rounded to the nearest, at least 2 so that no viewer plays it at
    // its own speed instead).
    void add(const Picture &frame, int delayMs);

    // The whole file.
    std::vector<std::uint8_t> bytes() const;

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::vector<std::uint8_t> m_frames; // every frame's blocks, after the header
};

} // namespace velabrin
