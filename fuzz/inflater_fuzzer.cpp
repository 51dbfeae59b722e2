// libFuzzer entry point that inflates each zlib stream with our inflater and with zlib and stops
// where they disagree: on the bytes that come out, on whether the stream is taken, and on what
// comes out before a refusal. Streams are zlib's own output, whole, with bytes changed or cut
// short, or the fuzzer's bytes as they are; the first bytes of an input say which (see README.md).

#include "inflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using velabrin::InflateFault;
using velabrin::Inflater;
using Bytes = std::vector<std::uint8_t>;

// Past several slides of the inflater's window to the start of its buffer, and small enough to
// keep each run quick whatever a few kilobytes of matches expand to.
constexpr std::size_t kMostOutput = 256 * 1024;
constexpr std::size_t kHeaderSize = 7;

// libFuzzer keeps an input only when the run dies, so a broken promise must abort.
void Require(bool holds, const char *promise) {
    if (!holds) {
        std::fprintf(stderr, "inflater_fuzzer: broken promise: %s\n", promise);
        std::abort();
    }
}

enum class Kind { AsGiven, Made, Changed, Cut };

// What happens halfway through the data zlib is given to compress: a flush of each kind ends a
// block there, with an empty stored block after it for the sync and full flushes; new parameters
// change the kind of blocks that follow.
enum class Midway { Nothing, SyncFlush, FullFlush, PartialFlush, BlockFlush, NewParameters };
// New parameters are set where a block has just ended, so that the next block is made by them.
constexpr int kMidwayFlushes[] = {Z_NO_FLUSH,      Z_SYNC_FLUSH, Z_FULL_FLUSH,
                                  Z_PARTIAL_FLUSH, Z_BLOCK,      Z_BLOCK};

// How our inflater is asked for its output: pieces of these sizes in turn, each read or passed
// over, until the bound.
struct Step {
    std::size_t count;
    bool skip;
};
const std::vector<std::vector<Step>> kReadings = {
    {{kMostOutput + 1, false}},
    {{1, false}},
    {{7, false}},
    {{4093, false}},
    {{65537, false}}, // more than the inflater makes between two slides
    {{100, false}, {900, true}},
    {{1, false}, {32768, true}, {3, false}},
    {{kMostOutput + 1, true}},
};
// How much input the inflater gets each time it asks: as much as it has room for, or less.
constexpr std::size_t kInputPieces[] = {0, 1, 5, 1000};

struct Choice {
    Kind kind = Kind::AsGiven;
    bool verified = true;
    std::size_t inputPiece = 0;
    const std::vector<Step> *reading = nullptr;
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    int windowBits = 15;
    int memLevel = 8;
    int repeats = 1;
    Midway midway = Midway::Nothing;
    std::uint8_t bound = 0;
    std::uint16_t cut = 0;
};

Choice ChoiceFrom(const std::uint8_t *header) {
    Choice c;
    c.kind = static_cast<Kind>(header[0] & 3);
    c.verified = (header[0] & 4) == 0;
    c.inputPiece = kInputPieces[(header[0] >> 3) & 3];
    c.reading = &kReadings[header[0] >> 5];
    c.level = header[1] % 10;
    // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE and Z_FIXED are 0 to 4.
    c.strategy = header[1] / 10 % 5;
    // zlib turns a window of 256 bytes into 512 for a zlib stream.
    c.windowBits = 9 + header[2] % 7;
    c.memLevel = 1 + header[2] / 7 % 9;
    c.repeats = 1 + header[3] % 16;
    c.midway = static_cast<Midway>(header[3] / 16 % 6);
    c.bound = header[4];
    c.cut = static_cast<std::uint16_t>(header[5] | header[6] << 8);
    return c;
}

// Runs deflate until it has taken all its input and, when finishing, until the stream ends.
void Pump(z_stream &z, Bytes &out, int flush) {
    for (;;) {
        const std::size_t had = out.size();
        out.resize(had + 65536);
        z.next_out = out.data() + had;
        z.avail_out = 65536;
        const int result = deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        Require(result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR,
                "zlib compresses what it is given");
        if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0)
            return;
    }
}

Bytes Deflate(const Choice &c, const Bytes &plain) {
    z_stream z{};
    Require(deflateInit2(&z, c.level, Z_DEFLATED, c.windowBits, c.memLevel, c.strategy) == Z_OK,
            "zlib takes every level, window, memory level and strategy");
    Bytes stream;
    const std::size_t half = plain.size() / 2;
    z.next_in = const_cast<Bytes::value_type *>(plain.data());
    z.avail_in = static_cast<uInt>(half);
    Pump(z, stream, kMidwayFlushes[static_cast<int>(c.midway)]);
    if (c.midway == Midway::NewParameters) {
        Bytes room(65536);
        z.next_out = room.data();
        z.avail_out = static_cast<uInt>(room.size());
        // Refused only for want of room, when the stream goes on as it was: valid either way.
        deflateParams(&z, (c.level + 5) % 10, (c.strategy + 1) % 5);
        stream.insert(stream.end(), room.data(), z.next_out);
    }
    z.avail_in = static_cast<uInt>(plain.size() - half);
    Pump(z, stream, Z_FINISH);
    deflateEnd(&z);
    return stream;
}

// The plain data repeated, so that matches reach back across a whole window and more.
Bytes Repeated(const std::uint8_t *data, std::size_t size, int repeats) {
    Bytes plain;
    for (int i = 0; i < repeats && plain.size() + size <= kMostOutput; ++i)
        plain.insert(plain.end(), data, data + size);
    return plain;
}

// Bytes of a stream to change: up to four of a position (two bytes) and an exclusive-or value,
// their number in the byte before them.
struct Change {
    std::size_t at;
    std::uint8_t mask;
};

std::vector<Change> TakeChanges(const std::uint8_t *&data, std::size_t &size) {
    std::vector<Change> changes;
    if (size == 0)
        return changes;
    const int count = 1 + data[0] % 4;
    ++data;
    --size;
    for (int i = 0; i < count && size >= 3; ++i, data += 3, size -= 3)
        changes.push_back({static_cast<std::size_t>(data[0] | data[1] << 8),
                           static_cast<std::uint8_t>(data[2] == 0 ? 0xFF : data[2])});
    return changes;
}

void Apply(const std::vector<Change> &changes, Bytes &stream) {
    for (const Change &change : changes)
        stream[change.at % stream.size()] ^= change.mask;
}

enum class ZlibEnd {
    Ended,
    Corrupt,         // Z_DATA_ERROR
    NeedsDictionary, // Z_NEED_DICT
    Truncated,       // no progress with all the input taken: more is needed
    Full,            // the output reached the bound
};

struct ZlibResult {
    Bytes out;
    ZlibEnd end = ZlibEnd::Truncated;
    // Where the block being read starts, in bits from the stream's start, once the zlib header
    // is read and until the last block is.
    std::optional<std::size_t> blockStart;
    bool headerRead = false;
};

// zlib stops at each block's start when asked for Z_BLOCK, and says so in data_type, with the
// bits it holds of the input it has taken.
constexpr int kAtBlockStart = 128;
constexpr int kInLastBlock = 64;
constexpr int kBitsHeld = 63;

ZlibResult InflateWithZlib(const Bytes &stream, std::size_t room, bool verified) {
    ZlibResult r;
    z_stream z{};
    Require(inflateInit(&z) == Z_OK, "zlib starts");
    if (!verified)
        Require(inflateValidate(&z, 0) == Z_OK, "zlib can leave the checksum aside");
    r.out.resize(room);
    z.next_in = const_cast<Bytes::value_type *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = r.out.data();
    z.avail_out = static_cast<uInt>(room);
    for (;;) {
        const int result = inflate(&z, Z_BLOCK);
        if ((z.data_type & kAtBlockStart) != 0) {
            r.headerRead = true;
            if ((z.data_type & kInLastBlock) == 0)
                r.blockStart = z.total_in * 8 - static_cast<std::size_t>(z.data_type & kBitsHeld);
            else
                r.blockStart.reset();
        }
        if (z.avail_out == 0) {
            r.end = ZlibEnd::Full;
            break;
        }
        if (result == Z_OK)
            continue;
        Require(result == Z_STREAM_END || result == Z_DATA_ERROR || result == Z_NEED_DICT ||
                    (result == Z_BUF_ERROR && z.avail_in == 0),
                "zlib stops only at the end, on a fault, or for want of input");
        r.end = result == Z_STREAM_END   ? ZlibEnd::Ended
                : result == Z_DATA_ERROR ? ZlibEnd::Corrupt
                : result == Z_NEED_DICT  ? ZlibEnd::NeedsDictionary
                                         : ZlibEnd::Truncated;
        break;
    }
    r.out.resize(room - z.avail_out);
    inflateEnd(&z);
    return r;
}

// Bits of the stream from `bit` on, the first lowest, if the stream holds them.
std::optional<unsigned> BitsAt(const Bytes &stream, std::size_t bit, int count) {
    if (bit + static_cast<std::size_t>(count) > stream.size() * 8)
        return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < count; ++i, ++bit)
        value |= static_cast<unsigned>(stream[bit / 8] >> (bit % 8) & 1) << i;
    return value;
}

// zlib refuses a dynamic block that declares 31 or 32 distance codes; RFC 1951 allows it, since
// codes 30 and 31 are never sent, and our inflater reads such a block.
bool DeclaresUnsentDistanceCodes(const Bytes &stream, std::size_t blockStart) {
    const auto type = BitsAt(stream, blockStart + 1, 2);
    const auto literalCodes = BitsAt(stream, blockStart + 3, 5);
    const auto distanceCodes = BitsAt(stream, blockStart + 8, 5);
    return type && distanceCodes && *type == 2 && 257 + *literalCodes <= 286 &&
           1 + *distanceCodes > 30;
}

struct OurResult {
    std::size_t given = 0;
    bool ended = false;
    InflateFault fault = InflateFault::None;
};

// Our inflater's output as `c` asks for it, up to `room` bytes, each byte read compared with
// zlib's where zlib gave one.
OurResult InflateWithOurs(const Choice &c, const Bytes &stream, std::size_t room,
                          const Bytes &zlibOut) {
    std::size_t taken = 0;
    Inflater inflater(
        [&](std::uint8_t *to, std::size_t wanted) {
            const std::size_t piece = std::min(
                stream.size() - taken, c.inputPiece == 0 ? wanted : std::min(wanted, c.inputPiece));
            std::copy_n(stream.data() + taken, piece, to);
            taken += piece;
            return piece;
        },
        c.verified ? Inflater::Checksum::Verified : Inflater::Checksum::Ignored);
    OurResult r;
    Bytes piece;
    for (std::size_t step = 0; r.given < room; ++step) {
        const Step &s = (*c.reading)[step % c.reading->size()];
        const std::size_t asked = std::min(s.count, room - r.given);
        std::size_t got = 0;
        if (s.skip) {
            got = inflater.skip(asked);
        } else {
            piece.resize(asked);
            got = inflater.read(piece.data(), asked);
            // Where zlib gave less, the byte counts tell the rest.
            const std::size_t known =
                r.given < zlibOut.size() ? std::min(got, zlibOut.size() - r.given) : 0;
            const std::uint8_t *const ourStart = piece.data();
            const std::uint8_t *const ourEnd = ourStart + known;
            const auto [ourByte, zlibByte] =
                std::mismatch(ourStart, ourEnd, zlibOut.data() + std::min(r.given, zlibOut.size()));
            if (ourByte != ourEnd) {
                std::fprintf(stderr, "inflater_fuzzer: byte %zu is %d, zlib's %d\n",
                             r.given + static_cast<std::size_t>(ourByte - ourStart), *ourByte,
                             *zlibByte);
                Require(false, "every byte read is zlib's");
            }
        }
        Require(got <= asked, "the inflater gives no more than it is asked for");
        r.given += got;
        if (got < asked) {
            Require(inflater.ended() || inflater.fault() != InflateFault::None,
                    "the inflater gives less than it is asked for only at the end or a fault");
            break;
        }
    }
    r.ended = inflater.ended();
    r.fault = inflater.fault();
    Require(!(r.ended && r.fault != InflateFault::None), "an ended stream has no fault");
    return r;
}

const char *Name(ZlibEnd end) {
    switch (end) {
    case ZlibEnd::Ended:
        return "ended";
    case ZlibEnd::Corrupt:
        return "corrupt";
    case ZlibEnd::NeedsDictionary:
        return "needs a dictionary";
    case ZlibEnd::Truncated:
        return "truncated";
    case ZlibEnd::Full:
        return "full";
    }
    return "?";
}

// Faults our inflater finds with fewer bits than zlib reads before it finds them, so that zlib
// may still be waiting for input: a preset dictionary (zlib reads its identifier first), a
// repeat with no length before it (zlib reads the repeat count first), a code-length code with
// no codes (zlib reads every length with it first), and a literal/length or distance code that
// is never sent or that the block left unused, which our inflater tells from the first bits
// that no sent code begins with (a fixed block's 286 and 287 share their first seven bits;
// zlib reads all eight).
bool FoundBeforeZlibWants(InflateFault fault) {
    return fault == InflateFault::PresetDictionary || fault == InflateFault::RepeatWithoutLength ||
           fault == InflateFault::IncompleteCode || fault == InflateFault::InvalidLengthCode ||
           fault == InflateFault::InvalidDistanceCode;
}

void Compare(const Choice &c, const Bytes &stream, const ZlibResult &z, const OurResult &ours,
             std::size_t room) {
    const auto explain = [&] {
        std::fprintf(stderr,
                     "inflater_fuzzer: zlib gave %zu bytes and is %s; ours gave %zu bytes, "
                     "%s, fault %d\n",
                     z.out.size(), Name(z.end), ours.given, ours.ended ? "ended" : "not ended",
                     static_cast<int>(ours.fault));
    };
    const auto require = [&](bool holds, const char *promise) {
        if (!holds)
            explain();
        Require(holds, promise);
    };

    if (z.end == ZlibEnd::Corrupt && z.blockStart &&
        DeclaresUnsentDistanceCodes(stream, *z.blockStart)) {
        require(ours.given >= z.out.size(),
                "ours gives what zlib gave before it refused a block of 32 distance codes");
        return;
    }
    if (z.end == ZlibEnd::Full || ours.given == room) {
        // Our inflater decodes no further than it is asked, while zlib may read on past the bound
        // into the next headers and find a fault or the end there: only the bytes are compared.
        require(z.end == ZlibEnd::Full && ours.given == room, "both give as much as the bound");
        return;
    }
    require(ours.given == z.out.size(), "both give as many bytes");
    require(ours.ended == (z.end == ZlibEnd::Ended), "both take the stream, or both refuse it");
    switch (z.end) {
    case ZlibEnd::Ended:
        break;
    case ZlibEnd::NeedsDictionary:
        require(ours.fault == InflateFault::PresetDictionary, "a preset dictionary is refused");
        break;
    case ZlibEnd::Truncated:
        require(ours.fault == InflateFault::InputEnds || FoundBeforeZlibWants(ours.fault),
                "a stream cut short is refused for it, or for a fault before the cut");
        break;
    case ZlibEnd::Corrupt:
        require(ours.fault != InflateFault::InputEnds &&
                    ours.fault != InflateFault::PresetDictionary,
                "a corrupt stream is refused for a fault, not for its length");
        require((ours.fault == InflateFault::BadHeader) == !z.headerRead,
                "a bad zlib header is refused as one, and only it");
        break;
    case ZlibEnd::Full:
        break;
    }
    if (ours.fault == InflateFault::PresetDictionary)
        require(z.end == ZlibEnd::NeedsDictionary ||
                    (z.end == ZlibEnd::Truncated && stream.size() < 6),
                "zlib asks for the dictionary too, once it has its identifier");
    if (ours.fault == InflateFault::ChecksumMismatch) {
        require(c.verified, "a checksum left aside is never wrong");
        const ZlibResult unchecked = InflateWithZlib(stream, room, false);
        require(unchecked.end == ZlibEnd::Ended && unchecked.out == z.out,
                "a stream refused for its checksum is whole without it");
    }
}

// The bound on the output: none, or near the end of what the stream holds, where zlib may have
// read on past the bound into the checksum or a fault.
std::size_t Bound(const Choice &c, const Bytes &stream) {
    if (c.bound < 128)
        return kMostOutput;
    const std::size_t whole = InflateWithZlib(stream, kMostOutput, false).out.size();
    if (c.bound < 192)
        return whole - std::min<std::size_t>(whole, c.bound - 128u);
    return whole * (c.bound - 192u) / 64;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < kHeaderSize)
        return 0;
    const Choice c = ChoiceFrom(data);
    data += kHeaderSize;
    size -= kHeaderSize;

    Bytes stream;
    if (c.kind == Kind::AsGiven) {
        stream.assign(data, data + size);
    } else {
        // The changes come first; the plain data follows them.
        const std::vector<Change> changes =
            c.kind == Kind::Changed ? TakeChanges(data, size) : std::vector<Change>{};
        stream = Deflate(c, Repeated(data, size, c.repeats));
        Apply(changes, stream);
        if (c.kind == Kind::Cut)
            stream.resize(c.cut % stream.size());
    }

    // One byte past the bound tells a stream that goes on past it from one that ends there.
    const std::size_t room = Bound(c, stream) + 1;
    const ZlibResult z = InflateWithZlib(stream, room, c.verified);
    const OurResult ours = InflateWithOurs(c, stream, room, z.out);
    Compare(c, stream, z, ours, room);
    return 0;
}
