#include "inflater.h"

#include <zlib.h> // adler32 only

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace velabrin {
namespace {

// RFC 1950's header: compression method 8 is deflate, whose window is 2^(8 + CINFO) bytes.
constexpr unsigned kDeflate = 8;
constexpr unsigned kLargestWindowInfo = 7;
constexpr unsigned kPresetDictionaryFlag = 0x20;

// RFC 1951's facts.
constexpr std::size_t kWindow = 32768; // how far back a match may reach
constexpr std::size_t kLongestMatch = 258;
constexpr int kLongestCode = 15;
constexpr int kLiteralCodes = 288; // of which 286 and 287 never occur
constexpr int kDeclarableLiteralCodes = 286;
constexpr int kDistanceCodes = 32; // of which 30 and 31 never occur
constexpr int kCodeLengthCodes = 19;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLength = 257;
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtraBits = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                             4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                             9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order a dynamic block gives the code-length code's own lengths in.
constexpr std::array<std::uint8_t, kCodeLengthCodes> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// The code-length symbols past the lengths 0 to 15: the previous length 3 to 6 times, a zero 3 to
// 10 times, a zero 11 to 138 times.
constexpr int kRepeatPrevious = 16;
constexpr int kRepeatZeros = 17;
constexpr int kRepeatManyZeros = 18;

// Output between two slides of the window to the buffer's start: each slide moves 32 KiB, so
// a slide every 64 KiB costs half a byte moved per byte made.
constexpr std::size_t kFresh = 64 * 1024;
// Past the fresh output: room for a match begun just before its end, and for the whole words a
// short match is copied in, which may run 7 bytes past it.
constexpr std::size_t kSlack = kLongestMatch + 8;
constexpr std::size_t kBufferSize = kWindow + kFresh + kSlack;
constexpr std::size_t kInputSize = 8192;

// Codes up to this long are found in one look-up; longer ones, rare in practice, bit by bit.
constexpr int kPrimaryBits = 10;

enum class Kind : std::uint8_t { Literal, Length, Distance, EndOfBlock, CodeLength, Invalid, Long };

// One code's meaning: for a length or distance, its base and how many extra bits follow.
struct Entry {
    std::uint16_t base;
    std::uint8_t bits; // of the code itself
    std::uint8_t extraBits;
    Kind kind;
};
constexpr Entry kInvalid = {0, 0, 0, Kind::Invalid};

enum class Alphabet { LiteralLength, Distance, CodeLength };

Entry EntryFor(Alphabet alphabet, int symbol, int bits) {
    const auto codeBits = static_cast<std::uint8_t>(bits);
    switch (alphabet) {
    case Alphabet::LiteralLength:
        if (symbol < kEndOfBlock)
            return {static_cast<std::uint16_t>(symbol), codeBits, 0, Kind::Literal};
        if (symbol == kEndOfBlock)
            return {0, codeBits, 0, Kind::EndOfBlock};
        if (symbol < kFirstLength + static_cast<int>(kLengthBase.size()))
            return {kLengthBase[symbol - kFirstLength], codeBits,
                    kLengthExtraBits[symbol - kFirstLength], Kind::Length};
        return kInvalid;
    case Alphabet::Distance:
        if (symbol < static_cast<int>(kDistanceBase.size()))
            return {kDistanceBase[symbol], codeBits, kDistanceExtraBits[symbol], Kind::Distance};
        return kInvalid;
    case Alphabet::CodeLength:
        break;
    }
    return {static_cast<std::uint16_t>(symbol), codeBits, 0, Kind::CodeLength};
}

// Huffman codes are sent from their first bit on, the stream's bits from the lowest.
unsigned Reversed(unsigned code, int bits) {
    unsigned reversed = 0;
    for (int i = 0; i < bits; ++i, code >>= 1)
        reversed = reversed << 1 | (code & 1);
    return reversed;
}

// A canonical Huffman code as RFC 1951 derives it from code lengths.
class HuffmanCode {
public:
    // Setting one up costs at most 2^kPrimaryBits table entries, fewer when its codes are
    // shorter, plus a few steps per symbol: a stream of tiny blocks costs in proportion to its
    // size.
    InflateFault build(const std::uint8_t *lengths, int count, Alphabet alphabet) {
        m_alphabet = alphabet;
        m_counts.fill(0);
        for (int i = 0; i < count; ++i)
            ++m_counts[lengths[i]];
        m_counts[0] = 0;
        // Each code of length L takes 2^-L of the codes' space; what is left must be nothing.
        int left = 1;
        int used = 0;
        int longest = 0;
        for (int length = 1; length <= kLongestCode; ++length) {
            left = (left << 1) - m_counts[length];
            if (left < 0)
                return InflateFault::OversubscribedCode;
            used += m_counts[length];
            if (m_counts[length] > 0)
                longest = length;
        }
        // RFC 1951 allows a lone code of one bit, and a distance code with no codes at all, for
        // a block of literals only; zlib allows the lone code for literals and lengths too.
        const bool lone = used == 1 && m_counts[1] == 1;
        const bool none = used == 0 && alphabet == Alphabet::Distance;
        if (left > 0 && !((lone && alphabet != Alphabet::CodeLength) || none))
            return InflateFault::IncompleteCode;

        std::array<std::uint16_t, kLongestCode + 2> offsets{};
        for (int length = 1; length <= kLongestCode; ++length)
            offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + m_counts[length]);
        for (int symbol = 0; symbol < count; ++symbol)
            if (lengths[symbol] != 0)
                m_symbols[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);

        m_primaryBits = std::clamp(longest, 1, kPrimaryBits);
        const unsigned entries = 1u << m_primaryBits;
        m_mask = entries - 1;
        std::fill_n(m_primary.begin(), entries, kInvalid);
        const Entry longCode{0, 0, 0, Kind::Long};
        unsigned code = 0;
        int index = 0;
        for (int length = 1; length <= longest; ++length, code <<= 1) {
            for (int k = 0; k < m_counts[length]; ++k, ++index, ++code) {
                const unsigned reversed = Reversed(code, length);
                if (length > m_primaryBits) {
                    m_primary[reversed & m_mask] = longCode;
                    continue;
                }
                const Entry entry = EntryFor(alphabet, m_symbols[index], length);
                for (unsigned at = reversed; at < entries; at += 1u << length)
                    m_primary[at] = entry;
            }
        }
        return InflateFault::None;
    }

    // The code at the front of `bits`, the stream's next bit lowest: Invalid for bits the code
    // leaves unused. At least kLongestCode bits must be there.
    Entry decode(std::uint64_t bits) const {
        const Entry &entry = m_primary[bits & m_mask];
        return entry.kind == Kind::Long ? decodeLong(bits) : entry;
    }

private:
    // Bit by bit, as RFC 1951's canonical codes are laid out: the codes of each length are
    // consecutive numbers, following on from those of the length before.
    Entry decodeLong(std::uint64_t bits) const {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= kLongestCode; ++length, bits >>= 1) {
            code |= static_cast<int>(bits & 1);
            const int count = m_counts[length];
            if (code - first < count)
                return EntryFor(m_alphabet, m_symbols[index + code - first], length);
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return kInvalid;
    }

    Alphabet m_alphabet = Alphabet::LiteralLength;
    int m_primaryBits = 1;
    unsigned m_mask = 1;
    std::array<std::uint16_t, kLongestCode + 1> m_counts{};
    // Left unset until built, and then set only as far as used: a small picture touches little
    // fresh memory, each page of which costs a fault.
    std::array<std::uint16_t, kLiteralCodes> m_symbols; // in the order of their codes
    std::array<Entry, 1u << kPrimaryBits> m_primary;
};

const HuffmanCode &FixedLiteralCode() {
    static const HuffmanCode code = [] {
        std::array<std::uint8_t, kLiteralCodes> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        HuffmanCode built;
        built.build(lengths.data(), kLiteralCodes, Alphabet::LiteralLength);
        return built;
    }();
    return code;
}

const HuffmanCode &FixedDistanceCode() {
    static const HuffmanCode code = [] {
        std::array<std::uint8_t, kDistanceCodes> lengths{};
        lengths.fill(5);
        HuffmanCode built;
        built.build(lengths.data(), kDistanceCodes, Alphabet::Distance);
        return built;
    }();
    return code;
}

// Copies a match of `length` bytes from `distance` back; the buffer has room for 7 bytes past it.
std::uint8_t *CopyMatch(std::uint8_t *out, std::size_t distance, std::size_t length) {
    const std::uint8_t *from = out - distance;
    std::uint8_t *const end = out + length;
    if (distance == 1) {
        std::memset(out, *from, length);
    } else if (distance >= 8) {
        // Whole words, each read from bytes already written: 8 back at least.
        do {
            std::memcpy(out, from, 8);
            out += 8;
            from += 8;
        } while (out < end);
    } else {
        // The last `distance` bytes repeat: each copy doubles what the next may take.
        while (out < end) {
            const auto piece = std::min<std::size_t>(end - out, out - from);
            std::memcpy(out, from, piece);
            out += piece;
        }
    }
    return end;
}

} // namespace

class Inflater::Stream {
public:
    Stream(Input input, Checksum checksum)
        : m_input(std::move(input)), m_verified(checksum == Checksum::Verified) {}

    std::size_t produce(std::uint8_t *to, std::size_t count) {
        std::size_t given = 0;
        while (given < count) {
            if (m_read == m_write) {
                if (m_state == State::Ended || m_state == State::Failed)
                    break;
                if (m_write >= freshStart() + kFresh / 2)
                    slide();
                decode(m_write + std::min<std::size_t>(count - given, freshEnd() - m_write));
                sum();
                continue;
            }
            const auto piece = std::min<std::size_t>(m_write - m_read, count - given);
            if (to != nullptr)
                std::memcpy(to + given, m_read, piece);
            m_read += piece;
            given += piece;
        }
        return given;
    }

    InflateFault fault() const { return m_fault; }
    bool ended() const { return m_state == State::Ended; }

private:
    enum class State { Header, BlockHeader, Stored, Codes, Trailer, Ended, Failed };

    // The input's next bits, the first lowest. Past the input's end they are made up as zeros,
    // counted apart: a step that used any of them failed for want of input, and a step that did
    // not is sound, so everything before the end is decoded.
    struct Bits {
        std::uint64_t value = 0;
        unsigned count = 0;
        unsigned madeUp = 0;
        const std::uint8_t *next = nullptr;
        const std::uint8_t *end = nullptr;

        bool overran() const { return count < madeUp; }
        void drop(unsigned bits) {
            value >>= bits;
            count -= bits;
        }
        unsigned take(unsigned bits) {
            const auto taken = static_cast<unsigned>(value & ((std::uint64_t{1} << bits) - 1));
            drop(bits);
            return taken;
        }
        void dropToByte() { drop(count % 8); }
    };

    std::uint8_t *freshStart() { return m_buffer.get() + kWindow; }
    std::uint8_t *freshEnd() { return freshStart() + kFresh; }

    // Keeps the window of history at the buffer's start. Every byte made has been given by now.
    void slide() {
        const auto shift = static_cast<std::size_t>(m_write - freshStart());
        std::memmove(m_buffer.get(), m_write - kWindow, kWindow);
        m_write -= shift;
        m_read -= shift;
        m_summed -= shift;
    }

    void sum() {
        if (m_verified)
            m_adler = adler32(m_adler, m_summed, static_cast<uInt>(m_write - m_summed));
        m_summed = m_write;
    }

    // At least 57 bits, enough for a length, a distance and their extra bits.
    void refill(Bits &bits) {
        while (bits.count <= 56) {
            if (bits.next == bits.end) {
                const std::size_t got = pull();
                if (got == 0) {
                    bits.count += 8;
                    bits.madeUp += 8;
                    continue;
                }
                bits.next = m_inputBuffer.data();
                bits.end = bits.next + got;
            }
            bits.value |= std::uint64_t{*bits.next++} << bits.count;
            bits.count += 8;
        }
    }

    // More input into the input buffer, and how much: 0 once there is no more. The bits being
    // read are left for the caller to point there, so that no pointer to them escapes the hot
    // loop.
    std::size_t pull() {
        if (m_inputEnded)
            return 0;
        const std::size_t got = std::min(m_input(m_inputBuffer.data(), kInputSize), kInputSize);
        m_inputEnded = got == 0;
        return got;
    }

    void fail(InflateFault fault) {
        m_fault = m_bits.overran() ? InflateFault::InputEnds : fault;
        m_state = State::Failed;
    }

    // Makes output until `wantEnd`, or past it by what the last match holds, or until the stream
    // ends or fails.
    void decode(std::uint8_t *wantEnd) {
        while (m_write < wantEnd) {
            switch (m_state) {
            case State::Header:
                readHeader();
                break;
            case State::BlockHeader:
                readBlockHeader();
                break;
            case State::Stored:
                copyStored(wantEnd);
                break;
            case State::Codes:
                decodeCodes(wantEnd);
                break;
            case State::Trailer:
                readTrailer();
                break;
            case State::Ended:
            case State::Failed:
                return;
            }
        }
    }

    void readHeader() {
        refill(m_bits);
        const unsigned method = m_bits.take(8);
        const unsigned flags = m_bits.take(8);
        if (m_bits.overran())
            return fail(InflateFault::InputEnds);
        if ((method & 0x0F) != kDeflate || (method >> 4) > kLargestWindowInfo ||
            (method << 8 | flags) % 31 != 0)
            return fail(InflateFault::BadHeader);
        if ((flags & kPresetDictionaryFlag) != 0)
            return fail(InflateFault::PresetDictionary);
        m_state = State::BlockHeader;
    }

    void readBlockHeader() {
        refill(m_bits);
        m_finalBlock = m_bits.take(1) == 1;
        const unsigned type = m_bits.take(2);
        if (m_bits.overran())
            return fail(InflateFault::InputEnds);
        switch (type) {
        case 0:
            return beginStored();
        case 1:
            m_literals = &FixedLiteralCode();
            m_distances = &FixedDistanceCode();
            m_state = State::Codes;
            return;
        case 2:
            return readDynamicCodes();
        default:
            return fail(InflateFault::ReservedBlockType);
        }
    }

    void endBlock() { m_state = m_finalBlock ? State::Trailer : State::BlockHeader; }

    void beginStored() {
        m_bits.dropToByte();
        refill(m_bits);
        const unsigned length = m_bits.take(16);
        const unsigned complement = m_bits.take(16);
        if (m_bits.overran())
            return fail(InflateFault::InputEnds);
        if (length != (~complement & 0xFFFF))
            return fail(InflateFault::StoredLengthMismatch);
        m_storedLeft = length;
        m_state = State::Stored;
        if (length == 0)
            endBlock();
    }

    void copyStored(const std::uint8_t *wantEnd) {
        std::size_t wanted = std::min<std::size_t>(m_storedLeft, wantEnd - m_write);
        m_storedLeft -= wanted;
        // The block starts on a byte boundary, so what the bits hold are whole bytes.
        for (; wanted > 0 && m_bits.count > m_bits.madeUp; --wanted)
            *m_write++ = static_cast<std::uint8_t>(m_bits.take(8));
        while (wanted > 0) {
            if (m_bits.next == m_bits.end) {
                const std::size_t got = pull();
                if (got == 0) {
                    m_storedLeft += wanted;
                    return fail(InflateFault::InputEnds);
                }
                m_bits.next = m_inputBuffer.data();
                m_bits.end = m_bits.next + got;
            }
            const auto piece = std::min<std::size_t>(wanted, m_bits.end - m_bits.next);
            std::memcpy(m_write, m_bits.next, piece);
            m_write += piece;
            m_bits.next += piece;
            wanted -= piece;
        }
        if (m_storedLeft == 0)
            endBlock();
    }

    // The block's code lengths, themselves coded with a code whose lengths come first.
    void readDynamicCodes() {
        refill(m_bits);
        const int literalCodes = static_cast<int>(m_bits.take(5)) + kFirstLength;
        const int distanceCodes = static_cast<int>(m_bits.take(5)) + 1;
        const int codeLengthCodes = static_cast<int>(m_bits.take(4)) + 4;
        if (literalCodes > kDeclarableLiteralCodes)
            return fail(InflateFault::TooManyLengthCodes);

        std::array<std::uint8_t, kCodeLengthCodes> codeLengthLengths{};
        for (int i = 0; i < codeLengthCodes; ++i) {
            refill(m_bits);
            codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(m_bits.take(3));
        }
        if (const InflateFault fault = m_codeLengths.build(codeLengthLengths.data(),
                                                           kCodeLengthCodes, Alphabet::CodeLength);
            fault != InflateFault::None)
            return fail(fault);

        std::array<std::uint8_t, kDeclarableLiteralCodes + kDistanceCodes> lengths{};
        const int total = literalCodes + distanceCodes;
        for (int at = 0; at < total;) {
            if (m_bits.overran())
                return fail(InflateFault::InputEnds);
            refill(m_bits);
            const Entry entry = m_codeLengths.decode(m_bits.value);
            m_bits.drop(entry.bits);
            if (entry.kind != Kind::CodeLength)
                return fail(InflateFault::IncompleteCode);
            const int symbol = entry.base;
            if (symbol < kRepeatPrevious) {
                lengths[at++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t repeated = 0;
            int times = 0;
            if (symbol == kRepeatPrevious) {
                if (at == 0)
                    return fail(InflateFault::RepeatWithoutLength);
                repeated = lengths[at - 1];
                times = 3 + static_cast<int>(m_bits.take(2));
            } else if (symbol == kRepeatZeros) {
                times = 3 + static_cast<int>(m_bits.take(3));
            } else if (symbol == kRepeatManyZeros) {
                times = 11 + static_cast<int>(m_bits.take(7));
            }
            if (at + times > total)
                return fail(InflateFault::RepeatPastEnd);
            std::fill_n(lengths.begin() + at, times, repeated);
            at += times;
        }
        if (m_bits.overran())
            return fail(InflateFault::InputEnds);
        if (lengths[kEndOfBlock] == 0)
            return fail(InflateFault::NoEndOfBlockCode);
        if (const InflateFault fault =
                m_dynamicLiterals.build(lengths.data(), literalCodes, Alphabet::LiteralLength);
            fault != InflateFault::None)
            return fail(fault);
        if (const InflateFault fault = m_dynamicDistances.build(lengths.data() + literalCodes,
                                                                distanceCodes, Alphabet::Distance);
            fault != InflateFault::None)
            return fail(fault);
        m_literals = &m_dynamicLiterals;
        m_distances = &m_dynamicDistances;
        m_state = State::Codes;
    }

    // The hot loop: its state in locals, which the stores through `out` cannot alias.
    void decodeCodes(const std::uint8_t *wantEnd) {
        const HuffmanCode &literals = *m_literals;
        const HuffmanCode &distances = *m_distances;
        const std::uint8_t *const start = m_buffer.get();
        Bits bits = m_bits;
        std::uint8_t *out = m_write;
        InflateFault fault = InflateFault::None;
        while (out < wantEnd) {
            refill(bits);
            const Entry entry = literals.decode(bits.value);
            bits.drop(entry.bits);
            if (entry.kind == Kind::Literal) {
                if (bits.overran())
                    break;
                *out++ = static_cast<std::uint8_t>(entry.base);
                continue;
            }
            if (entry.kind == Kind::EndOfBlock) {
                if (!bits.overran())
                    endBlock();
                break;
            }
            if (entry.kind != Kind::Length) {
                fault = InflateFault::InvalidLengthCode;
                break;
            }
            const unsigned length = entry.base + bits.take(entry.extraBits);
            const Entry distanceEntry = distances.decode(bits.value);
            bits.drop(distanceEntry.bits);
            if (distanceEntry.kind != Kind::Distance) {
                fault = InflateFault::InvalidDistanceCode;
                break;
            }
            const unsigned distance = distanceEntry.base + bits.take(distanceEntry.extraBits);
            if (bits.overran())
                break;
            if (distance > static_cast<std::size_t>(out - start)) {
                fault = InflateFault::DistanceTooFar;
                break;
            }
            out = CopyMatch(out, distance, length);
        }
        m_bits = bits;
        m_write = out;
        if (m_bits.overran())
            return fail(InflateFault::InputEnds);
        if (fault != InflateFault::None)
            fail(fault);
    }

    void readTrailer() {
        m_bits.dropToByte();
        refill(m_bits);
        std::uint32_t adler = 0;
        for (int i = 0; i < 4; ++i)
            adler = adler << 8 | m_bits.take(8);
        if (m_bits.overran())
            return fail(InflateFault::InputEnds);
        sum();
        if (m_verified && adler != m_adler)
            return fail(InflateFault::ChecksumMismatch);
        m_state = State::Ended;
    }

    Input m_input;
    bool m_verified;
    bool m_inputEnded = false;
    std::array<std::uint8_t, kInputSize> m_inputBuffer; // left unset, as the tables are
    Bits m_bits;

    State m_state = State::Header;
    InflateFault m_fault = InflateFault::None;
    bool m_finalBlock = false;
    std::size_t m_storedLeft = 0;
    const HuffmanCode *m_literals = nullptr;
    const HuffmanCode *m_distances = nullptr;
    HuffmanCode m_dynamicLiterals;
    HuffmanCode m_dynamicDistances;
    HuffmanCode m_codeLengths;

    // The window, then the bytes made and not yet given: [m_read, m_write). Left unset, as the
    // tables are: a match reads only bytes made before it.
    std::unique_ptr<std::uint8_t[]> m_buffer{new std::uint8_t[kBufferSize]};
    std::uint8_t *m_write = m_buffer.get();
    std::uint8_t *m_read = m_buffer.get();
    std::uint8_t *m_summed = m_buffer.get(); // the checksum covers the bytes before this
    uLong m_adler = 1;
};

Inflater::Inflater(Input input, Checksum checksum)
    : m_stream(std::make_unique<Stream>(std::move(input), checksum)) {}

Inflater::~Inflater() = default;

std::size_t Inflater::read(std::uint8_t *to, std::size_t count) {
    return m_stream->produce(to, count);
}

std::size_t Inflater::skip(std::size_t count) {
    return m_stream->produce(nullptr, count);
}

InflateFault Inflater::fault() const {
    return m_stream->fault();
}

bool Inflater::ended() const {
    return m_stream->ended();
}

std::size_t Inflater::memory() {
    return sizeof(Stream) + kBufferSize;
}

} // namespace velabrin
