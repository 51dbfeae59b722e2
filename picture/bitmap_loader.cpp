#include "bitmap_loader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace velabrin {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint64_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0; // BI_RGB

std::uint16_t ReadU16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t ReadI32(const std::uint8_t *p) {
    return static_cast<std::int32_t>(ReadU32(p));
}

// The V2..V5 headers begin with the same 40 bytes; for uncompressed pixels their extra fields
// (masks, colour space) change nothing.
bool KnownInfoHeaderSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

LoadResult Truncated() {
    return {BitmapError::PixelDataTruncated,
            "dados de pixels incompletos: o arquivo termina antes do fim da imagem"};
}

} // namespace

LoadResult DecodeBitmap(ByteSource &source) {
    const std::uint64_t fileSize = source.size();
    if (fileSize == 0)
        return {BitmapError::NotBitmap, "o arquivo está vazio"};

    std::array<std::uint8_t, kFileHeaderSize + kInfoHeaderSize> header{};
    if (fileSize < 2 || !source.read(0, header.data(), 2) || header[0] != 'B' || header[1] != 'M')
        return {BitmapError::NotBitmap, "não é um bitmap: falta a assinatura \"BM\" no início"};

    if (!source.read(0, header.data(), kFileHeaderSize + 4))
        return {BitmapError::HeaderTruncated, "cabeçalho incompleto"};
    const std::uint32_t pixelOffset = ReadU32(&header[10]);
    const std::uint32_t headerSize = ReadU32(&header[14]);
    if (!KnownInfoHeaderSize(headerSize))
        return {BitmapError::UnknownHeaderSize,
                "cabeçalho de tamanho desconhecido (" + std::to_string(headerSize) + " bytes)"};
    if (fileSize < kFileHeaderSize + headerSize ||
        !source.read(0, header.data(), kFileHeaderSize + kInfoHeaderSize))
        return {BitmapError::HeaderTruncated, "cabeçalho incompleto"};

    const std::uint8_t *info = &header[kFileHeaderSize];
    const std::int32_t width = ReadI32(info + 4);
    const std::int32_t height = ReadI32(info + 8);
    const std::uint16_t planes = ReadU16(info + 12);
    const std::uint16_t bitsPerPixel = ReadU16(info + 14);
    const std::uint32_t compression = ReadU32(info + 16);
    const std::uint32_t colorsUsed = ReadU32(info + 32);

    if (planes != 1)
        return {BitmapError::BadPlanes,
                "número de planos inválido (" + std::to_string(planes) + "; o formato exige 1)"};
    if (bitsPerPixel != 1 && bitsPerPixel != 24)
        return {BitmapError::UnsupportedBitDepth, "profundidade de cor não suportada (" +
                                                      std::to_string(bitsPerPixel) +
                                                      " bits por pixel)"};
    if (compression != kUncompressed)
        return {BitmapError::UnsupportedCompression,
                "compressão não suportada (tipo " + std::to_string(compression) + ")"};
    // A negative height means the rows are stored top row first; its magnitude must exist.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return {BitmapError::BadDimensions, "dimensões impossíveis (" + std::to_string(width) +
                                                " × " + std::to_string(height) + " pixels)"};
    const bool topDown = height < 0;
    const std::uint64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;

    const std::uint64_t paletteStart = kFileHeaderSize + headerSize;
    if (pixelOffset < paletteStart)
        return {BitmapError::BadPixelOffset, "o início dos pixels (byte " +
                                                 std::to_string(pixelOffset) +
                                                 ") cai dentro do cabeçalho"};

    // Entries the file does not hold (a short palette, or one cut off by the pixel data) read
    // as black rather than as whatever bytes happen to follow.
    std::array<PixelColor, 2> palette{kBlack, kBlack};
    if (bitsPerPixel == 1) {
        const std::uint64_t declared = colorsUsed == 0 ? 2 : std::min<std::uint64_t>(colorsUsed, 2);
        const std::uint64_t room = (pixelOffset - paletteStart) / 4;
        for (std::uint64_t i = 0; i < std::min(declared, room); ++i) {
            std::uint8_t bgrx[4];
            if (!source.read(paletteStart + 4 * i, bgrx, 4))
                return Truncated();
            palette[i] = MakePixelColor(bgrx[2], bgrx[1], bgrx[0]);
        }
    }

    // Each row is padded to a multiple of four bytes. 64-bit arithmetic: width × 24 overflows 32
    // bits, and the product with the row count is compared by division so it cannot overflow.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    if (pixelOffset > fileSize || rows > (fileSize - pixelOffset) / stride)
        return Truncated();

    Picture picture(width, static_cast<std::int32_t>(rows));
    const std::int32_t keptWidth = picture.keptWidth();
    std::vector<std::uint8_t> row((static_cast<std::size_t>(keptWidth) * bitsPerPixel + 7) / 8);
    for (std::int32_t y = 0; y < picture.keptHeight(); ++y) {
        const std::uint64_t fileRow = topDown ? y : rows - 1 - y;
        if (!source.read(pixelOffset + fileRow * stride, row.data(), row.size()))
            return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
        for (std::int32_t x = 0; x < keptWidth; ++x) {
            if (bitsPerPixel == 1) {
                // The leftmost pixel is the byte's most significant bit.
                const int index = (row[x / 8] >> (7 - x % 8)) & 1;
                picture.setPixel(x, y, palette[index]);
            } else {
                const std::uint8_t *bgr = &row[3 * static_cast<std::size_t>(x)];
                picture.setPixel(x, y, MakePixelColor(bgr[2], bgr[1], bgr[0]));
            }
        }
    }
    return picture;
}

LoadResult DecodeBitmap(const std::uint8_t *data, std::size_t size) {
    MemoryByteSource source(data, size);
    return DecodeBitmap(source);
}

LoadResult LoadBitmapFile(const std::filesystem::path &path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return {BitmapError::CannotOpen, "o arquivo não existe"};
    if (status.type() == std::filesystem::file_type::directory)
        return {BitmapError::CannotOpen, "é uma pasta, não um arquivo"};

    FileByteSource source(path);
    if (!source.isOpen())
        return {BitmapError::CannotOpen, "não foi possível abrir o arquivo"};
    return DecodeBitmap(source);
}

} // namespace velabrin
