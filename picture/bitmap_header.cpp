/*
 * Turns the headers of a BMP file into a BitmapLayout that says where the pixels and the palette
 * lie and how to read them, or into a LoadFailure with a reason. ReadBitmapLayout reads the
 * headers in growing pieces, then checks the fields in an order in which later arithmetic relies
 * on earlier checks. BitmapHeadersEnd and BitmapDataEnd work on header bytes already in memory and
 * tell how far the data reaches, with the same field reader but without judging the file.
 */
#include "bitmap_header.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace velabrin {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
// The V5 header. With the file header before it and the mask block after it, this sizes the one
// buffer all headers are read into.
constexpr std::size_t kLargestInfoHeader = 124;
constexpr std::size_t kLargestMaskBlock = 16; // BI_ALPHABITFIELDS after a 40-byte header

// biCompression values. OS/2 2.x gives 3 and 4 other meanings (see below).
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kJpeg = 4;
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitfields = 6;
constexpr std::uint32_t kCmyk = 11;
constexpr std::uint32_t kCmykRle4 = 13;

std::int32_t ReadI32(const std::uint8_t *p) {
    return static_cast<std::int32_t>(ReadU32(p));
}

// Decides the size of a palette entry and what compressions 3 and 4 mean.
enum class HeaderKind { Core, Os2v2, Windows };

// 12: OS/2 1.x BITMAPCOREHEADER. 16 and 64: OS/2 2.x, whose first 40 bytes (as far as they go)
// match BITMAPINFOHEADER. 40: BITMAPINFOHEADER. 52 and 56: the V2 and V3 headers that add the
// colour masks. 108 and 124: V4 and V5.
bool KnownHeader(std::uint32_t size, HeaderKind &kind) {
    // An unknown size leaves `kind` as it was, so a caller has to look at the result before using
    // it.
    switch (size) {
    case 12:
        kind = HeaderKind::Core;
        return true;
    case 16:
    case 64:
        kind = HeaderKind::Os2v2;
        return true;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        kind = HeaderKind::Windows;
        return true;
    default:
        return false;
    }
}

// Sizes are held in 64 bits so that negating the lowest 32-bit height cannot overflow. The
// defaults stand for fields a short header does not have: no compression, no stated image size, no
// stated colour count.
struct InfoFields {
    std::int64_t width = 0, height = 0;
    std::uint16_t planes = 0, bits = 0;
    std::uint32_t compression = kRgb, imageSize = 0, colorsUsed = 0;
};

// The fields as far as a header of `headerSize` bytes holds them.
InfoFields ReadInfoFields(const std::uint8_t *info, std::uint32_t headerSize) {
    InfoFields fields;
    if (headerSize == 12) {
        // OS/2 1.x: unsigned 16-bit sizes, rows always bottom-up, no compression field.
        fields.width = ReadU16(info + 4);
        fields.height = ReadU16(info + 6);
        fields.planes = ReadU16(info + 8);
        fields.bits = ReadU16(info + 10);
        return fields;
    }
    fields.width = ReadI32(info + 4);
    fields.height = ReadI32(info + 8);
    fields.planes = ReadU16(info + 12);
    fields.bits = ReadU16(info + 14);
    // Each field is read only if the header reaches its end. A 16-byte header stops after the bit
    // depth, so it keeps all three defaults; reading on would take palette or pixel bytes for
    // fields.
    if (headerSize >= 20)
        fields.compression = ReadU32(info + 16);
    if (headerSize >= 24)
        fields.imageSize = ReadU32(info + 20);
    if (headerSize >= 36)
        fields.colorsUsed = ReadU32(info + 32);
    return fields;
}

LoadFailure HeaderTruncated() {
    return {BitmapError::HeaderTruncated, "cabeçalho incompleto: o arquivo termina dentro dele"};
}

// Compressions that are sound in some bitmap files but that we do not decode.
const char *UnsupportedCompressionName(std::uint32_t compression, HeaderKind kind) {
    // The OS/2 meanings are tested first: otherwise 4 would be named as JPEG, and 3 would go on to
    // be read as colour masks.
    if (kind == HeaderKind::Os2v2 && compression == 3)
        return "Huffman 1D do OS/2";
    if (kind == HeaderKind::Os2v2 && compression == 4)
        return "RLE24 do OS/2";
    if (compression == kJpeg)
        return "JPEG embutido";
    if (compression == kPng)
        return "PNG embutido";
    if (compression >= kCmyk && compression <= kCmykRle4)
        return "CMYK";
    return nullptr;
}

bool KnownBitDepth(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
           bits == 32;
}

const char *const kChannelNames[] = {"do vermelho", "do verde", "do azul", "do alfa"};

// Masks must each be one run of bits inside the pixel and must not share bits; a file that
// breaks this has no one sound reading. Alpha may be absent; it is not used.
std::optional<LoadFailure> CheckMasks(const std::array<std::uint32_t, 4> &masks, int bits) {
    const auto fail = [](std::string what) {
        return LoadFailure{BitmapError::BadColorMasks, "máscaras de cor inválidas: " + what};
    };
    // The masks come in the order red, green, blue, alpha, the order of kChannelNames; only the
    // last may be zero.
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t mask = masks[i];
        const std::string name = std::string("a máscara ") + kChannelNames[i];
        if (mask == 0) {
            if (i < 3)
                return fail(name + " está vazia");
            continue;
        }
        if (bits == 16 && mask > 0xFFFF)
            return fail(name + " passa dos 16 bits do pixel");
        // With the low zeros shifted out, one run of bits is a power of two less one, so adding
        // one shares no bit with it: 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0. Two runs such as
        // 0x5 leave 0x5 & 0x6 = 4. The loop ends because the mask is not zero here, and a full
        // 32-bit mask wraps to 0 and passes.
        std::uint32_t shifted = mask;
        while ((shifted & 1) == 0)
            shifted >>= 1;
        if ((shifted & (shifted + 1)) != 0)
            return fail(name + " tem bits separados");
        // Comparing with the earlier masks alone meets every pair once.
        for (int j = 0; j < i; ++j)
            if (mask & masks[j])
                return fail(name + " se sobrepõe à " + kChannelNames[j]);
    }
    return std::nullopt;
}

// Counts the zeros below the run into `shift` and the run's own length into `bits`: 0x07E0 adds 5
// and 6. Only the first run is counted, so the mask must have passed CheckMasks.
ChannelMask MakeChannel(std::uint32_t mask) {
    ChannelMask channel;
    channel.mask = mask;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++channel.bits;
    }
    return channel;
}

} // namespace

LoadFailure PixelDataTruncated() {
    return {BitmapError::PixelDataTruncated,
            "dados de pixels incompletos: o arquivo termina antes do fim da imagem"};
}

// Scales a channel to 0..255 with rounding, so that a full channel gives 255 whatever its width.
// For five bits `full` is 31, and 16 gives (16 × 255 + 15) / 31 = 132. The arithmetic is in 64
// bits because a mask may be up to 32 bits wide, where both the shift and the product would pass
// 32 bits. A channel without bits gives 0 and avoids dividing by zero.
std::uint8_t ChannelMask::widen(std::uint32_t pixel) const {
    if (bits == 0)
        return 0;
    const std::uint64_t value = (pixel & mask) >> shift;
    const std::uint64_t full = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + full / 2) / full);
}

std::variant<BitmapLayout, LoadFailure> ReadBitmapLayout(ByteSource &source) {
    const std::uint64_t fileSize = source.size();
    std::array<std::uint8_t, kFileHeaderSize + kLargestInfoHeader + kLargestMaskBlock> header{};
    if (fileSize < 2 || !source.read(0, header.data(), 2) || header[0] != 'B' || header[1] != 'M')
        return LoadFailure{BitmapError::NotBitmap,
                           "não é um bitmap: falta a assinatura \"BM\" no início"};
    // The four bytes past the file header are the info header's own size, which says how much more
    // there is to read.
    if (!source.read(0, header.data(), kFileHeaderSize + 4))
        return HeaderTruncated();

    const std::uint32_t pixelOffset = ReadU32(&header[10]);
    const std::uint32_t headerSize = ReadU32(&header[14]);
    HeaderKind kind;
    if (!KnownHeader(headerSize, kind))
        return LoadFailure{BitmapError::UnknownHeaderSize, "cabeçalho de tamanho desconhecido (" +
                                                               std::to_string(headerSize) +
                                                               " bytes)"};
    if (fileSize < kFileHeaderSize + headerSize ||
        !source.read(0, header.data(), kFileHeaderSize + headerSize))
        return HeaderTruncated();
    const std::uint8_t *info = &header[kFileHeaderSize];

    const auto [width, height, planes, bits, compression, imageSize, colorsUsed] =
        ReadInfoFields(info, headerSize);

    if (planes != 1)
        return LoadFailure{BitmapError::BadPlanes, "número de planos inválido (" +
                                                       std::to_string(planes) +
                                                       "; o formato exige 1)"};
    // Once this has passed, compression 3 can only mean colour masks, since the OS/2 use of it has
    // been turned away.
    if (const char *name = UnsupportedCompressionName(compression, kind))
        return LoadFailure{BitmapError::UnsupportedCompression,
                           std::string("compressão não suportada: ") + name + " (tipo " +
                               std::to_string(compression) + ")"};
    if (compression != kRgb && compression != kRle8 && compression != kRle4 &&
        compression != kBitfields && compression != kAlphaBitfields)
        return LoadFailure{BitmapError::UnsupportedCompression,
                           "compressão não suportada (tipo " + std::to_string(compression) + ")"};
    if (!KnownBitDepth(bits))
        return LoadFailure{BitmapError::UnsupportedBitDepth, "profundidade de cor não suportada (" +
                                                                 std::to_string(bits) +
                                                                 " bits por pixel)"};
    // Run-length codes are tied to one depth each, and masks need a pixel of 16 or 32 bits.
    if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
        ((compression == kBitfields || compression == kAlphaBitfields) && bits != 16 && bits != 32))
        return LoadFailure{BitmapError::BadCompression,
                           "compressão tipo " + std::to_string(compression) + " impossível com " +
                               std::to_string(bits) + " bits por pixel"};

    // A negative height means the rows are stored top row first; its magnitude must exist.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return LoadFailure{BitmapError::BadDimensions, "dimensões impossíveis (" +
                                                           std::to_string(width) + " × " +
                                                           std::to_string(height) + " pixels)"};
    // The narrowing below keeps the values: the fields came from at most 32 bits, and the one
    // height without a positive counterpart was refused above.
    BitmapLayout layout;
    layout.width = static_cast<std::int32_t>(width);
    layout.topDown = height < 0;
    layout.height = static_cast<std::int32_t>(height < 0 ? -height : height);
    layout.bitsPerPixel = bits;
    layout.encoding = compression == kRle8   ? PixelEncoding::Rle8
                      : compression == kRle4 ? PixelEncoding::Rle4
                                             : PixelEncoding::Uncompressed;
    // Runs and deltas move upwards from the bottom row; the format has no top-down RLE.
    if (layout.encoding != PixelEncoding::Uncompressed && layout.topDown)
        return LoadFailure{BitmapError::BadCompression,
                           "compressão RLE com altura negativa, que o formato não admite"};

    // Where the headers end; a mask block after a 40-byte header moves it on, and the palette
    // starts there.
    std::uint64_t afterHeaders = kFileHeaderSize + headerSize;
    if (bits == 16 || bits == 32) {
        std::array<std::uint32_t, 4> masks{};
        // Without masks in the file the fixed layouts apply: five bits a channel with the top bit
        // unused, or eight bits a channel with the top byte unused.
        if (compression == kRgb) {
            masks = bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                               : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        } else {
            // V2 and later headers hold the masks; after a 40-byte header they follow it.
            const std::uint8_t *at = info + 40;
            const int count = compression == kAlphaBitfields ? 4 : 3;
            // The block is read to its own file offset in the buffer, byte 54, which is where `at`
            // already points. The larger headers were read whole, so their masks are there without
            // another read.
            if (headerSize == 40) {
                const std::uint64_t blockSize = 4 * static_cast<std::uint64_t>(count);
                if (fileSize < afterHeaders + blockSize ||
                    !source.read(afterHeaders, header.data() + afterHeaders, blockSize))
                    return HeaderTruncated();
                afterHeaders += blockSize;
            }
            // With a 52-byte header and four masks asked for, the fourth lies past what was read;
            // the zero-filled buffer makes it an absent alpha.
            for (int i = 0; i < count; ++i)
                masks[i] = ReadU32(at + 4 * i);
            // From 56 bytes on the header has an alpha mask of its own, even when the compression
            // asks for three masks. It is checked with the others but not kept in the layout.
            if (headerSize >= 56)
                masks[3] = ReadU32(at + 12);
        }
        if (auto failure = CheckMasks(masks, bits))
            return *failure;
        layout.red = MakeChannel(masks[0]);
        layout.green = MakeChannel(masks[1]);
        layout.blue = MakeChannel(masks[2]);
    }

    // The room for the palette is found by an unsigned subtraction below, which would wrap round
    // if the offset lay before the end of the headers.
    if (pixelOffset < afterHeaders)
        return LoadFailure{BitmapError::BadPixelOffset, "o início dos pixels (byte " +
                                                            std::to_string(pixelOffset) +
                                                            ") cai dentro do cabeçalho"};
    layout.pixelOffset = pixelOffset;
    layout.paletteStart = afterHeaders;
    layout.paletteEntrySize = kind == HeaderKind::Core ? 3 : 4;

    if (bits <= 8) {
        const std::uint32_t indices = 1u << bits;
        // The palette is bounded by the file, not by what the header claims.
        if (colorsUsed > (fileSize - afterHeaders) / layout.paletteEntrySize)
            return LoadFailure{BitmapError::PaletteTooLarge,
                               "paleta grande demais: o cabeçalho declara " +
                                   std::to_string(colorsUsed) +
                                   " cores, mais do que cabe no arquivo"};
        // The limit is how many colours the header admits, cut to what an index of this depth can
        // reach: 300 declared at 8 bits gives 256. Zero means a full palette.
        layout.paletteLimit = colorsUsed == 0 ? indices : std::min(colorsUsed, indices);
        // Writers that trim the palette let the pixel data start where it ends.
        const std::uint64_t room = (pixelOffset - afterHeaders) / layout.paletteEntrySize;
        // The entries are those that fit before the pixels. At 4 bits with no count given the
        // limit is 16, but headers ending at byte 54 and pixels starting at 94 leave 40 bytes, so
        // 10 entries.
        layout.paletteEntries =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(layout.paletteLimit, room));
    }

    // Has to come before the subtraction of the offset from the file size below.
    if (pixelOffset > fileSize)
        return PixelDataTruncated();
    // RLE rows have no fixed length, so their data cannot be measured here against the file.
    if (layout.encoding == PixelEncoding::Uncompressed) {
        // Each row is padded to a multiple of four bytes. 64-bit arithmetic: width × 32
        // overflows 32 bits, and the product with the row count is compared by division.
        layout.stride = (static_cast<std::uint64_t>(layout.width) * bits + 31) / 32 * 4;
        if (static_cast<std::uint64_t>(layout.height) > (fileSize - pixelOffset) / layout.stride)
            return PixelDataTruncated();
    }
    return layout;
}

// Needs the first 18 bytes in `start`: the file header and the size field after it. Masks that
// follow a 40-byte header are not counted.
std::optional<std::uint64_t> BitmapHeadersEnd(const std::uint8_t *start) {
    const std::uint32_t infoSize = ReadU32(start + kFileHeaderSize);
    HeaderKind kind;
    if (!KnownHeader(infoSize, kind))
        return std::nullopt;
    return kFileHeaderSize + infoSize;
}

// Needs the whole info header in memory, of a size BitmapHeadersEnd accepts. The result counts
// from the start of the bitmap, and the largest 64-bit value means that the headers set no bound.
std::uint64_t BitmapDataEnd(const std::uint8_t *headers) {
    constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
    const std::uint32_t infoSize = ReadU32(headers + kFileHeaderSize);
    const std::uint64_t headersEnd = kFileHeaderSize + infoSize;
    const std::uint64_t fileSize = ReadU32(headers + 2);
    const std::uint64_t pixelOffset = ReadU32(headers + 10);
    const InfoFields info = ReadInfoFields(headers + kFileHeaderSize, infoSize);
    // The length of RLE data cannot be worked out from the dimensions, so the larger of the two
    // stated ends counts. Pixels at byte 1078 with an image size of 500 and a file size of 0 end
    // at 1578; with both sizes 0 nothing lies past the offset, and the end is unbounded.
    if (info.compression == kRle8 || info.compression == kRle4) {
        const std::uint64_t end = std::max(pixelOffset + info.imageSize, fileSize);
        return end > pixelOffset ? end : kUnbounded;
    }
    const bool masked = info.compression == kBitfields || info.compression == kAlphaBitfields;
    // ReadBitmapLayout refuses such headers on their fields alone, so it needs no byte after them.
    // Sending a zero height away here also keeps the division by `rows` below valid.
    if ((info.compression != kRgb && !masked) || info.width <= 0 || info.height == 0 ||
        info.bits == 0 || info.bits > 32)
        return headersEnd;
    // Masks that follow a 40-byte header are read before the pixel offset is checked.
    const std::uint64_t masksEnd =
        headersEnd +
        (infoSize == 40 && masked ? (info.compression == kAlphaBitfields ? 16 : 12) : 0);
    const std::uint64_t stride = (static_cast<std::uint64_t>(info.width) * info.bits + 31) / 32 * 4;
    const std::uint64_t rows =
        static_cast<std::uint64_t>(info.height < 0 ? -info.height : info.height);
    // Compared by division: stride × rows may pass 64 bits.
    if (stride > (kUnbounded - pixelOffset) / rows)
        return kUnbounded;
    // The pixel offset may be too small to be true. With three masks after a 40-byte header and an
    // offset of 0, a 2 × 2 picture of 16 bits would end at byte 8, so the end of the masks, 66, is
    // returned.
    return std::max(masksEnd, pixelOffset + stride * rows);
}

} // namespace velabrin
