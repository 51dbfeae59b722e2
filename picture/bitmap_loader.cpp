#include "bitmap_loader.h"

#include "bitmap_header.h"
#include "picture_builder.h"
#include "picture_limits.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velabrin {
namespace {

std::string At(std::int64_t x, std::int64_t y) {
    return "coluna " + std::to_string(x) + ", linha " + std::to_string(y);
}

// The colours of an indexed picture. Indices that the header allows but the file leaves out
// read black rather than as whatever bytes happen to follow; an index past what the header
// allows means the file contradicts itself, and the picture is refused.
class Palette {
public:
    std::optional<LoadFailure> read(ByteSource &source, const BitmapLayout &layout) {
        m_limit = layout.paletteLimit;
        std::array<std::uint8_t, 256 * 4> bytes{};
        const std::size_t size = std::size_t{layout.paletteEntries} * layout.paletteEntrySize;
        if (!source.read(layout.paletteStart, bytes.data(), size))
            return PixelDataTruncated();
        for (std::uint32_t i = 0; i < layout.paletteEntries; ++i) {
            const std::uint8_t *bgr = &bytes[std::size_t{i} * layout.paletteEntrySize];
            m_colors[i] = MakePixelColor(bgr[2], bgr[1], bgr[0]);
        }
        return std::nullopt;
    }

    bool has(std::uint32_t index) const { return index < m_limit; }

    // Kept apart from has(): an optional failure built and dropped for every pixel was 39% of
    // the instructions of loading an 85 × 49 1-bit bitmap (callgrind).
    LoadFailure outside(std::uint32_t index, std::int64_t x, std::int64_t y) const {
        return LoadFailure{BitmapError::IndexOutsidePalette,
                           "o pixel na " + At(x, y) + " usa a cor " + std::to_string(index) +
                               ", mas a paleta só tem " + std::to_string(m_limit) + " cores"};
    }

    PixelColor operator[](std::uint32_t index) const { return m_colors[index]; }

private:
    std::array<PixelColor, 256> m_colors{}; // black where the file has no entry
    std::uint32_t m_limit = 0;
};

// The leftmost pixel sits in the byte's most significant bits.
std::uint32_t IndexAt(const std::uint8_t *row, int bits, std::int32_t x) {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// A row of palette indices into colours; the first column whose index is past the palette, if
// any. The depth is a constant in each copy: worked out per pixel, the shifts and masks cost 28%
// more instructions in loading an 85 × 49 1-bit bitmap (callgrind).
template <int Bits>
std::optional<std::int32_t> IndexedRow(const std::uint8_t *row, std::int32_t width,
                                       const Palette &palette, PixelColor *colors) {
    constexpr int kPerByte = 8 / Bits;
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t index =
            (row[x / kPerByte] >> (8 - Bits - (x % kPerByte) * Bits)) & ((1u << Bits) - 1);
        if (!palette.has(index))
            return x;
        colors[x] = palette[index];
    }
    return std::nullopt;
}

std::optional<LoadFailure> DecodeUncompressed(ByteSource &source, const BitmapLayout &layout,
                                              const Palette &palette, PixelSink &sink) {
    const int bits = layout.bitsPerPixel;
    const std::int32_t keptWidth = sink.keptColumns();
    const std::int32_t keptHeight = sink.keptRows();
    // Only the start of each kept row is read: for the surface's corner, a 20000-pixel row
    // costs as much as an 84 one.
    std::vector<std::uint8_t> row((static_cast<std::size_t>(keptWidth) * bits + 7) / 8);
    std::vector<PixelColor> colors(static_cast<std::size_t>(keptWidth));
    // Kept rows are read in the file's order, so that one block read serves several short rows.
    for (std::int32_t i = 0; i < keptHeight; ++i) {
        const std::int32_t y = layout.topDown ? i : keptHeight - 1 - i;
        const std::uint64_t fileRow = layout.topDown ? y : layout.height - 1 - y;
        if (!source.read(layout.pixelOffset + fileRow * layout.stride, row.data(), row.size()))
            return LoadFailure{BitmapError::CannotRead, "não foi possível ler o arquivo"};
        std::optional<std::int32_t> outside;
        switch (bits) {
        case 1:
            outside = IndexedRow<1>(row.data(), keptWidth, palette, colors.data());
            break;
        case 2:
            outside = IndexedRow<2>(row.data(), keptWidth, palette, colors.data());
            break;
        case 4:
            outside = IndexedRow<4>(row.data(), keptWidth, palette, colors.data());
            break;
        case 8:
            outside = IndexedRow<8>(row.data(), keptWidth, palette, colors.data());
            break;
        }
        if (outside)
            return palette.outside(IndexAt(row.data(), bits, *outside), *outside, y);
        for (std::int32_t x = 0; x < keptWidth && bits > 8; ++x) {
            PixelColor color;
            if (bits == 24) {
                const std::uint8_t *bgr = &row[3 * static_cast<std::size_t>(x)];
                color = MakePixelColor(bgr[2], bgr[1], bgr[0]);
            } else {
                const std::uint8_t *p = &row[static_cast<std::size_t>(x) * (bits / 8)];
                const std::uint32_t value = bits == 32 ? ReadU32(p) : ReadU16(p);
                color = MakePixelColor(layout.red.widen(value), layout.green.widen(value),
                                       layout.blue.widen(value));
            }
            colors[static_cast<std::size_t>(x)] = color;
        }
        sink.put(0, y, colors.data(), keptWidth);
    }
    return std::nullopt;
}

// RLE4 packs two pixels in a byte, the first in the high nibble; runs alternate the two.
std::uint32_t Nibble(std::uint8_t byte, std::int64_t i) {
    return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// Reads the RLE stream front to back in blocks, so memory stays flat whatever the file's size.
class StreamReader {
public:
    StreamReader(ByteSource &source, std::uint64_t offset)
        : m_source(source), m_offset(offset), m_end(source.size()) {}

    bool next(std::uint8_t &byte) {
        if (m_at == m_filled) {
            const std::uint64_t left = m_end - m_offset;
            if (left == 0)
                return false;
            m_filled = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_block.size()));
            if (!m_source.read(m_offset, m_block.data(), m_filled)) {
                m_filled = 0;
                return false;
            }
            m_offset += m_filled;
            m_at = 0;
        }
        byte = m_block[m_at++];
        return true;
    }

private:
    ByteSource &m_source;
    std::uint64_t m_offset;
    std::uint64_t m_end;
    std::array<std::uint8_t, 64 * 1024> m_block{};
    std::size_t m_filled = 0;
    std::size_t m_at = 0;
};

// RLE8 and RLE4. The stream runs from the bottom row up and must be walked whole, but only the
// pixels of the kept extent are stored. Pixels that a delta or an early end of line or of the
// bitmap skips are undefined in the format; they stay uncovered, so the surface's background
// shows through them as it does around a small picture.
std::optional<LoadFailure> DecodeRunLength(ByteSource &source, const BitmapLayout &layout,
                                           const Palette &palette, PixelSink &sink) {
    const std::int64_t keptWidth = sink.keptColumns();
    const std::int64_t keptHeight = sink.keptRows();
    const bool four = layout.encoding == PixelEncoding::Rle4;
    const std::int64_t width = layout.width;
    const std::int64_t height = layout.height;
    std::int64_t x = 0;
    std::int64_t y = 0; // stream row: 0 is the picture's bottom row

    const auto overrun = [&](const char *what) {
        return LoadFailure{BitmapError::RunOutsidePicture,
                           std::string("dados RLE inválidos: ") + what + " na " +
                               At(x, height - 1 - y) + " sai da imagem"};
    };
    // Gives `count` pixels from column x on; index(i) gives the i-th one's palette index. A
    // run is at most 255 pixels.
    std::array<PixelColor, 255> run{};
    const auto put = [&](std::int64_t count, auto index) -> std::optional<LoadFailure> {
        const std::int64_t row = height - 1 - y;
        if (row < keptHeight && x < keptWidth) {
            const std::int64_t end = std::min<std::int64_t>(x + count, keptWidth);
            for (std::int64_t at = x; at < end; ++at) {
                const std::uint32_t value = index(at - x);
                if (!palette.has(value))
                    return palette.outside(value, at, row);
                run[static_cast<std::size_t>(at - x)] = palette[value];
            }
            sink.put(static_cast<std::int32_t>(x), static_cast<std::int32_t>(row), run.data(),
                     static_cast<std::int32_t>(end - x));
        }
        x += count;
        return std::nullopt;
    };

    StreamReader stream(source, layout.pixelOffset);
    std::array<std::uint8_t, 256> literal{};
    for (;;) {
        std::uint8_t count, value;
        if (!stream.next(count) || !stream.next(value)) {
            // A stream that stops right after its last row has lost nothing.
            if (y >= height)
                return std::nullopt;
            return PixelDataTruncated();
        }
        if (count > 0) {
            if (y >= height || x + count > width)
                return overrun("uma sequência repetida");
            const std::uint8_t pair = value;
            if (auto failure = put(count, [&](std::int64_t i) {
                    return four ? Nibble(pair, i) : std::uint32_t{pair};
                }))
                return failure;
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return std::nullopt;
        case 2: { // delta: right and up
            std::uint8_t dx, dy;
            if (!stream.next(dx) || !stream.next(dy))
                return PixelDataTruncated();
            if (x + dx > width || y + dy > height)
                return overrun("um deslocamento");
            x += dx;
            y += dy;
            break;
        }
        default: { // absolute run, padded to a whole number of 16-bit words
            const std::int64_t pixels = value;
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) / 2 * 2;
            for (std::size_t i = 0; i < padded; ++i)
                if (!stream.next(literal[i]))
                    return PixelDataTruncated();
            if (y >= height || x + pixels > width)
                return overrun("uma sequência literal");
            if (auto failure = put(pixels, [&](std::int64_t i) {
                    return four ? Nibble(literal[static_cast<std::size_t>(i / 2)], i)
                                : std::uint32_t{literal[static_cast<std::size_t>(i)]};
                }))
                return failure;
            break;
        }
        }
    }
}

} // namespace

std::optional<LoadFailure> DecodeBitmap(ByteSource &source, PixelSink &sink) {
    if (source.size() == 0)
        return LoadFailure{BitmapError::NotBitmap, "o arquivo está vazio"};
    auto read = ReadBitmapLayout(source);
    if (auto *failure = std::get_if<LoadFailure>(&read))
        return std::move(*failure);
    const BitmapLayout &layout = std::get<BitmapLayout>(read);
    if (auto failure = sink.begin(layout.width, layout.height, Orientation::Upright))
        return failure;
    // A kept row's bytes and its colours.
    if (auto failure = CheckRowMemory(sink.keptColumns(), 8, PictureKind::Bitmap))
        return failure;

    Palette palette;
    if (layout.bitsPerPixel <= 8)
        if (auto failure = palette.read(source, layout))
            return failure;
    if (layout.encoding == PixelEncoding::Uncompressed)
        return DecodeUncompressed(source, layout, palette, sink);
    return DecodeRunLength(source, layout, palette, sink);
}

LoadResult DecodeBitmap(ByteSource &source, PictureExtent extent) {
    PictureBuilder builder(extent, PictureKind::Bitmap);
    if (auto failure = DecodeBitmap(source, builder))
        return std::move(*failure);
    return builder.take();
}

LoadResult DecodeBitmap(const std::uint8_t *data, std::size_t size, PictureExtent extent) {
    MemoryByteSource source(data, size);
    return DecodeBitmap(source, extent);
}

} // namespace velabrin
