#include "display_picture.h"

#include <algorithm>

namespace velabrin {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPaletteSize = 2 * 4;
constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
// 96 dots per inch, what paint programs assume for a picture that does not say.
constexpr std::uint32_t kPixelsPerMetre = 3780;

void PutU16(std::vector<std::uint8_t> &bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t> &bytes, std::uint32_t value) {
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}

} // namespace

std::optional<DisplayPixels> DisplayFromBytes(const DisplayDescription &display,
                                              const std::vector<std::uint8_t> &bytes, bool invert) {
    if (bytes.size() != DisplayByteCount(display))
        return std::nullopt;
    DisplayPixels pixels(display.width, display.height);
    // A 1 bit is a dark pixel, or a light one in an inverted conversion or on e-paper.
    const bool flip = invert != display.oneIsWhite;
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x) {
            const BitPlace place = PlaceOf(display, x, y);
            pixels.setDark(x, y, ((bytes[place.byte] & place.mask) != 0) != flip);
        }
    return pixels;
}

std::optional<DisplayPixels> DisplayFromBytes(const std::vector<std::uint8_t> &bytes, bool invert) {
    return DisplayFromBytes(kLph7xxxDisplay, bytes, invert);
}

std::vector<std::uint8_t> DisplayBytesOf(const DisplayDescription &display,
                                         const DisplayPixels &pixels, bool invert) {
    std::vector<std::uint8_t> bytes(DisplayByteCount(display));
    const bool flip = invert != display.oneIsWhite;
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x)
            if (pixels.dark(x, y) != flip) {
                const BitPlace place = PlaceOf(display, x, y);
                bytes[place.byte] |= place.mask;
            }
    return bytes;
}

namespace {

// A 1-bit bitmap, black on white, of `height` rows of `width` pixels; `dark(x, row)` for each.
template <typename Dark>
std::vector<std::uint8_t> EncodeBitmap(int width, int height, const Dark &dark) {
    // Rows of 1-bit pixels are padded to a multiple of four bytes.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 31) / 32 * 4;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
    const std::uint32_t fileSize = kPixelOffset + imageSize;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(fileSize);
    bytes.push_back('B');
    bytes.push_back('M');
    PutU32(bytes, fileSize);
    PutU32(bytes, 0); // reserved
    PutU32(bytes, kPixelOffset);

    PutU32(bytes, kInfoHeaderSize);
    PutU32(bytes, static_cast<std::uint32_t>(width));
    PutU32(bytes, static_cast<std::uint32_t>(height)); // positive: the bottom row comes first
    PutU16(bytes, 1);                                  // planes
    PutU16(bytes, 1);                                  // bits per pixel
    PutU32(bytes, 0);                                  // no compression
    PutU32(bytes, imageSize);
    PutU32(bytes, kPixelsPerMetre);
    PutU32(bytes, kPixelsPerMetre);
    PutU32(bytes, 2); // colours used
    PutU32(bytes, 2); // colours important

    // Index 0 black, 1 white, each as blue, green, red and a reserved byte.
    PutU32(bytes, 0x000000);
    PutU32(bytes, 0xFFFFFF);

    std::vector<std::uint8_t> row(stride);
    for (int y = height - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        // White is 1, and dark pixels clear their bit.
        for (int x = 0; x < width; ++x)
            if (!dark(x, y))
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

} // namespace

std::vector<std::uint8_t> EncodeDisplayBitmap(const DisplayPixels &pixels) {
    // The skipped row stays all white.
    return EncodeBitmap(kDisplayWidth, kLayoutHeight, [&](int x, int row) {
        return row != kSkippedRow && pixels.dark(x, row < kSkippedRow ? row : row - 1);
    });
}

std::vector<std::uint8_t> EncodePixelsBitmap(const DisplayPixels &pixels) {
    return EncodeBitmap(pixels.width(), pixels.height(),
                        [&](int x, int y) { return pixels.dark(x, y); });
}

std::vector<std::uint8_t> EncodePictureFor(const DisplayDescription &display,
                                           const DisplayPixels &pixels) {
    return display.mapping == PictureMapping::SkippedRow && pixels.width() == kDisplayWidth &&
                   pixels.height() == kDisplayHeight
               ? EncodeDisplayBitmap(pixels)
               : EncodePixelsBitmap(pixels);
}

std::string PreviewText(const DisplayDescription &display, const std::vector<std::uint8_t> &bytes) {
    std::string text;
    text.reserve(static_cast<std::size_t>(display.width + 1) *
                 static_cast<std::size_t>(display.height));
    for (int y = 0; y < display.height; ++y) {
        for (int x = 0; x < display.width; ++x) {
            const BitPlace place = PlaceOf(display, x, y);
            const bool set = place.byte < bytes.size() && (bytes[place.byte] & place.mask);
            text += set != display.oneIsWhite ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

} // namespace velabrin
