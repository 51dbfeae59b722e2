#include "display_description.h"

namespace velabrin {
namespace {

std::uint8_t RowBit(int x, RowBitOrder order) {
    const int bit = x % 8;
    return static_cast<std::uint8_t>(order == RowBitOrder::LeftmostInBit0 ? 1u << bit
                                                                          : 0x80u >> bit);
}

} // namespace

std::vector<std::uint8_t> PackRows(const DisplayDescription &display,
                                   const std::vector<std::uint8_t> &displayBytes,
                                   RowBitOrder order) {
    const std::size_t stride = RowByteCount(display);
    const std::size_t width = static_cast<std::size_t>(display.width);
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(display.height));
    // By the display's bytes, so that a white byte costs one test and not eight: a thousand
    // pictures are four million pixels.
    for (std::size_t at = 0; at < displayBytes.size(); ++at) {
        const std::uint8_t byte = displayBytes[at];
        if (byte == 0)
            continue;
        const int x = static_cast<int>(at % width);
        const int top = static_cast<int>(at / width) * 8;
        const std::uint8_t bit = RowBit(x, order);
        for (int y = top; y < top + 8 && y < display.height; ++y)
            if ((byte >> (y - top)) & 1)
                rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] |= bit;
    }
    return rows;
}

std::vector<std::uint8_t> UnpackRows(const DisplayDescription &display,
                                     const std::vector<std::uint8_t> &rows, RowBitOrder order) {
    const std::size_t stride = RowByteCount(display);
    std::vector<std::uint8_t> bytes(DisplayByteCount(display));
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x)
            if (rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] &
                RowBit(x, order))
                bytes[static_cast<std::size_t>(y / 8) * static_cast<std::size_t>(display.width) +
                      static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1u << (y % 8));
    return bytes;
}

} // namespace velabrin
