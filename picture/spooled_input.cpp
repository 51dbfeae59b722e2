#include "spooled_input.h"

#include "bitmap_header.h"
#include "file_failure.h"
#include "input_file.h"
#include "picture_builder.h"
#include "picture_decoding.h"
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

// How far a bitmap goes, by its own headers; what the headers cannot tell is left to the
// decoder, which then refuses the bytes already read.
std::variant<std::uint64_t, LoadFailure> BitmapEnd(StandardInput &input) {
    if (auto failure = input.readTo(kBitmapSizeFieldsEnd))
        return *failure;
    if (input.size() < kBitmapSizeFieldsEnd)
        return input.size();
    const std::optional<std::uint64_t> headersEnd =
        BitmapHeadersEnd(input.start(kBitmapSizeFieldsEnd).data());
    if (!headersEnd)
        return input.size();
    if (auto failure = input.readTo(*headersEnd))
        return *failure;
    if (input.size() < *headersEnd)
        return input.size();
    return BitmapDataEnd(input.start(static_cast<std::size_t>(*headersEnd)).data());
}

} // namespace

std::optional<LoadFailure> ReadStandardInput(std::istream &in, const InputDecoder &decode) {
    StandardInput input(in);
    if (auto failure = input.readTo(kSignatureBytes))
        return *failure;
    if (input.size() == 0)
        return LoadFailure{BitmapError::NotBitmap, "a entrada padrão está vazia"};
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
    return decode(input.spool(), kind);
}

LoadResult LoadStandardInput(std::istream &in, PictureExtent extent) {
    std::optional<Picture> picture;
    const auto decode = [&](ByteSource &source, PictureKind kind) -> std::optional<LoadFailure> {
        PictureBuilder builder(extent, kind);
        if (auto failure = DecodePicture(source, kind, builder))
            return failure;
        picture = builder.take();
        return std::nullopt;
    };
    if (auto failure = ReadStandardInput(in, decode))
        return std::move(*failure);
    return std::move(*picture);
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
