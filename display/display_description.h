#pragma once

#include "display_layout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velabrin {

// How the bytes a display receives run over its glass.
enum class ByteRun {
    // Each byte a column of a page of eight rows, bit 0 the page's top row; pages from the top,
    // columns from the left (the PCD8544's and the SSD1306's pages, MicroPython's MONO_VLSB).
    PageColumnsTopBit0,
    // The same with bit 7 on top.
    PageColumnsTopBit7,
    // Each byte eight pixels of a row, the leftmost in bit 7; rows from the top, each starting on
    // a byte of its own (the ST7920's and most e-paper panels' memory, MONO_HLSB).
    RowsLeftmostBit7,
    // The same with the leftmost pixel in bit 0 (X bitmaps, MONO_HMSB).
    RowsLeftmostBit0,
};

constexpr bool InPages(ByteRun run) {
    return run == ByteRun::PageColumnsTopBit0 || run == ByteRun::PageColumnsTopBit7;
}

// How a picture's pixels reach the display's.
enum class PictureMapping {
    // The LPH7XXX's own conversion: an 85 × 49 drawing whose row 8 and 85th column are never read
    // (display_layout.h).
    SkippedRow,
    // Pixel for pixel: the picture is the display's size.
    OneToOne,
};

// What a display is, for everything that writes, reads or shows its bytes: the conversion, every
// output form, the reader, the previews and the simulated controllers are written from this,
// never from a display's numbers typed again.
struct DisplayDescription {
    // What --display takes; empty for a display given by its size.
    const char *word;
    // For the comments the forms carry and the lists the front ends show, in Portuguese; empty
    // for a display given by its size.
    const char *name;
    int width;
    int height;
    ByteRun run;
    PictureMapping mapping = PictureMapping::OneToOne;
    // E-paper panels take a 1 bit as white; everywhere else a 1 bit turns the pixel on.
    bool oneIsWhite = false;
    // An OLED: its pixels turned on are light on a black glass, where an LCD's are dark.
    bool emitsLight = false;
    // The controller's own memory, where it is wider than the glass: the glass shows columns
    // columnOffset to columnOffset + width - 1 of memoryColumns (the SH1106's 132).
    int memoryColumns = 0;
    int columnOffset = 0;
    // Glass driven by two controllers side by side, each taking this many columns of every page
    // (the KS0108's halves): the bytes stay in the display's order, each half's to its own chip.
    int halfColumns = 0;
    // A controller that takes a row in 16-bit words, high byte first (the ST7920).
    int wordBits = 8;
};

constexpr DisplayDescription kLph7xxxDisplay{
    "lph7xxx",      "LCD LPH7XXX (PCD8544)",     kDisplayWidth,
    kDisplayHeight, ByteRun::PageColumnsTopBit0, PictureMapping::SkippedRow};

// Sides up to this; more is no small display, and the code would outgrow what the reader reads.
constexpr int kLargestDisplaySide = 800;
constexpr int kLargestDisplayArea = 800 * 480;

// Bytes in each row of a display in rows (the bits past the last column are 0), or in each page.
constexpr std::size_t RowByteCount(const DisplayDescription &display) {
    return static_cast<std::size_t>((display.width + 7) / 8);
}
constexpr int PageCount(const DisplayDescription &display) {
    return (display.height + 7) / 8;
}

// The bytes a whole picture takes on the display.
constexpr std::size_t DisplayByteCount(const DisplayDescription &display) {
    return InPages(display.run) ? static_cast<std::size_t>(display.width) *
                                      static_cast<std::size_t>(PageCount(display))
                                : RowByteCount(display) * static_cast<std::size_t>(display.height);
}

// The pixel (x, y) of the glass in a display's bytes: which byte, and which bit of it.
struct BitPlace {
    std::size_t byte;
    std::uint8_t mask;
};
constexpr BitPlace PlaceOf(const DisplayDescription &display, int x, int y) {
    switch (display.run) {
    case ByteRun::PageColumnsTopBit0:
    case ByteRun::PageColumnsTopBit7:
        return {static_cast<std::size_t>(y / 8) * static_cast<std::size_t>(display.width) +
                    static_cast<std::size_t>(x),
                static_cast<std::uint8_t>(
                    display.run == ByteRun::PageColumnsTopBit0 ? 1u << (y % 8) : 0x80u >> (y % 8))};
    case ByteRun::RowsLeftmostBit7:
    case ByteRun::RowsLeftmostBit0:
        break;
    }
    return {static_cast<std::size_t>(y) * RowByteCount(display) + static_cast<std::size_t>(x / 8),
            static_cast<std::uint8_t>(display.run == ByteRun::RowsLeftmostBit0 ? 1u << (x % 8)
                                                                               : 0x80u >> (x % 8))};
}

// The same display with its bytes run another way: what the row forms (X bitmaps, GFX) are
// written in, whatever the display's own order.
constexpr DisplayDescription WithRun(DisplayDescription display, ByteRun run) {
    display.run = run;
    return display;
}

// Pixels packed by rows, as X bitmaps and most graphics libraries take them: each row starts on
// a byte of its own, and the bits past the last column are 0.
enum class RowBitOrder { LeftmostInBit0, LeftmostInBit7 };

std::vector<std::uint8_t> PackRows(const DisplayDescription &display,
                                   const std::vector<std::uint8_t> &displayBytes,
                                   RowBitOrder order);
// The display's bytes that rows packed so stand for; the inverse of PackRows.
std::vector<std::uint8_t> UnpackRows(const DisplayDescription &display,
                                     const std::vector<std::uint8_t> &rows, RowBitOrder order);

// `bytes` in the display's order rewritten in `run`'s, pixel for pixel; bits outside the glass
// come out 0.
std::vector<std::uint8_t> RebyteDisplay(const DisplayDescription &display,
                                        const std::vector<std::uint8_t> &bytes, ByteRun run);

} // namespace velabrin
