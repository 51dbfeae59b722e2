#include "display_picture.h"

namespace velabrin {
namespace {

// A row of 84 one-bit pixels is 11 bytes, padded to a multiple of four.
constexpr std::uint32_t kStride = (kDisplayWidth + 31) / 32 * 4;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPaletteSize = 2 * 4;
constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
constexpr std::uint32_t kFileSize = kPixelOffset + kStride * kLayoutHeight;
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

std::optional<DisplayPixels> DisplayFromBytes(const std::vector<std::uint8_t> &bytes, bool invert) {
    if (bytes.size() != static_cast<std::size_t>(kBankCount * kBankColumns))
        return std::nullopt;
    DisplayPixels pixels;
    for (int bank = 0; bank < kBankCount; ++bank) {
        for (int x = 0; x < kBankColumns; ++x) {
            const std::uint8_t byte = bytes[static_cast<std::size_t>(bank * kBankColumns + x)];
            for (int bit = 0; bit < kBankRows; ++bit) {
                // A 1 bit is a dark pixel, or a light one in an inverted conversion.
                const bool set = (byte >> bit) & 1;
                pixels.setDark(x, bank * kBankRows + bit, set != invert);
            }
        }
    }
    return pixels;
}

std::vector<std::uint8_t> EncodeDisplayBitmap(const DisplayPixels &pixels) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFileSize);
    bytes.push_back('B');
    bytes.push_back('M');
    PutU32(bytes, kFileSize);
    PutU32(bytes, 0); // reserved
    PutU32(bytes, kPixelOffset);

    PutU32(bytes, kInfoHeaderSize);
    PutU32(bytes, kDisplayWidth);
    PutU32(bytes, kLayoutHeight); // positive: the bottom row comes first
    PutU16(bytes, 1);             // planes
    PutU16(bytes, 1);             // bits per pixel
    PutU32(bytes, 0);             // no compression
    PutU32(bytes, kStride * kLayoutHeight);
    PutU32(bytes, kPixelsPerMetre);
    PutU32(bytes, kPixelsPerMetre);
    PutU32(bytes, 2); // colours used
    PutU32(bytes, 2); // colours important

    // Index 0 black, 1 white, each as blue, green, red and a reserved byte.
    PutU32(bytes, 0x000000);
    PutU32(bytes, 0xFFFFFF);

    for (int pictureRow = kLayoutHeight - 1; pictureRow >= 0; --pictureRow) {
        std::uint8_t row[kStride] = {};
        // White is 1: the skipped row stays all white, and dark pixels clear their bit.
        for (int x = 0; x < kDisplayWidth; ++x) {
            const bool dark =
                pictureRow != kSkippedRow &&
                pixels.dark(x, pictureRow < kSkippedRow ? pictureRow : pictureRow - 1);
            if (!dark)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        bytes.insert(bytes.end(), row, row + kStride);
    }
    return bytes;
}

std::string PreviewText(const std::vector<std::uint8_t> &bytes) {
    std::string text;
    for (int row = 0; row < kBankCount * kBankRows; ++row) {
        const int bank = row / kBankRows;
        const int bit = row % kBankRows; // bit 0 is the bank's top row
        for (int column = 0; column < kBankColumns; ++column) {
            const std::size_t at = static_cast<std::size_t>(bank * kBankColumns + column);
            const bool on = at < bytes.size() && ((bytes[at] >> bit) & 1);
            text += on ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

} // namespace velabrin
