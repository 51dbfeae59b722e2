#pragma once

#include "display_layout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velabrin {

// How the bytes a display receives run over its glass.
enum class ByteRun {
    // Each byte a column of a page of eight rows, bit 0 the page's top row; pages from the top,
    // columns from the left (the PCD8544's horizontal addressing, MicroPython's MONO_VLSB).
    PageColumnsTopBit0,
};

// What the output forms need to know of a display: every form is written from this, never from
// the LCD's numbers typed again.
struct DisplayDescription {
    int width;
    int height;
    ByteRun run;
    // For the comments the forms carry, in Portuguese.
    const char *name;
};

constexpr DisplayDescription kLph7xxxDisplay{kDisplayWidth, kDisplayHeight,
                                             ByteRun::PageColumnsTopBit0, "LCD LPH7XXX (PCD8544)"};

// The bytes a whole picture takes on the display.
constexpr std::size_t DisplayByteCount(const DisplayDescription &display) {
    return static_cast<std::size_t>(display.width) *
           static_cast<std::size_t>((display.height + 7) / 8);
}

// Pixels packed by rows, as X bitmaps and most graphics libraries take them: each row starts on
// a byte of its own, and the bits past the last column are 0.
enum class RowBitOrder { LeftmostInBit0, LeftmostInBit7 };

constexpr std::size_t RowByteCount(const DisplayDescription &display) {
    return static_cast<std::size_t>((display.width + 7) / 8);
}

std::vector<std::uint8_t> PackRows(const DisplayDescription &display,
                                   const std::vector<std::uint8_t> &displayBytes,
                                   RowBitOrder order);
// The display's bytes that rows packed so stand for; the inverse of PackRows.
std::vector<std::uint8_t> UnpackRows(const DisplayDescription &display,
                                     const std::vector<std::uint8_t> &rows, RowBitOrder order);

} // namespace velabrin
