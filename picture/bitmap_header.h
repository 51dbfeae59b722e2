#pragma once

#include "byte_source.h"
#include "load_result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace velabrin {

// Bitmap fields and pixels are little-endian.
inline std::uint16_t ReadU16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t ReadU32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Where one colour channel sits in a 16- or 32-bit pixel.
struct ChannelMask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Widens the channel to 0..255 as value × 255 / (2^bits − 1), rounded to nearest, so that
    // a channel's full scale is always 255 whatever its width (5 bits 31 → 255, 1 bit 1 → 255).
    std::uint8_t widen(std::uint32_t pixel) const;
};

enum class PixelEncoding { Uncompressed, Rle8, Rle4 };

// Everything the pixel decoding needs, read from the headers and checked against the file's
// real size. Nothing here has been allocated yet.
struct BitmapLayout {
    std::int32_t width = 0;
    std::int32_t height = 0; // always positive; the row order is in topDown
    bool topDown = false;
    int bitsPerPixel = 0;
    PixelEncoding encoding = PixelEncoding::Uncompressed;

    // 16 and 32 bits per pixel.
    ChannelMask red, green, blue;

    // 1 to 8 bits per pixel. Indices from paletteEntries up to paletteLimit are allowed but
    // missing from the file; indices from paletteLimit on contradict the header.
    std::uint64_t paletteStart = 0;
    int paletteEntrySize = 4; // 3 for the OS/2 core header
    std::uint32_t paletteEntries = 0;
    std::uint32_t paletteLimit = 0;

    std::uint64_t pixelOffset = 0;
    std::uint64_t stride = 0; // uncompressed rows, padded to four bytes
};

// The headers have been read and checked when this returns a layout: afterwards the file's
// size covers the headers, the colour masks and every uncompressed row.
std::variant<BitmapLayout, LoadFailure> ReadBitmapLayout(ByteSource &source);

LoadFailure PixelDataTruncated();

// For a stream that cannot seek, how far a bitmap goes by its own headers, so that nothing past
// its pixels is read. The file and info headers take BitmapHeadersEnd bytes, judged from the
// first kBitmapSizeFieldsEnd; nothing when the info header's size is one the decoder refuses
// from those bytes alone.
constexpr std::size_t kBitmapSizeFieldsEnd = 18;
std::optional<std::uint64_t> BitmapHeadersEnd(const std::uint8_t *start);
// From the BitmapHeadersEnd bytes of the headers: the end of the uncompressed rows (or of the
// colour masks that follow a 40-byte header), or for run-length data the larger of its declared
// size and the file's. Headers the decoder refuses need no more than themselves. bfSize alone
// is no guide: writers get it wrong, and what lies past the pixels (a colour profile) is never
// read. The maximum of the type when the headers set no bound.
std::uint64_t BitmapDataEnd(const std::uint8_t *headers);

} // namespace velabrin
