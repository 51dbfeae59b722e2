#include "png_decoder.h"

#include "inflater.h"
#include "picture_limits.h"
#include "png_rows.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <zlib.h> // crc32 only

namespace velabrin {
namespace {

using namespace png;

constexpr std::uint64_t kSignatureSize = 8;
constexpr std::uint64_t kChunkHeaderSize = 8; // length, type
constexpr std::uint64_t kChunkCrcSize = 4;
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF; // lengths are 31-bit numbers
constexpr std::uint64_t kHeaderDataOffset = kSignatureSize + kChunkHeaderSize;
constexpr std::size_t kHeaderDataSize = 13;

// Sides are 31-bit numbers; libpng's own defaults (a million pixels a side) would refuse
// pictures whose corner costs no more than any other's.
constexpr png_uint_32 kLargestSide = 0x7FFFFFFF;

// The only chunks libpng sees besides the critical ones are the transparency, at most 256 bytes.
constexpr png_alloc_size_t kLargestChunkKept = 64 * 1024;

constexpr std::int64_t kMiB = 1024 * 1024;

// The rest of a chunk is read for its CRC in pieces this large, which the file reader takes
// straight from the file rather than through its small block.
constexpr std::uint64_t kCrcPiece = 64 * 1024;

// Colours are made and given a piece of a row at a time, so that a whole picture's row costs no
// more memory than the corner's.
constexpr std::size_t kColorPiece = 1024;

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

bool IsChunkName(const std::uint8_t *type) {
    return IsLetter(type[0]) && IsLetter(type[1]) && IsLetter(type[2]) && IsLetter(type[3]);
}

enum class ReadFault { None, Ended, Failed };

// Everything libpng's callbacks reach, kept out of the frames that setjmp guards: a longjmp must
// not skip a destructor, and a local changed after setjmp is unreliable once it returns. libpng
// reads the chunks up to the image data; the rows are read here.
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
    int chunksBegun = 0;
    ReadFault fault = ReadFault::None;

    // libpng's last words, copied: its message may live in a frame the longjmp leaves.
    std::array<char, 160> error{};
    std::array<char, 160> warning{};

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    ColorType colorType = ColorType::Gray;
    bool interlaced = false;

    // The row being read: a stored row, or a row of an interlaced pass.
    bool readingRows = false;
    int pass = 0;
    std::uint32_t passRow = 0;

    bool headerRead() const { return chunksBegun >= 2; }
    int bitsPerPixel() const { return bitDepth * SamplesPerPixel(colorType); }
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
    return IsChunkName(type) && ancillary && ReadU32BigEndian(type) != kTransparency;
}

void BeginChunk(Decoder &d) {
    ++d.chunksBegun;
    for (;;) {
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
        d.chunkLeft = kChunkHeaderSize + length + kChunkCrcSize;
        return;
    }
}

void ReadData(png_structp png, png_bytep data, png_size_t length) {
    Decoder &d = DecoderOf(png);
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
}

// Runs one step of the decoding with libpng's errors coming back here; false when one did. The
// steps keep no objects with destructors, so the longjmp skips none.
bool Guarded(Decoder &d, void (*step)(Decoder &)) {
    if (setjmp(png_jmpbuf(d.png)) != 0)
        return false;
    step(d);
    return true;
}

// libpng reads every chunk up to the image data, and stops once it has read the first image
// data chunk's length and type.
void ReadHeader(Decoder &d) {
    png_structp png = d.png;
    png_set_user_limits(png, kLargestSide, kLargestSide);
    // Ancillary chunks are passed over before libpng sees them (IsSkipped); these keep it from
    // storing any all the same. A cache maximum of 1 means room for none.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(png, 1);
    png_set_chunk_malloc_max(png, kLargestChunkKept);
    // Faults that libpng can read past (a damaged ancillary chunk) stay warnings.
    png_set_benign_errors(png, 1);
    // But the transparency, the one ancillary chunk libpng reads, decides which pixels show:
    // libpng would drop it when its CRC fails, and show the picture without it.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, d.info);
    d.width = png_get_image_width(png, d.info);
    d.height = png_get_image_height(png, d.info);
    d.bitDepth = png_get_bit_depth(png, d.info);
    d.colorType = static_cast<ColorType>(png_get_color_type(png, d.info));
    d.interlaced = png_get_interlace_type(png, d.info) != PNG_INTERLACE_NONE;
}

// The picture's row being read, counted from 1 as the user counts rows.
std::uint64_t RowNumber(const Decoder &d) {
    const Pass &pass = d.interlaced ? kAdam7[static_cast<std::size_t>(d.pass)] : kWholePicture;
    return (std::uint64_t{d.passRow} << pass.rowShift) + static_cast<std::uint64_t>(pass.startRow) +
           1;
}

std::string Where(const Decoder &d) {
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

LoadFailure CannotRead() {
    return {BitmapError::CannotRead, "não foi possível ler o arquivo"};
}

LoadFailure OutOfMemory() {
    return {BitmapError::PictureTooLarge,
            "não há memória bastante para decodificar esta imagem PNG"};
}

LoadFailure Damaged(const std::string &what) {
    return {BitmapError::CannotDecode, "imagem PNG danificada: " + what};
}

constexpr char kImpossibleLength[] = "um bloco declara um comprimento impossível";
constexpr char kBadChunkName[] = "um bloco tem um nome inválido";
constexpr char kBadImageDataCrc[] = "a soma de verificação (CRC) do bloco IDAT não confere";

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

// libpng's messages carry no code: they are matched whole, as those of kPhrases are.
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

// libpng's messages in the user's words: those that damaged data brings on the way to the image
// data. libpng puts the chunk's name in front of some ("IHDR: CRC error"); it is matched apart.
// libpng gives no code for what went wrong, only these English words, so they are matched
// exactly; the tests make the installed libpng say each one (or, where no file can, find it in
// the library), so that a libpng whose words change fails them rather than turning these reasons
// into the general one unseen.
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
    {nullptr, "invalid chunk type", kBadChunkName},
};

// Why libpng stopped before the image data.
LoadFailure Failure(const Decoder &d) {
    if (d.fault == ReadFault::Failed)
        return CannotRead();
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
    // The file's end comes before any image data.
    if (chunk == "IEND" && message == "out of place")
        return {BitmapError::PixelDataTruncated,
                "o arquivo PNG não traz os dados da imagem (bloco IDAT)"};
    if (message == "unhandled critical chunk")
        return {BitmapError::UnsupportedPictureKind,
                "a imagem PNG usa um bloco essencial que este programa não conhece (" + chunk +
                    ")"};
    if (message == "Out of Memory" || message == "Out of memory" ||
        message == "insufficient memory")
        return OutOfMemory();
    if (message == "Invalid IHDR data")
        return Damaged(HeaderFault(d));
    if (message == "PNG unsigned integer out of range") {
        if (d.headerRead())
            return Damaged(kImpossibleLength);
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
        return Damaged(text);
    }
    return Damaged("a estrutura do arquivo é inválida");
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

// The decoder keeps the kept bytes of two rows, the one being read and the one above it, each
// behind its filter byte; the inflater; a piece of a row's colours; and, once the rows are read,
// the piece the rest of their chunk is checksummed through. Sides are 31-bit and pixels at most
// 64 bits, so the sum fits 64 bits.
std::int64_t RowBufferSize(const Decoder &d, std::int32_t keptColumns) {
    return 1 + static_cast<std::int64_t>(
                   BytesFor(static_cast<std::uint64_t>(keptColumns), d.bitsPerPixel()));
}

std::optional<LoadFailure> CheckRowMemory(const Decoder &d, std::int32_t keptColumns) {
    const std::int64_t bytes = 2 * RowBufferSize(d, keptColumns) +
                               static_cast<std::int64_t>(Inflater::memory()) +
                               static_cast<std::int64_t>(kColorPiece * sizeof(PixelColor)) +
                               static_cast<std::int64_t>(kCrcPiece);
    if (bytes <= kDecoderMemoryBudget)
        return std::nullopt;
    return LoadFailure{BitmapError::PictureTooLarge,
                       "imagem PNG larga demais (" + Size(d) + "): decodificá-la exigiria " +
                           std::to_string((bytes + kMiB - 1) / kMiB) +
                           " MiB de memória, e o limite é de " +
                           std::to_string(kDecoderMemoryBudget / kMiB) + " MiB"};
}

// The image data: the data of the IDAT chunks that follow one another. A file that ends inside
// the data gives what it has, so that every row there is decoded before the data run out.
class ImageData {
public:
    enum class Fault { None, FileEnds, ReadFailed, BadCrc, ImpossibleLength, BadName, OtherChunk };

    // From the first chunk's data on, its length and type already read.
    ImageData(ByteSource &source, std::uint64_t offset, std::uint64_t length)
        : m_source(source), m_offset(offset), m_dataLeft(length) {
        beginCrc();
    }

    std::size_t read(std::uint8_t *to, std::size_t room) {
        while (m_dataLeft == 0)
            if (m_fault != Fault::None || !nextChunk())
                return 0;
        const std::uint64_t size = m_source.size();
        if (m_offset >= size) {
            m_fault = Fault::FileEnds;
            return 0;
        }
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>({room, m_dataLeft, size - m_offset}));
        if (!m_source.read(m_offset, to, piece)) {
            m_fault = Fault::ReadFailed;
            return 0;
        }
        m_crc = crc32(m_crc, to, static_cast<uInt>(piece));
        m_offset += piece;
        m_dataLeft -= piece;
        // A chunk's CRC is checked as soon as its data are all read, before the last of them
        // are used.
        if (!checkCrcOnceRead())
            return 0;
        return piece;
    }

    // Checks the CRC of the chunk being read when the rows stop before its end: the rest of its
    // data are read for the checksum only, never inflated, so this costs at most the chunk's
    // bytes in the file, whatever they would inflate to. A chunk the reading never reached holds
    // no byte that was used, so it is not read. False when the CRC does not match or the bytes
    // cannot be read (fault() says which).
    bool finishChunk() {
        if (m_fault == Fault::BadCrc || m_fault == Fault::ReadFailed)
            return false;
        // The file ends (what was read stands, as in a file cut below the rows), or the chunk's
        // CRC was checked before the reading met a chunk that is not image data.
        if (m_fault != Fault::None)
            return true;
        const std::uint64_t size = m_source.size();
        std::vector<std::uint8_t> piece(
            static_cast<std::size_t>(std::min<std::uint64_t>(m_dataLeft, kCrcPiece)));
        while (m_dataLeft > 0 && m_offset < size) {
            const auto count = static_cast<std::size_t>(
                std::min<std::uint64_t>({piece.size(), m_dataLeft, size - m_offset}));
            if (!m_source.read(m_offset, piece.data(), count)) {
                m_fault = Fault::ReadFailed;
                return false;
            }
            m_crc = crc32(m_crc, piece.data(), static_cast<uInt>(count));
            m_offset += count;
            m_dataLeft -= count;
        }
        return checkCrcOnceRead();
    }

    Fault fault() const { return m_fault; }

private:
    // The CRC covers the chunk's type and data.
    void beginCrc() {
        const std::uint8_t type[] = {'I', 'D', 'A', 'T'};
        m_crc = crc32(0, type, sizeof type);
        m_crcChecked = false;
    }

    bool readHere(std::uint8_t *to, std::size_t count) {
        const std::uint64_t size = m_source.size();
        if (m_offset > size || count > size - m_offset)
            m_fault = Fault::FileEnds;
        else if (!m_source.read(m_offset, to, count))
            m_fault = Fault::ReadFailed;
        return m_fault == Fault::None;
    }

    // A file cut before the CRC still gives the data read; the next read finds the end.
    bool checkCrcOnceRead() {
        if (m_dataLeft > 0 || m_crcChecked || kChunkCrcSize > m_source.size() - m_offset)
            return true;
        return checkCrc();
    }

    bool checkCrc() {
        std::array<std::uint8_t, kChunkCrcSize> crc{};
        if (!readHere(crc.data(), crc.size()))
            return false;
        if (ReadU32BigEndian(crc.data()) != m_crc) {
            m_fault = Fault::BadCrc;
            return false;
        }
        m_offset += kChunkCrcSize;
        m_crcChecked = true;
        return true;
    }

    // Past the CRC of the chunk read, into the data of the next; false when it is not image data.
    // Ancillary chunks among the image data are passed over unread, as those before them are.
    bool nextChunk() {
        if (!m_crcChecked && !checkCrc())
            return false;
        std::array<std::uint8_t, kChunkHeaderSize> header{};
        for (;;) {
            if (!readHere(header.data(), header.size()))
                return false;
            const std::uint32_t length = ReadU32BigEndian(&header[0]);
            if (length > kLargestChunk)
                m_fault = Fault::ImpossibleLength;
            else if (!IsChunkName(&header[4]))
                m_fault = Fault::BadName;
            else if (IsSkipped(&header[4]))
                m_offset += kChunkHeaderSize + length + kChunkCrcSize;
            else if (ReadU32BigEndian(&header[4]) != kImageData)
                m_fault = Fault::OtherChunk;
            else
                break;
            if (m_fault != Fault::None)
                return false;
        }
        m_offset += kChunkHeaderSize;
        m_dataLeft = ReadU32BigEndian(header.data());
        beginCrc();
        return true;
    }

    ByteSource &m_source;
    std::uint64_t m_offset;
    std::uint64_t m_dataLeft;
    uLong m_crc = 0;
    bool m_crcChecked = false;
    Fault m_fault = Fault::None;
};

// Why the rows stopped before the last one kept. A fault in the compressed data comes first:
// the inflater met it before it needed the input that was not there.
LoadFailure RowsFailure(const Decoder &d, const Inflater &inflater, const ImageData &data) {
    const InflateFault inflateFault = inflater.fault();
    if (inflateFault != InflateFault::None && inflateFault != InflateFault::InputEnds)
        return Damaged("os dados comprimidos da imagem são inválidos" + Where(d));
    switch (data.fault()) {
    case ImageData::Fault::ReadFailed:
        return CannotRead();
    case ImageData::Fault::BadCrc:
        return Damaged(kBadImageDataCrc + Where(d));
    case ImageData::Fault::ImpossibleLength:
        return Damaged(kImpossibleLength);
    case ImageData::Fault::BadName:
        return Damaged(kBadChunkName + Where(d));
    case ImageData::Fault::FileEnds:
    case ImageData::Fault::OtherChunk:
    case ImageData::Fault::None: // the compressed data end before the rows
        break;
    }
    return DataEnds(d);
}

PixelFormat ReadPixelFormat(const Decoder &d) {
    PixelFormat format;
    format.colorType = d.colorType;
    format.bitDepth = d.bitDepth;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p transparent = nullptr;
    const bool hasTransparency = png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0 &&
                                 png_get_tRNS(d.png, d.info, &alphas, &alphaCount, &transparent);
    if (d.colorType == ColorType::Palette) {
        png_colorp colors = nullptr;
        int count = 0;
        png_get_PLTE(d.png, d.info, &colors, &count);
        format.palette.fill(kBlack);
        for (int i = 0; i < std::min(count, 256); ++i) {
            const bool clear = hasTransparency && i < alphaCount && alphas[i] == 0;
            format.palette[static_cast<std::size_t>(i)] =
                clear ? kNoPixel : MakePixelColor(colors[i].red, colors[i].green, colors[i].blue);
        }
    } else if (hasTransparency && transparent != nullptr &&
               (d.colorType == ColorType::Gray || d.colorType == ColorType::Rgb)) {
        // Compared at the stored depth, as libpng does, with the bits the depth cannot hold
        // dropped.
        const unsigned mask = (1u << d.bitDepth) - 1;
        format.keyed = true;
        if (d.colorType == ColorType::Gray)
            format.key = {transparent->gray & mask, 0, 0};
        else
            format.key = {transparent->red & mask, transparent->green & mask,
                          transparent->blue & mask};
    }
    return format;
}

// The rows of the image data, read in order: of each, the filter byte and the bytes of the kept
// columns are inflated, and the rest passed over.
struct Rows {
    Decoder &d;
    PixelSink &sink;
    const PixelFormat &format;
    ImageData &data;
    Inflater &inflater;
    std::int32_t keptRows;
    std::int32_t keptColumns;
    std::int64_t wanted; // pixels
    std::int64_t given = 0;
    // A row's filter byte and kept bytes, and those of the row above.
    std::vector<std::uint8_t> row{};
    std::vector<std::uint8_t> above{};
    std::array<PixelColor, kColorPiece> colors{};
};

// Gives the kept pixels of the row unfiltered in `rows.row`: a stored row, or a row of a pass,
// whose pixels lie apart in the picture.
void GiveRow(Rows &rows, const Pass &pass, std::int32_t y, std::uint32_t count) {
    const std::uint8_t *samples = rows.row.data() + 1;
    for (std::uint32_t start = 0; start < count; start += kColorPiece) {
        const auto piece =
            static_cast<std::int32_t>(std::min<std::uint32_t>(kColorPiece, count - start));
        ConvertPixels(rows.format, samples, start, static_cast<std::size_t>(piece),
                      rows.colors.data());
        if (pass.columnShift == 0 && pass.startColumn == 0) {
            rows.sink.put(static_cast<std::int32_t>(start), y, rows.colors.data(), piece);
            continue;
        }
        for (std::int32_t i = 0; i < piece; ++i) {
            const auto x = static_cast<std::int32_t>(
                pass.startColumn + (static_cast<std::int64_t>(start + i) << pass.columnShift));
            rows.sink.put(x, y, &rows.colors[static_cast<std::size_t>(i)], 1);
        }
    }
    rows.given += count;
}

std::optional<LoadFailure> ReadPass(Rows &rows, const Pass &pass) {
    Decoder &d = rows.d;
    const std::uint32_t columns = PassSize(d.width, pass.startColumn, pass.columnShift);
    const std::uint32_t passRows = PassSize(d.height, pass.startRow, pass.rowShift);
    // A pass that a small picture leaves empty has no rows, not even their filter bytes.
    if (columns == 0 || passRows == 0)
        return std::nullopt;
    const int bitsPerPixel = d.bitsPerPixel();
    const std::uint64_t rowBytes = BytesFor(columns, bitsPerPixel);
    const std::uint32_t keptColumns =
        PassSize(static_cast<std::uint32_t>(rows.keptColumns), pass.startColumn, pass.columnShift);
    const auto keptBytes = static_cast<std::size_t>(BytesFor(keptColumns, bitsPerPixel));
    const auto step = static_cast<std::size_t>(std::max(1, bitsPerPixel / 8));
    std::fill_n(rows.above.begin(), 1 + keptBytes, 0);
    for (d.passRow = 0; d.passRow < passRows; ++d.passRow) {
        const std::int64_t y = pass.startRow + (std::int64_t{d.passRow} << pass.rowShift);
        const std::size_t bytes = y < rows.keptRows ? keptBytes : 0;
        if (rows.inflater.read(rows.row.data(), 1 + bytes) != 1 + bytes)
            return RowsFailure(d, rows.inflater, rows.data);
        if (rows.row[0] > kLastFilter)
            return Damaged("tipo de filtro de linha desconhecido" + Where(d));
        if (bytes > 0) {
            Unfilter(static_cast<Filter>(rows.row[0]), rows.row.data() + 1, rows.above.data() + 1,
                     bytes, step);
            GiveRow(rows, pass, static_cast<std::int32_t>(y), keptColumns);
            std::swap(rows.row, rows.above);
        }
        // Nothing past the last kept pixel is read.
        if (rows.given >= rows.wanted)
            return std::nullopt;
        const auto rest = static_cast<std::size_t>(rowBytes - bytes);
        if (rows.inflater.skip(rest) != rest)
            return RowsFailure(d, rows.inflater, rows.data);
    }
    return std::nullopt;
}

std::optional<LoadFailure> ReadRows(Decoder &d, PixelSink &sink, std::int32_t keptRows,
                                    std::int32_t keptColumns) {
    const PixelFormat format = ReadPixelFormat(d);
    // libpng has read the first image data chunk's length and type.
    ImageData data(d.source, d.offset, d.chunkLeft - kChunkCrcSize);
    // Reading stops at the last kept row, never at the stream's end, where the checksum is.
    Inflater inflater([&data](std::uint8_t *to, std::size_t room) { return data.read(to, room); },
                      Inflater::Checksum::Ignored);
    Rows rows{d,        sink,     format,      data,
              inflater, keptRows, keptColumns, std::int64_t{keptRows} * keptColumns};
    const auto rowBufferSize = static_cast<std::size_t>(RowBufferSize(d, keptColumns));
    rows.row.resize(rowBufferSize);
    rows.above.resize(rowBufferSize);

    d.readingRows = true;
    const int passes = d.interlaced ? static_cast<int>(kAdam7.size()) : 1;
    for (d.pass = 0; d.pass < passes && rows.given < rows.wanted; ++d.pass) {
        const Pass &pass = d.interlaced ? kAdam7[static_cast<std::size_t>(d.pass)] : kWholePicture;
        if (auto failure = ReadPass(rows, pass))
            return failure;
    }
    // A damaged byte among those the rows came from would otherwise pass whenever its chunk goes
    // on past the last row read.
    if (!data.finishChunk())
        return data.fault() == ImageData::Fault::ReadFailed ? CannotRead()
                                                            : Damaged(kBadImageDataCrc);
    return std::nullopt;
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
        const std::int32_t keptRows =
            std::clamp(sink.keptRows(), 0, static_cast<std::int32_t>(d.height));
        const std::int32_t keptColumns =
            std::clamp(sink.keptColumns(), 0, static_cast<std::int32_t>(d.width));
        if (auto failure = CheckInterlacedArea(d))
            return failure;
        if (auto failure = CheckRowMemory(d, keptColumns))
            return failure;
        if (keptRows == 0 || keptColumns == 0)
            return std::nullopt;
        return ReadRows(d, sink, keptRows, keptColumns);
    } catch (const std::bad_alloc &) {
        return OutOfMemory();
    }
}

} // namespace velabrin
