#pragma once

#include "display_description.h"

#include <cstddef>

namespace velabrin {

// The lines of the changes stream (animation_text.h): a display's pages, or its rows.
struct DeltaLines {
    std::size_t count;
    std::size_t bytes; // each line's
};
DeltaLines DeltaLinesOf(const DisplayDescription &display);

// A line's number, a column and a count are one byte each, and 0xFF in a line's place ends a step.
constexpr std::size_t kMostDeltaLines = 255;
constexpr std::size_t kMostDeltaLineBytes = 255;
constexpr std::uint8_t kDeltaStepEnd = 0xFF;

} // namespace velabrin
