#include "icon_decoder.h"

#include "bitmap_header.h"
#include "bitmap_loader.h"
#include "picture_kind.h"
#include "png_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace velabrin {
namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::size_t kFileHeaderSize = 14;
// An entry's bitmap header: size, width, height, planes, bits per pixel, compression, image
// size, resolution and colours used, at these offsets.
constexpr std::size_t kHeightField = 8;
constexpr std::size_t kBitsField = 14;
constexpr std::size_t kCompressionField = 16;
constexpr std::size_t kColorsUsedField = 32;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBitfields = 3;

LoadFailure Damaged(const std::string &why) {
    return {BitmapError::CannotDecode, "ícone danificado: " + why};
}

// An entry's bitmap as a bitmap file: the file header it lacks goes in front, and its height
// is halved to leave out the mask, so the bitmap decoder reads it like any other.
class EntryBitmapSource final : public ByteSource {
public:
    EntryBitmapSource(ByteSource &entry, std::uint32_t pixelOffset, std::int32_t height)
        : m_entry(entry) {
        m_fileHeader[0] = 'B';
        m_fileHeader[1] = 'M';
        PutU32(&m_fileHeader[2], static_cast<std::uint32_t>(size()));
        PutU32(&m_fileHeader[10], static_cast<std::uint32_t>(kFileHeaderSize) + pixelOffset);
        PutU32(m_height.data(), static_cast<std::uint32_t>(height));
    }

    std::uint64_t size() const override { return kFileHeaderSize + m_entry.size(); }

    bool read(std::uint64_t offset, void *destination, std::size_t count) override {
        if (offset > size() || count > size() - offset)
            return false;
        auto *out = static_cast<std::uint8_t *>(destination);
        for (; count > 0 && offset < kFileHeaderSize; --count)
            *out++ = m_fileHeader[offset++];
        if (count == 0)
            return true;
        const std::uint64_t at = offset - kFileHeaderSize;
        if (!m_entry.read(at, out, count))
            return false;
        // The halved height over the entry's own.
        for (std::size_t i = 0; i < m_height.size(); ++i) {
            const std::uint64_t field = kHeightField + i;
            if (field >= at && field < at + count)
                out[field - at] = m_height[i];
        }
        return true;
    }

private:
    static void PutU32(std::uint8_t *p, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    ByteSource &m_entry;
    std::array<std::uint8_t, kFileHeaderSize> m_fileHeader{};
    std::array<std::uint8_t, 4> m_height{};
};

// Clears the pixels the icon leaves transparent before they reach the real sink: those whose
// mask bit is set, or for 32-bit entries, those whose alpha byte is zero. The mask of a 32-bit
// entry is ignored, as the desktop's reader does: its alpha says more.
class TransparencySink final : public PixelSink {
public:
    TransparencySink(PixelSink &sink, ByteSource &entry, std::uint64_t pixelStart, int bits)
        : m_sink(sink), m_entry(entry), m_pixelStart(pixelStart), m_bits(bits) {}

    std::optional<LoadFailure> begin(std::int32_t width, std::int32_t height,
                                     Orientation orientation) override {
        m_width = width;
        m_height = height;
        m_colorStride = (static_cast<std::uint64_t>(width) * m_bits + 31) / 32 * 4;
        m_maskStride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
        return m_sink.begin(width, height, orientation);
    }
    std::int32_t keptRows() const override { return m_sink.keptRows(); }
    std::int32_t keptColumns() const override { return m_sink.keptColumns(); }

    void put(std::int32_t x, std::int32_t y, const PixelColor *colors,
             std::int32_t count) override {
        m_colors.assign(colors, colors + count);
        // Rows are stored bottom-up, the mask's as the colours'.
        const std::uint64_t row = static_cast<std::uint64_t>(m_height - 1 - y);
        if (m_bits == 32) {
            m_bytes.resize(static_cast<std::size_t>(count) * 4);
            const std::uint64_t at = m_pixelStart + row * m_colorStride + std::uint64_t(x) * 4;
            if (m_entry.read(at, m_bytes.data(), m_bytes.size()))
                for (std::int32_t i = 0; i < count; ++i)
                    if (m_bytes[static_cast<std::size_t>(i) * 4 + 3] == 0)
                        m_colors[static_cast<std::size_t>(i)] = kNoPixel;
        } else {
            const std::uint64_t first = static_cast<std::uint64_t>(x) / 8;
            const std::uint64_t last = (static_cast<std::uint64_t>(x) + count - 1) / 8;
            m_bytes.resize(static_cast<std::size_t>(last - first + 1));
            const std::uint64_t at =
                m_pixelStart + std::uint64_t(m_height) * m_colorStride + row * m_maskStride + first;
            if (!m_entry.read(at, m_bytes.data(), m_bytes.size())) {
                m_missingMask = true;
            } else {
                for (std::int32_t i = 0; i < count; ++i) {
                    const std::uint64_t bit = static_cast<std::uint64_t>(x + i);
                    if ((m_bytes[bit / 8 - first] >> (7 - bit % 8)) & 1)
                        m_colors[static_cast<std::size_t>(i)] = kNoPixel;
                }
            }
        }
        m_sink.put(x, y, m_colors.data(), count);
    }

    bool missingMask() const { return m_missingMask; }

private:
    PixelSink &m_sink;
    ByteSource &m_entry;
    std::uint64_t m_pixelStart;
    int m_bits;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint64_t m_colorStride = 0;
    std::uint64_t m_maskStride = 0;
    bool m_missingMask = false;
    std::vector<PixelColor> m_colors;
    std::vector<std::uint8_t> m_bytes;
};

std::optional<LoadFailure> DecodeEntryBitmap(ByteSource &entry, PixelSink &sink) {
    std::array<std::uint8_t, kInfoHeaderSize> header{};
    if (!entry.read(0, header.data(), header.size()))
        return LoadFailure{BitmapError::HeaderTruncated,
                           "ícone danificado: o cabeçalho da imagem está incompleto"};
    const std::uint32_t headerSize = ReadU32(&header[0]);
    // Icons always carry the 40-byte header or a later, longer one.
    if (headerSize < kInfoHeaderSize || headerSize > 124)
        return Damaged("cabeçalho de imagem de tamanho " + std::to_string(headerSize) + " bytes");
    const auto height = static_cast<std::int32_t>(ReadU32(&header[kHeightField]));
    const int bits = ReadU16(&header[kBitsField]);
    const std::uint32_t compression = ReadU32(&header[kCompressionField]);
    const std::uint32_t colorsUsed = ReadU32(&header[kColorsUsedField]);
    // The height counts the colours and the mask below them; a negative or odd one is no icon.
    if (height <= 0 || height % 2 != 0)
        return Damaged("altura impossível (" + std::to_string(height) + " pixels)");

    std::uint64_t paletteBytes = 0;
    if (bits >= 1 && bits <= 8)
        paletteBytes = 4 * std::uint64_t{colorsUsed != 0 ? colorsUsed : 1u << bits};
    const std::uint64_t masksBytes =
        compression == kBitfields && headerSize == kInfoHeaderSize ? 12 : 0;
    const std::uint64_t pixelStart = headerSize + paletteBytes + masksBytes;
    if (pixelStart > entry.size())
        return PixelDataTruncated();

    EntryBitmapSource bitmap(entry, static_cast<std::uint32_t>(pixelStart), height / 2);
    TransparencySink transparency(sink, entry, pixelStart, bits);
    if (auto failure = DecodeBitmap(bitmap, transparency))
        return failure;
    if (transparency.missingMask())
        return PixelDataTruncated();
    return std::nullopt;
}

} // namespace

std::optional<LoadFailure> DecodeIcon(ByteSource &source, PixelSink &sink) {
    std::array<std::uint8_t, kDirectoryHeaderSize + kDirectoryEntrySize> directory{};
    if (!source.read(0, directory.data(), directory.size()))
        return LoadFailure{BitmapError::HeaderTruncated,
                           "ícone danificado: o diretório de imagens está incompleto"};
    const std::uint8_t *first = &directory[kDirectoryHeaderSize];
    const std::uint32_t offset = ReadU32(&first[12]);
    if (offset < kDirectoryHeaderSize + kDirectoryEntrySize || offset > source.size())
        return Damaged("a primeira imagem começa fora do arquivo (byte " + std::to_string(offset) +
                       ")");
    // The entry's size is left aside, as the desktop's reader does: writers get it wrong, and the
    // entry's own header says how far it goes.
    SliceByteSource entry(source, offset, source.size() - offset);

    std::array<std::uint8_t, kSignatureBytes> start{};
    const std::size_t startSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(entry.size(), start.size()));
    if (!entry.read(0, start.data(), startSize))
        return LoadFailure{BitmapError::CannotRead, "não foi possível ler o arquivo"};
    if (SniffPictureKind(start.data(), startSize) == PictureKind::Png)
        return DecodePng(entry, sink);
    return DecodeEntryBitmap(entry, sink);
}

} // namespace velabrin
