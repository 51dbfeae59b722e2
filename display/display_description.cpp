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
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(display.height));
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x)
            if (DisplayBitSet(display, displayBytes, x, y))
                rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] |=
                    RowBit(x, order);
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
