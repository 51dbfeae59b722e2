#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace velabrin {

// The first fault met in a zlib stream, in the order the stream is read.
enum class InflateFault {
    None,
    InputEnds,            // the input stops before the stream does
    BadHeader,            // not deflate, a window over 32 KiB, or check bits that do not add up
    PresetDictionary,     // the stream needs a dictionary given apart, which nothing here has
    ReservedBlockType,    // block type 3
    StoredLengthMismatch, // a stored block's length and its complement disagree
    TooManyLengthCodes,   // a block declares more than 286 literal/length codes
    OversubscribedCode,   // code lengths that claim more codes than the bits can tell apart
    IncompleteCode,       // code lengths that leave codes unused, where that is not allowed
    RepeatWithoutLength,  // "repeat the previous length" with no length before it
    RepeatPastEnd,        // a repeat runs past the code lengths the block declared
    NoEndOfBlockCode,     // a block whose code cannot end it
    InvalidLengthCode,    // literal/length 286 or 287, or a code the block left unused
    InvalidDistanceCode,  // distance 30 or 31, or a code the block left unused
    DistanceTooFar,       // a match reaching back before the output's start
    ChecksumMismatch,     // the Adler-32 at the stream's end disagrees with the output
};

// Inflates a zlib stream (RFC 1950 around RFC 1951's deflate) as its output is asked for: the
// input is pulled as needed, the output comes in pieces of the caller's size, and what the caller
// passes over is decoded but never copied. Memory stays at memory() bytes whatever the stream
// holds: the last 32 KiB of output that matches may reach back to, and fixed buffers.
class Inflater {
public:
    // Fills `to` with up to `room` bytes of the stream and says how many: 0 once there are no
    // more, after which it is not asked again.
    using Input = std::function<std::size_t(std::uint8_t *to, std::size_t room)>;

    // The checksum covers every byte of the output, so checking it costs as much as copying the
    // output once more; a caller that never reads to the end has no use for it.
    enum class Checksum { Verified, Ignored };

    explicit Inflater(Input input, Checksum checksum = Checksum::Verified);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // The next `count` bytes of output into `to`, or passed over. Each says how many it gave:
    // fewer than `count` only when the stream has ended (ended()) or a fault stopped it (fault()),
    // and then every byte before the end or the fault has been given.
    std::size_t read(std::uint8_t *to, std::size_t count);
    std::size_t skip(std::size_t count);

    InflateFault fault() const;
    // The stream's last block and its checksum have been read, and the checksum matched unless
    // it is ignored. Only a caller that asks for bytes past the last one gets this far.
    bool ended() const;

    // What an inflater keeps, whatever the stream.
    static std::size_t memory();

private:
    class Stream;
    std::unique_ptr<Stream> m_stream;
};

} // namespace velabrin
