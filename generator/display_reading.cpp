#include "display_reading.h"

#include "generator.h"

namespace velabrin {
namespace {

// Row where each page's reading starts: the layout's bank rows for the LPH7XXX's own picture.
std::int32_t PageStartRow(const DisplayDescription &display, int page) {
    return display.mapping == PictureMapping::SkippedRow ? kBankStartRows[page] : page * kBankRows;
}

// The dark rows of one page's column, bit 0 on top: the column's light sum turned over.
std::uint8_t DarkRows(const PictureSurface &surface, std::int32_t x, std::int32_t startRow) {
    return static_cast<std::uint8_t>(255 - ReadColumn(surface, x, startRow, 0).sum);
}

// Rows past the glass read as no pixel, which is dark; the last page keeps only its own rows.
std::uint8_t PageMask(int height, int page) {
    const int rows = height - page * kBankRows;
    return rows >= 8 ? 0xFF : static_cast<std::uint8_t>((1u << rows) - 1);
}

} // namespace

CornerSize ReadingCorner(const DisplayDescription &display, const Mounting &mounting) {
    const PictureSize size = ReadingSize(display, mounting);
    return {size.width, size.height};
}

DisplayPixels ReadDisplayPixels(const PictureSurface &surface, const DisplayDescription &display,
                                const Mounting &mounting) {
    const PictureSize upright = UprightSize(display, mounting);
    DisplayDescription reading = display;
    reading.width = upright.width;
    reading.height = upright.height;
    DisplayPixels pixels(upright.width, upright.height);
    for (int page = 0; page < PageCount(reading); ++page) {
        const std::int32_t startRow = PageStartRow(reading, page);
        const int rows = std::min(kBankRows, upright.height - page * kBankRows);
        for (std::int32_t x = 0; x < upright.width; ++x) {
            const std::uint8_t dark = DarkRows(surface, x, startRow);
            for (int bit = 0; bit < rows; ++bit)
                pixels.setDark(x, page * kBankRows + bit, (dark >> bit) & 1);
        }
    }
    return Mount(pixels, mounting);
}

std::vector<std::uint8_t> DisplayBytes(const PictureSurface &surface,
                                       const DisplayDescription &display, const Mounting &mounting,
                                       bool invert) {
    if (display.run != ByteRun::PageColumnsTopBit0 || !mounting.none() || display.oneIsWhite)
        return DisplayBytesOf(display, ReadDisplayPixels(surface, display, mounting), invert);
    // The display takes a page's column as the conversion reads it: one byte each, no pixels.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(DisplayByteCount(display));
    for (int page = 0; page < PageCount(display); ++page) {
        const std::int32_t startRow = PageStartRow(display, page);
        const std::uint8_t mask = PageMask(display.height, page);
        for (std::int32_t x = 0; x < display.width; ++x) {
            const std::uint8_t dark = DarkRows(surface, x, startRow);
            bytes.push_back(static_cast<std::uint8_t>((invert ? ~dark : dark) & mask));
        }
    }
    return bytes;
}

} // namespace velabrin
