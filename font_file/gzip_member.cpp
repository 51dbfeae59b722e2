#include "gzip_member.h"

#include <zlib.h>

#include <algorithm>

namespace velabrin {
namespace {

// Ends the stream on every path out of InflateGzip.
struct InflateStream {
    z_stream stream{};
    bool open = false;
    ~InflateStream() {
        if (open)
            inflateEnd(&stream);
    }
};

} // namespace

bool StartsAsGzip(const std::vector<std::uint8_t> &bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

bool StartsAsCompress(const std::vector<std::uint8_t> &bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x9D;
}

GzipOutcome InflateGzip(const std::vector<std::uint8_t> &bytes, std::size_t largest,
                        std::vector<std::uint8_t> &inflated) {
    inflated.clear();
    InflateStream z;
    // 16 added to the window bits: a gzip header and trailer, not zlib's.
    if (inflateInit2(&z.stream, 16 + MAX_WBITS) != Z_OK)
        return GzipOutcome::Damaged;
    z.open = true;
    // The caller bounds the file well below 4 GiB, so its length fits zlib's counter.
    z.stream.next_in = const_cast<Bytef *>(bytes.data());
    z.stream.avail_in = static_cast<uInt>(bytes.size());
    constexpr std::size_t kPiece = 64 * 1024;
    for (;;) {
        // One byte past the bound tells a file that ends there from one that goes on.
        if (inflated.size() > largest)
            return GzipOutcome::TooLarge;
        const std::size_t done = inflated.size();
        // Grown as a vector grows, but never much past the bound.
        if (inflated.capacity() < done + kPiece)
            inflated.reserve(
                std::min(std::max(2 * inflated.capacity(), done + kPiece), largest + kPiece));
        inflated.resize(done + kPiece);
        z.stream.next_out = inflated.data() + done;
        z.stream.avail_out = static_cast<uInt>(kPiece);
        const int result = inflate(&z.stream, Z_NO_FLUSH);
        inflated.resize(done + kPiece - z.stream.avail_out);
        if (result == Z_STREAM_END)
            return inflated.size() > largest ? GzipOutcome::TooLarge : GzipOutcome::Inflated;
        // Z_BUF_ERROR with output room left: the input ran out before the member's end.
        if (result != Z_OK)
            return GzipOutcome::Damaged;
    }
}

} // namespace velabrin
