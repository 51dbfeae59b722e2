#include "sample_picture.h"

#include <cstddef>

namespace velabrin {
namespace {

constexpr int kWidth = 84;
constexpr int kHeight = 48;
constexpr std::size_t kRowBytes = 12; // 84 bits, padded to a multiple of four bytes
constexpr std::size_t kPixelOffset = 14 + 40 + 2 * 4;
constexpr std::size_t kFileSize = kPixelOffset + kRowBytes * kHeight;

// One string per picture row, top row first: '#' black, '.' white. Generated at configure time
// from resources/sample_picture.txt, the drawing's readable source.
constexpr const char *kRows[] = {
#include "sample_picture_rows.inc"
};

constexpr bool DrawingIsValid() {
    if (sizeof kRows / sizeof kRows[0] != kHeight)
        return false;
    for (int y = 0; y < kHeight; ++y) {
        int x = 0;
        for (; kRows[y][x] != '\0'; ++x) {
            const char c = kRows[y][x];
            if (c != '#' && c != '.')
                return false;
            // The silhouette keeps clear of the top row and of both sides.
            if (c == '#' && (y < 1 || x < 17 || x > 67))
                return false;
        }
        if (x != kWidth)
            return false;
    }
    return true;
}
static_assert(DrawingIsValid(), "sample_picture.txt must be 48 rows of 84 '#' or '.', "
                                "black only within columns 17-67 and rows 1-47");

constexpr void Put16(std::array<std::uint8_t, kFileSize> &bytes, std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void Put32(std::array<std::uint8_t, kFileSize> &bytes, std::size_t at, std::uint32_t v) {
    Put16(bytes, at, v & 0xFFFF);
    Put16(bytes, at + 2, v >> 16);
}

constexpr std::array<std::uint8_t, kFileSize> BuildFile() {
    std::array<std::uint8_t, kFileSize> bytes{};
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, kFileSize);
    Put32(bytes, 10, kPixelOffset);

    Put32(bytes, 14, 40);
    Put32(bytes, 18, kWidth);
    Put32(bytes, 22, kHeight);
    Put16(bytes, 26, 1);                   // planes
    Put16(bytes, 28, 1);                   // bits per pixel
    Put32(bytes, 30, 0);                   // BI_RGB
    Put32(bytes, 34, kRowBytes * kHeight); // 576
    Put32(bytes, 38, 3780);                // 96 dots per inch, in pixels per metre
    Put32(bytes, 42, 3780);

    // Palette entry 0 black, entry 1 white, each blue-green-red-reserved.
    bytes[54 + 4] = bytes[54 + 5] = bytes[54 + 6] = 0xFF;

    // Rows are stored bottom row first; the leftmost pixel is the most significant bit.
    for (int y = 0; y < kHeight; ++y) {
        const std::size_t row =
            kPixelOffset + kRowBytes * static_cast<std::size_t>(kHeight - 1 - y);
        for (int x = 0; x < kWidth; ++x) {
            if (kRows[y][x] == '.')
                bytes[row + x / 8] =
                    static_cast<std::uint8_t>(bytes[row + x / 8] | (0x80 >> (x % 8)));
        }
    }
    return bytes;
}

constexpr std::array<std::uint8_t, kFileSize> kSamplePicture = BuildFile();
static_assert(kSamplePicture.size() == 638);

} // namespace

const std::array<std::uint8_t, 638> &SamplePicture() {
    return kSamplePicture;
}

} // namespace velabrin
