/*
 * Rewrites a whole picture from one byte order to another, pixel by pixel: PlaceOf finds a pixel's
 * bit in the source order and again in the target order, and set bits are copied into a buffer
 * that starts at zero. PackRows and UnpackRows both go through RebyteDisplay, except that packing
 * from pages with bit 0 on top has its own loop. Bits keep their value; oneIsWhite plays no part.
 */
#include "display_description.h"

namespace velabrin {
namespace {

ByteRun RunOf(RowBitOrder order) {
    return order == RowBitOrder::LeftmostInBit0 ? ByteRun::RowsLeftmostBit0
                                                : ByteRun::RowsLeftmostBit7;
}

} // namespace

std::vector<std::uint8_t> RebyteDisplay(const DisplayDescription &display,
                                        const std::vector<std::uint8_t> &bytes, ByteRun run) {
    const DisplayDescription to = WithRun(display, run);
    std::vector<std::uint8_t> result(DisplayByteCount(to));
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x) {
            const BitPlace from = PlaceOf(display, x, y);
            // Bytes missing from a short input count as 0, so the result still has its full size.
            if (from.byte < bytes.size() && (bytes[from.byte] & from.mask)) {
                const BitPlace place = PlaceOf(to, x, y);
                result[place.byte] |= place.mask;
            }
        }
    return result;
}

std::vector<std::uint8_t> PackRows(const DisplayDescription &display,
                                   const std::vector<std::uint8_t> &displayBytes,
                                   RowBitOrder order) {
    if (display.run != ByteRun::PageColumnsTopBit0)
        return RebyteDisplay(display, displayBytes, RunOf(order));
    const DisplayDescription to = WithRun(display, RunOf(order));
    const std::size_t width = static_cast<std::size_t>(display.width);
    std::vector<std::uint8_t> rows(DisplayByteCount(to));
    // By the display's bytes, so that a white byte costs one test and not eight: a thousand
    // pictures are four million pixels.
    for (std::size_t at = 0; at < displayBytes.size(); ++at) {
        const std::uint8_t byte = displayBytes[at];
        if (byte == 0)
            continue;
        const int x = static_cast<int>(at % width);
        // On an 84-wide display, byte 100 gives x = 16 and top = 8: column 16 of the second page.
        const int top = static_cast<int>(at / width) * 8;
        // With a height of 20 the third page covers rows 16 to 23; without the height test, rows
        // 20 to 23 would be written past the end of `rows`.
        for (int y = top; y < top + 8 && y < display.height; ++y)
            if ((byte >> (y - top)) & 1) {
                const BitPlace place = PlaceOf(to, x, y);
                rows[place.byte] |= place.mask;
            }
    }
    return rows;
}

std::vector<std::uint8_t> UnpackRows(const DisplayDescription &display,
                                     const std::vector<std::uint8_t> &rows, RowBitOrder order) {
    // The rows become the source by swapping in their order, and the display's own run becomes the
    // target.
    return RebyteDisplay(WithRun(display, RunOf(order)), rows, display.run);
}

} // namespace velabrin
