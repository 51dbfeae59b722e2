#include "png_decoder.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <png.h>

namespace velabrin {
namespace {

constexpr std::uint64_t kSignatureSize = 8;
constexpr std::uint64_t kChunkHeaderSize = 8; // length, type
constexpr std::uint64_t kChunkCrcSize = 4;
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF; // lengths are 31-bit numbers
constexpr std::uint64_t kHeaderDataOffset = kSignatureSize + kChunkHeaderSize;
constexpr std::size_t kHeaderDataSize = 13;

// libpng asks for image data in pieces of this size, as it does by default.
constexpr std::uint32_t kDataPiece = 8192;

// Sides are 31-bit numbers; libpng's own defaults (a million pixels a side) would refuse
// pictures whose corner costs no more than any other's.
constexpr png_uint_32 kLargestSide = 0x7FFFFFFF;

// The only chunks libpng sees besides the critical ones are the transparency, at most 256 bytes.
constexpr png_alloc_size_t kLargestChunkKept = 64 * 1024;

constexpr std::int64_t kMiB = 1024 * 1024;

// After the transformations every pixel comes as red, green, blue and alpha, 8 bits each.
constexpr std::int64_t kPixelBytes = 4;

std::uint32_t ReadU32BigEndian(const std::uint8_t *p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

constexpr std::uint32_t kImageData = ChunkType("IDAT");
constexpr std::uint32_t kTransparency = ChunkType("tRNS");

bool IsLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

enum class ReadFault { None, Ended, Failed };

// Everything libpng's callbacks reach, kept out of the frames that setjmp guards: a longjmp must
// not skip a destructor, and a local changed after setjmp is unreliable once it returns.
struct Decoder {
    explicit Decoder(ByteSource &bytes) : source(bytes) {}
    ~Decoder() {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    ByteSource &source;
    png_structp png = nullptr;
    png_infop info = nullptr;

    // Where libpng is in the file. The signature is handed over as if it were a chunk.
    std::uint64_t offset = 0;
    std::uint64_t chunkLeft = kSignatureSize; // of the chunk's header, data and CRC
    std::uint32_t chunkType = 0;
    int chunksBegun = 0;
    ReadFault fault = ReadFault::None;

    // libpng's last words, copied: its message may live in a frame the longjmp leaves.
    std::array<char, 160> error{};
    std::array<char, 160> warning{};

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    bool interlaced = false;

    PixelSink *sink = nullptr;
    std::int32_t keptRows = 0;
    std::int32_t keptColumns = 0;
    std::uint8_t *row = nullptr; // one stored row, or one row of a pass, as libpng gives it
    PixelColor *colors = nullptr;
    bool readingRows = false;
    int pass = 0;
    std::uint32_t passRow = 0;
    std::int64_t given = 0;
    // libpng asked for bytes past the last row, with that row already whole in `row`.
    bool pastLastRow = false;

    bool headerRead() const { return chunksBegun >= 2; }
};

Decoder &DecoderOf(png_structp png) {
    return *static_cast<Decoder *>(png_get_io_ptr(png));
}

void Copy(std::array<char, 160> &to, const char *message) {
    std::strncpy(to.data(), message != nullptr ? message : "", to.size() - 1);
    to.back() = '\0';
}

// libpng's own handler would print the message before jumping back; ours only keeps it.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    Copy(static_cast<Decoder *>(png_get_error_ptr(png))->error, message);
    png_longjmp(png, 1);
}

// The header's faults come as a warning naming the field, then a general error.
void OnWarning(png_structp png, png_const_charp message) {
    Copy(static_cast<Decoder *>(png_get_error_ptr(png))->warning, message);
}

// Ancillary chunks other than the transparency are passed over unread, so that none costs time
// or memory however long it says it is. A chunk whose type is not four letters is left to libpng
// to refuse, rather than skipped by a length that is as likely damaged.
bool IsSkipped(const std::uint8_t *type) {
    const bool ancillary = (type[0] & 0x20) != 0;
    return IsLetter(type[0]) && IsLetter(type[1]) && IsLetter(type[2]) && IsLetter(type[3]) &&
           ancillary && ReadU32BigEndian(type) != kTransparency;
}

void BeginChunk(Decoder &d) {
    ++d.chunksBegun;
    for (;;) {
        d.chunkType = 0;
        // At least the header, which libpng reads and judges.
        d.chunkLeft = kChunkHeaderSize;
        std::array<std::uint8_t, kChunkHeaderSize> header{};
        if (!d.source.read(d.offset, header.data(), header.size()))
            return;
        const std::uint32_t length = ReadU32BigEndian(&header[0]);
        if (length > kLargestChunk)
            return;
        if (IsSkipped(&header[4])) {
            d.offset += kChunkHeaderSize + length + kChunkCrcSize;
            continue;
        }
        d.chunkType = ReadU32BigEndian(&header[4]);
        d.chunkLeft = kChunkHeaderSize + length + kChunkCrcSize;
        return;
    }
}

// Once libpng has the last row, it would read on to check the rest of the image data: for a
// file whose data inflates past what the header declares, without bound.
bool IsPastLastRow(const Decoder &d) {
    if (!d.readingRows)
        return false;
    if (d.interlaced)
        return png_get_current_pass_number(d.png) >= 7;
    return png_get_current_row_number(d.png) >= d.height;
}

// libpng takes image data in pieces and needs each piece whole; in a file that ends inside the
// data, the last piece is made to end where the file does, so that every row that is there is
// decoded before the data runs out.
png_size_t NextDataPiece(const Decoder &d) {
    if (d.chunkLeft <= kChunkCrcSize)
        return kDataPiece;
    const std::uint64_t dataEnd = d.offset + d.chunkLeft - kChunkCrcSize;
    const std::uint64_t size = d.source.size();
    if (size <= d.offset)
        return kDataPiece;
    return static_cast<png_size_t>(
        std::min<std::uint64_t>(kDataPiece, std::min(dataEnd, size) - d.offset));
}

void ReadData(png_structp png, png_bytep data, png_size_t length) {
    Decoder &d = DecoderOf(png);
    if (IsPastLastRow(d)) {
        d.pastLastRow = true;
        png_error(png, "past the last row");
    }
    while (length > 0) {
        if (d.chunkLeft == 0)
            BeginChunk(d);
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, d.chunkLeft));
        if (!d.source.read(d.offset, data, piece)) {
            const std::uint64_t size = d.source.size();
            d.fault =
                d.offset > size || piece > size - d.offset ? ReadFault::Ended : ReadFault::Failed;
            png_error(png, "read");
        }
        d.offset += piece;
        d.chunkLeft -= piece;
        data += piece;
        length -= piece;
    }
    if (d.chunkType == kImageData)
        png_set_compression_buffer_size(png, NextDataPiece(d));
}

// Runs one step of the decoding with libpng's errors coming back here; false when one did. The
// steps keep no objects with destructors, so the longjmp skips none.
bool Guarded(Decoder &d, void (*step)(Decoder &)) {
    if (setjmp(png_jmpbuf(d.png)) != 0)
        return false;
    step(d);
    return true;
}

void ReadHeader(Decoder &d) {
    png_structp png = d.png;
    png_set_user_limits(png, kLargestSide, kLargestSide);
    // Ancillary chunks are passed over before libpng sees them (IsSkipped); these keep it from
    // storing any all the same. A cache maximum of 1 means room for none.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(png, 1);
    png_set_chunk_malloc_max(png, kLargestChunkKept);
    // Faults that libpng can read past (a damaged ancillary chunk, stray data after the image)
    // stay warnings.
    png_set_benign_errors(png, 1);
    png_read_info(png, d.info);
    d.width = png_get_image_width(png, d.info);
    d.height = png_get_image_height(png, d.info);
    d.bitDepth = png_get_bit_depth(png, d.info);
    d.interlaced = png_get_interlace_type(png, d.info) != PNG_INTERLACE_NONE;
}

PixelColor ColorOf(const std::uint8_t *rgba) {
    return rgba[3] == 0 ? kNoPixel : MakePixelColor(rgba[0], rgba[1], rgba[2]);
}

// Gives the kept pixels of the row in `row`: a stored row, or a row of an interlaced pass, whose
// pixels lie apart in the picture.
void GiveRow(Decoder &d) {
    int rowStart = 0, rowShift = 0, columnStart = 0, columnShift = 0;
    if (d.interlaced) {
        rowStart = PNG_PASS_START_ROW(d.pass);
        rowShift = PNG_PASS_ROW_SHIFT(d.pass);
        columnStart = PNG_PASS_START_COL(d.pass);
        columnShift = PNG_PASS_COL_SHIFT(d.pass);
    }
    const std::int64_t y = rowStart + (std::int64_t{d.passRow} << rowShift);
    if (y >= d.keptRows)
        return;
    // The pass's pixels from the left edge up to the last kept column.
    const auto count = static_cast<std::int32_t>(
        d.keptColumns <= columnStart ? 0 : ((d.keptColumns - columnStart - 1) >> columnShift) + 1);
    for (std::int32_t i = 0; i < count; ++i)
        d.colors[i] = ColorOf(d.row + kPixelBytes * i);
    const auto storedRow = static_cast<std::int32_t>(y);
    if (columnShift == 0 && columnStart == 0) {
        d.sink->put(0, storedRow, d.colors, count);
    } else {
        for (std::int32_t i = 0; i < count; ++i)
            d.sink->put(columnStart + (i << columnShift), storedRow, &d.colors[i], 1);
    }
    d.given += count;
}

void ReadRows(Decoder &d) {
    png_structp png = d.png;
    // No gamma or colour profile is applied: the stored values, as Qt's reader gives them.
    png_set_expand(png); // palette to RGB, gray to 8 bits, transparency to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Interlace handling stays off: libpng would assemble the whole picture. Each pass comes as
    // its own small rows instead, and GiveRow places their pixels.
    png_read_update_info(png, d.info);
    if (png_get_bit_depth(png, d.info) != 8 || png_get_channels(png, d.info) != 4 ||
        png_get_rowbytes(png, d.info) != std::uint64_t{d.width} * kPixelBytes)
        png_error(png, "unexpected row layout");

    const std::int64_t wanted = std::int64_t{d.keptRows} * d.keptColumns;
    d.readingRows = true;
    for (d.pass = 0; d.pass < (d.interlaced ? 7 : 1) && d.given < wanted; ++d.pass) {
        const std::uint32_t rows = d.interlaced ? PNG_PASS_ROWS(d.height, d.pass) : d.height;
        const std::uint32_t columns = d.interlaced ? PNG_PASS_COLS(d.width, d.pass) : d.width;
        // libpng passes over the passes that a small picture leaves empty.
        if (rows == 0 || columns == 0)
            continue;
        for (d.passRow = 0; d.passRow < rows && d.given < wanted; ++d.passRow) {
            png_read_row(png, d.row, nullptr);
            GiveRow(d);
        }
    }
}

// The picture's row being read, counted from 1 as the user counts rows.
std::uint64_t RowNumber(const Decoder &d) {
    if (!d.interlaced)
        return std::uint64_t{d.passRow} + 1;
    return (std::uint64_t{d.passRow} << PNG_PASS_ROW_SHIFT(d.pass)) + PNG_PASS_START_ROW(d.pass) +
           1;
}

std::string Where(const Decoder &d) {
    if (!d.readingRows)
        return "";
    std::string where = " (linha " + std::to_string(RowNumber(d));
    if (d.interlaced)
        where += ", na passagem " + std::to_string(d.pass + 1) + " de 7 do entrelaçamento";
    return where + ")";
}

LoadFailure DataEnds(const Decoder &d) {
    if (!d.headerRead())
        return {BitmapError::HeaderTruncated, "o arquivo PNG termina antes do fim do cabeçalho"};
    if (!d.readingRows)
        return {BitmapError::PixelDataTruncated, "o arquivo PNG termina antes dos dados da imagem"};
    if (d.interlaced)
        return {BitmapError::PixelDataTruncated,
                "os dados da imagem PNG entrelaçada terminam no meio da passagem " +
                    std::to_string(d.pass + 1) + " de 7"};
    return {BitmapError::PixelDataTruncated, "os dados da imagem PNG terminam depois de " +
                                                 std::to_string(d.passRow) + " das " +
                                                 std::to_string(d.height) + " linhas"};
}

LoadFailure OutOfMemory() {
    return {BitmapError::PictureTooLarge,
            "não há memória bastante para decodificar esta imagem PNG"};
}

LoadFailure Damaged(const std::string &what) {
    return {BitmapError::CannotDecode, "imagem PNG danificada: " + what};
}

// The header's fields, read again for the user: libpng's warning names the faulty one only.
struct HeaderFields {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
};

HeaderFields ReadHeaderFields(ByteSource &source) {
    std::array<std::uint8_t, kHeaderDataSize> data{};
    HeaderFields fields;
    if (!source.read(kHeaderDataOffset, data.data(), data.size()))
        return fields;
    fields.width = ReadU32BigEndian(&data[0]);
    fields.height = ReadU32BigEndian(&data[4]);
    fields.bitDepth = data[8];
    fields.colorType = data[9];
    fields.compression = data[10];
    fields.filter = data[11];
    fields.interlace = data[12];
    return fields;
}

bool Is(const char *message, const char *text) {
    return std::strcmp(message, text) == 0;
}

std::string HeaderFault(const Decoder &d) {
    const char *warning = d.warning.data();
    const HeaderFields f = ReadHeaderFields(d.source);
    const std::string start = "o cabeçalho declara ";
    if (Is(warning, "Image width is zero in IHDR"))
        return start + "largura zero";
    if (Is(warning, "Image height is zero in IHDR"))
        return start + "altura zero";
    if (Is(warning, "Invalid image width in IHDR"))
        return start + "uma largura impossível (" + std::to_string(f.width) + " pixels)";
    if (Is(warning, "Invalid image height in IHDR"))
        return start + "uma altura impossível (" + std::to_string(f.height) + " pixels)";
    if (Is(warning, "Invalid bit depth in IHDR"))
        return start + "uma profundidade de cor impossível (" + std::to_string(f.bitDepth) +
               " bits)";
    if (Is(warning, "Invalid color type in IHDR"))
        return start + "um tipo de cor que não existe (" + std::to_string(f.colorType) + ")";
    if (Is(warning, "Invalid color type/bit depth combination in IHDR"))
        return start + "o tipo de cor " + std::to_string(f.colorType) + " com " +
               std::to_string(f.bitDepth) + " bits, combinação que o formato não admite";
    if (Is(warning, "Unknown compression method in IHDR"))
        return start + "um método de compressão desconhecido (" + std::to_string(f.compression) +
               ")";
    if (Is(warning, "Unknown filter method in IHDR") ||
        Is(warning, "Invalid filter method in IHDR") ||
        Is(warning, "MNG features are not allowed in a PNG datastream"))
        return start + "um método de filtragem desconhecido (" + std::to_string(f.filter) + ")";
    if (Is(warning, "Unknown interlace method in IHDR"))
        return start + "um método de entrelaçamento desconhecido (" + std::to_string(f.interlace) +
               ")";
    return "o cabeçalho (bloco IHDR) é inválido";
}

struct Phrase {
    const char *chunk; // nullptr: any
    const char *message;
    const char *text; // "%s" stands for the chunk's name
};

// libpng's messages in the user's words: those that damaged data brings on the way to the rows.
// libpng puts the chunk's name in front of some ("IDAT: CRC error"); it is matched apart.
constexpr Phrase kPhrases[] = {
    {nullptr, "CRC error", "a soma de verificação (CRC) do bloco %s não confere"},
    {nullptr, "Not a PNG file", "falta a assinatura PNG no início do arquivo"},
    {nullptr, "PNG file corrupted by ASCII conversion",
     "a assinatura tem as quebras de linha trocadas, como deixa uma cópia em modo texto"},
    {nullptr, "missing IHDR", "o arquivo não começa pelo cabeçalho (bloco IHDR)"},
    {nullptr, "Missing IHDR before IDAT", "o arquivo não começa pelo cabeçalho (bloco IHDR)"},
    {nullptr, "Missing PLTE before IDAT",
     "falta a paleta (bloco PLTE), que uma imagem indexada exige"},
    {"IHDR", "invalid", "o cabeçalho (bloco IHDR) tem o tamanho errado"},
    {"PLTE", "invalid", "a paleta (bloco PLTE) tem um tamanho impossível"},
    {nullptr, "invalid", "o bloco %s é inválido"},
    {nullptr, "out of place", "o bloco %s está fora do lugar"},
    {nullptr, "duplicate", "o bloco %s aparece repetido"},
    {nullptr, "bad adaptive filter value", "tipo de filtro de linha desconhecido"},
    {nullptr, "invalid chunk type", "um bloco tem um nome inválido"},
};

LoadFailure Failure(const Decoder &d) {
    if (d.fault == ReadFault::Failed)
        return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
    if (d.fault == ReadFault::Ended)
        return DataEnds(d);

    // libpng writes a chunk's name in front of the message, and any byte of it that is not a
    // letter in brackets.
    std::string message = d.error.data();
    std::string chunk;
    if (const auto colon = message.find(": ");
        colon != std::string::npos && message.find(' ') == colon + 1) {
        chunk = message.substr(0, colon);
        message.erase(0, colon + 2);
        if (chunk.size() != 4)
            chunk.clear();
    }
    // The image data stop before the rows do: the file's end comes first, or its stream ends.
    if (message == "Not enough image data" || (chunk == "IEND" && message == "out of place")) {
        if (!d.readingRows)
            return {BitmapError::PixelDataTruncated,
                    "o arquivo PNG não traz os dados da imagem (bloco IDAT)"};
        return DataEnds(d);
    }
    if (message == "unhandled critical chunk")
        return {BitmapError::UnsupportedPictureKind,
                "a imagem PNG usa um bloco essencial que este programa não conhece (" + chunk +
                    ")"};
    if (message == "Out of Memory" || message == "Out of memory" ||
        message == "insufficient memory" ||
        message == "Row has too many bytes to allocate in memory")
        return OutOfMemory();
    if (message == "Invalid IHDR data")
        return Damaged(HeaderFault(d));
    if (message == "PNG unsigned integer out of range") {
        if (d.headerRead())
            return Damaged("um bloco declara um comprimento impossível");
        const HeaderFields f = ReadHeaderFields(d.source);
        return Damaged(f.width > kLargestSide ? "o cabeçalho declara uma largura impossível (" +
                                                    std::to_string(f.width) + " pixels)"
                                              : "o cabeçalho declara uma altura impossível (" +
                                                    std::to_string(f.height) + " pixels)");
    }
    for (const Phrase &phrase : kPhrases) {
        if (message != phrase.message || (phrase.chunk != nullptr && chunk != phrase.chunk))
            continue;
        std::string text = phrase.text;
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, chunk);
        return Damaged(text + Where(d));
    }
    // zlib's messages come from the image data.
    if (chunk == "IDAT")
        return Damaged("os dados comprimidos da imagem são inválidos" + Where(d));
    return Damaged("a estrutura do arquivo é inválida" + Where(d));
}

std::string Size(const Decoder &d) {
    return std::to_string(d.width) + " × " + std::to_string(d.height) + " pixels";
}

// Every pass of an interlaced picture holds pixels of the top rows, so even the corner costs
// decoding it whole.
std::optional<LoadFailure> CheckInterlacedArea(const Decoder &d) {
    if (!d.interlaced || std::int64_t{d.width} * d.height <= kStreamedPicturePixels)
        return std::nullopt;
    return LoadFailure{BitmapError::PictureTooLarge,
                       "imagem PNG entrelaçada grande demais (" + Size(d) +
                           "; o limite para imagens entrelaçadas é de " +
                           std::to_string(kStreamedPicturePixels / 1000000) +
                           " megapixels); salve-a sem entrelaçamento"};
}

// libpng keeps the row it inflates and the one before, at the widest it transforms them to: 8
// bytes a pixel for 16-bit samples, 4 otherwise. The decoder keeps the transformed row and the
// colours of its kept columns. Sides are 31-bit, so the sum fits 64 bits.
std::optional<LoadFailure> CheckRowMemory(const Decoder &d) {
    const std::int64_t libraryPixelBytes = d.bitDepth == 16 ? 8 : 4;
    const std::int64_t bytes = std::int64_t{d.width} * (2 * libraryPixelBytes + kPixelBytes) +
                               std::int64_t{d.keptColumns} * std::int64_t{sizeof(PixelColor)};
    if (bytes <= kDecoderMemoryBudget)
        return std::nullopt;
    return LoadFailure{BitmapError::PictureTooLarge,
                       "imagem PNG larga demais (" + Size(d) + "): decodificá-la exigiria " +
                           std::to_string((bytes + kMiB - 1) / kMiB) +
                           " MiB de memória, e o limite é de " +
                           std::to_string(kDecoderMemoryBudget / kMiB) + " MiB"};
}

} // namespace

std::optional<LoadFailure> DecodePng(ByteSource &source, PixelSink &sink) {
    try {
        auto decoder = std::make_unique<Decoder>(source);
        Decoder &d = *decoder;
        d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
        if (d.png == nullptr)
            return OutOfMemory();
        d.info = png_create_info_struct(d.png);
        if (d.info == nullptr)
            return OutOfMemory();
        png_set_read_fn(d.png, &d, ReadData);

        if (!Guarded(d, ReadHeader))
            return Failure(d);
        if (auto failure = sink.begin(static_cast<std::int32_t>(d.width),
                                      static_cast<std::int32_t>(d.height), Orientation::Upright))
            return failure;
        d.keptRows = std::clamp(sink.keptRows(), 0, static_cast<std::int32_t>(d.height));
        d.keptColumns = std::clamp(sink.keptColumns(), 0, static_cast<std::int32_t>(d.width));
        if (auto failure = CheckInterlacedArea(d))
            return failure;
        if (auto failure = CheckRowMemory(d))
            return failure;
        if (d.keptRows == 0 || d.keptColumns == 0)
            return std::nullopt;

        std::vector<std::uint8_t> row(static_cast<std::size_t>(d.width) * kPixelBytes);
        std::vector<PixelColor> colors(static_cast<std::size_t>(d.keptColumns));
        d.row = row.data();
        d.colors = colors.data();
        d.sink = &sink;
        if (!Guarded(d, ReadRows)) {
            if (!d.pastLastRow)
                return Failure(d);
            GiveRow(d);
        }
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        return OutOfMemory();
    }
}

} // namespace velabrin
