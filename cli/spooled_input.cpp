#include "spooled_input.h"

#include "bitmap_header.h"
#include "bitmap_loader.h"
#include "file_failure.h"
#include "input_file.h"
#include "picture_kind.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace velabrin {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
// biCompression values.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;
constexpr std::uint64_t kPastTheLimit = kStandardInputLimit + 1;

LoadFailure TooLarge() {
    return {BitmapError::InputTooLarge, "a entrada padrão passa de " +
                                            SizeText(kStandardInputLimit) +
                                            "; dê uma imagem maior como arquivo"};
}

// The stream's bytes, taken no faster than the picture asks for them.
class StandardInput {
public:
    explicit StandardInput(std::istream &in) : m_in(in) {}

    SpooledInput &spool() { return m_spool; }
    std::uint64_t size() const { return m_spool.size(); }

    // Reads until `total` bytes are in, or the stream ends; never past kPastTheLimit.
    std::optional<LoadFailure> readTo(std::uint64_t total) {
        total = std::min(total, kPastTheLimit);
        std::array<char, 64 * 1024> block;
        while (!m_ended && m_spool.size() < total) {
            const auto wanted = static_cast<std::size_t>(
                std::min<std::uint64_t>(total - m_spool.size(), block.size()));
            errno = 0;
            m_in.read(block.data(), static_cast<std::streamsize>(wanted));
            const int error = errno;
            const auto got = static_cast<std::size_t>(m_in.gcount());
            if (got > 0 && !m_spool.append(block.data(), got))
                return LoadFailure{BitmapError::CannotRead,
                                   "não foi possível guardar a entrada padrão num arquivo "
                                   "temporário: " +
                                       SystemReason(m_spool.error())};
            // While std::cin is synchronised with stdio it reads through stdin, which turns a
            // read error into an end of file; only ferror tells the two apart.
            if (m_in.bad() || (&m_in == &std::cin && std::ferror(stdin)))
                return LoadFailure{
                    BitmapError::CannotRead,
                    error != 0 ? "não foi possível ler a entrada padrão: " + SystemReason(error)
                               : std::string("não foi possível ler a entrada padrão")};
            if (got < wanted)
                m_ended = true;
        }
        return std::nullopt;
    }

    // The first `count` bytes, or fewer when the stream has fewer.
    std::vector<std::uint8_t> start(std::size_t count) {
        std::vector<std::uint8_t> bytes(
            static_cast<std::size_t>(std::min<std::uint64_t>(count, m_spool.size())));
        m_spool.read(0, bytes.data(), bytes.size());
        return bytes;
    }

private:
    std::istream &m_in;
    SpooledInput m_spool;
    bool m_ended = false;
};

// How far a bitmap goes, by its own headers: the uncompressed rows' end, or for run-length
// data the larger of its declared size and the file's. Whatever the decoder will refuse from
// the headers alone needs only the headers. bfSize alone is no guide: writers get it wrong, and
// what lies past the pixels (a colour profile) is never read.
std::variant<std::uint64_t, LoadFailure> BitmapEnd(StandardInput &input) {
    if (auto failure = input.readTo(kFileHeaderSize + 4))
        return *failure;
    std::vector<std::uint8_t> header = input.start(kFileHeaderSize + 4);
    if (header.size() < kFileHeaderSize + 4)
        return input.size();
    const std::uint32_t infoSize = ReadU32(&header[14]);
    const std::uint64_t headersEnd = kFileHeaderSize + infoSize;
    // The decoder refuses a header size it does not know from these bytes alone; the fields
    // below need the 12 bytes of the OS/2 core header, or 16 of the others.
    if (infoSize > 124 || (infoSize != 12 && infoSize < 16))
        return input.size();
    if (auto failure = input.readTo(headersEnd))
        return *failure;
    header = input.start(static_cast<std::size_t>(headersEnd));
    if (header.size() < headersEnd)
        return input.size();

    const std::uint64_t fileSize = ReadU32(&header[2]);
    const std::uint64_t pixelOffset = ReadU32(&header[10]);
    const std::uint8_t *info = &header[kFileHeaderSize];
    std::int64_t width, height;
    std::uint32_t bits, compression = kRgb, imageSize = 0;
    if (infoSize == 12) {
        width = ReadU16(info + 4);
        height = ReadU16(info + 6);
        bits = ReadU16(info + 10);
    } else {
        width = static_cast<std::int32_t>(ReadU32(info + 4));
        height = static_cast<std::int32_t>(ReadU32(info + 8));
        bits = ReadU16(info + 14);
        if (infoSize >= 20)
            compression = ReadU32(info + 16);
        if (infoSize >= 24)
            imageSize = ReadU32(info + 20);
    }
    if (compression == kRle8 || compression == kRle4) {
        const std::uint64_t end = std::max(pixelOffset + imageSize, fileSize);
        return end > pixelOffset ? end : kPastTheLimit;
    }
    const bool masked = compression == kBitfields || compression == kAlphaBitfields;
    if ((compression != kRgb && !masked) || width <= 0 || height == 0 || bits == 0 || bits > 32)
        return headersEnd;
    // Masks that follow a 40-byte header are read before the pixel offset is checked.
    const std::uint64_t masksEnd =
        headersEnd + (infoSize == 40 && masked ? (compression == kAlphaBitfields ? 16 : 12) : 0);
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    // Compared by division: stride × rows may pass 64 bits.
    if (pixelOffset > kPastTheLimit || stride > (kPastTheLimit - pixelOffset) / rows)
        return kPastTheLimit;
    return std::max(masksEnd, pixelOffset + stride * rows);
}

} // namespace

LoadResult LoadStandardInput(std::istream &in, PictureExtent extent) {
    StandardInput input(in);
    if (auto failure = input.readTo(kSignatureBytes))
        return *failure;
    if (input.size() == 0)
        return {BitmapError::NotBitmap, "a entrada padrão está vazia"};
    const std::vector<std::uint8_t> start = input.start(kSignatureBytes);
    const PictureKind kind = SniffPictureKind(start.data(), start.size());
    if (kind == PictureKind::Unknown)
        return UnknownKindFailure();

    std::uint64_t end = kPastTheLimit;
    if (kind == PictureKind::Bitmap) {
        auto found = BitmapEnd(input);
        if (auto *failure = std::get_if<LoadFailure>(&found))
            return std::move(*failure);
        end = std::get<std::uint64_t>(found);
    }
    if (auto failure = input.readTo(end))
        return *failure;
    if (input.size() > kStandardInputLimit)
        return TooLarge();
    return DecodePicture(input.spool(), extent);
}

bool SpooledInput::append(const void *data, std::size_t count) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (!m_file && m_memory.size() + count > kMemoryLimit) {
        errno = 0;
        m_file.reset(std::tmpfile());
        if (!m_file ||
            std::fwrite(m_memory.data(), 1, m_memory.size(), m_file.get()) != m_memory.size()) {
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
        m_memory = {};
    }
    if (m_file) {
        errno = 0;
        // Writes after reads on one stdio stream need a seek in between.
        if (std::fseek(m_file.get(), 0, SEEK_END) != 0 ||
            std::fwrite(bytes, 1, count, m_file.get()) != count) {
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
    } else {
        m_memory.insert(m_memory.end(), bytes, bytes + count);
    }
    m_size += count;
    return true;
}

bool SpooledInput::fill(std::istream &in) {
    std::array<char, 64 * 1024> block;
    for (;;) {
        in.read(block.data(), block.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && (m_size + got > kStandardInputLimit || !append(block.data(), got)))
            return false;
        if (in.eof())
            return !in.bad();
        if (!in)
            return false;
    }
}

bool SpooledInput::read(std::uint64_t offset, void *destination, std::size_t count) {
    if (offset > m_size || count > m_size - offset)
        return false;
    if (count == 0)
        return true;
    if (!m_file) {
        std::memcpy(destination, m_memory.data() + offset, count);
        return true;
    }
    // A file of more than 2 GiB needs a seek offset wider than long on some systems.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        return false;
    // Reads after writes on one stdio stream need a seek in between; fseek is one.
    return std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(destination, 1, count, m_file.get()) == count;
}

} // namespace velabrin
