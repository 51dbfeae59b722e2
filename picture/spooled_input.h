#pragma once

#include "byte_source.h"
#include "load_result.h"
#include "picture_kind.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <vector>

namespace velabrin {

// The most that standard input may bring. A pipe cannot seek, so all of it is kept; a bigger
// picture can be given as a file, of which the decoder reads only the rows it shows.
constexpr std::uint64_t kStandardInputLimit = std::uint64_t{64} * 1024 * 1024;

// Reads a picture from a stream that cannot seek and decodes it, reading no further than the
// picture needs: input that starts with no known picture's signature is refused at once, a
// bitmap is read only as far as its header says its pixels go, and anything past
// kStandardInputLimit is refused with a reason that names the limit.
LoadResult LoadStandardInput(std::istream &in, PictureExtent extent = PictureExtent::SurfaceCorner);

// The same, for a decoding of the caller's own: it gets the bytes once they are in, and the kind
// their signature shows.
using InputDecoder =
    std::function<std::optional<LoadFailure>(ByteSource &source, PictureKind kind)>;
std::optional<LoadFailure> ReadStandardInput(std::istream &in, const InputDecoder &decode);

// What was read of such a stream. Small inputs stay in memory; past a couple of megabytes the
// rest goes to an anonymous temporary file, so a large picture costs disk, not memory.
class SpooledInput final : public ByteSource {
public:
    static constexpr std::size_t kMemoryLimit = 2 * 1024 * 1024;

    // False when the temporary file fails; error() then holds its errno.
    bool append(const void *data, std::size_t count);
    int error() const { return m_error; }

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override;

private:
    struct FileCloser {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };

    std::vector<std::uint8_t> m_memory;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::uint64_t m_size = 0;
    int m_error = 0;
};

} // namespace velabrin
