/*
 * Tests an inflater for zlib streams from two sides: streams that zlib itself writes, and streams
 * put together bit by bit to reach the edges of the format. For the first kind, generated data
 * goes through Deflate, comes back through an Inflater fed in pieces by PiecesOf, and is compared
 * with the original or with what zlib's own inflate gives. For the second, BitWriter and the block
 * helpers build a whole stream, InflateAll runs it, and the table's case states the expected bytes
 * and fault. Order matters in the hand-made streams: header, blocks, then the Adler-32 of the
 * inflated data. Reaching the last byte is not yet the end: the tests ask for one byte more before
 * they look for the end or a fault.
 */
#include "inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velabrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Streams that zlib writes, inflated in every way a caller may ask for them.

Bytes RandomBytes(std::size_t size, unsigned seed) {
    // The generator starts from the given seed, so the same size and seed give the same bytes in
    // each run and a failure can be repeated.
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t &byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Words from a small vocabulary, as text is: short matches at every distance.
Bytes Repetitive(std::size_t size) {
    const std::vector<std::string> words = {"pixel ", "row ", "column ", "display ", "bank ",
                                            "the ",   "of ",  "0x00, ",  "0xFF, ",   "\n"};
    std::mt19937 random(7);
    Bytes bytes;
    while (bytes.size() < size) {
        const std::string &word = words[random() % words.size()];
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    // The last word may run past the size asked for, so the surplus is cut off here.
    bytes.resize(size);
    return bytes;
}

// Noise, runs, short repeating patterns (copied by doubling) and copies of what came up to the
// whole window back.
Bytes Mixed(std::size_t size) {
    std::mt19937 random(11);
    Bytes bytes;
    while (bytes.size() < size) {
        switch (random() % 4) {
        case 0: {
            const Bytes noise = RandomBytes(1 + random() % 3000, random());
            bytes.insert(bytes.end(), noise.begin(), noise.end());
            break;
        }
        case 1:
            bytes.insert(bytes.end(), 1 + random() % 2000, static_cast<std::uint8_t>(random()));
            break;
        case 2: {
            // The period is 2 to 7 bytes, so a match over this stretch can have a distance shorter
            // than its length and must read bytes it has just written.
            const std::size_t period = 2 + random() % 6;
            const Bytes pattern = RandomBytes(period, random());
            for (std::size_t i = 0, n = 10 + random() % 700; i < n; ++i)
                bytes.push_back(pattern[i % period]);
            break;
        }
        default: {
            // A copy drawn too early adds nothing; the loop draws again until there are 100 bytes
            // to copy from.
            if (bytes.size() < 100)
                break;
            // At most 32768 back, the largest distance a deflate match can have, and never before
            // the first byte.
            const std::size_t back = 1 + random() % std::min<std::size_t>(bytes.size(), 32768);
            const std::size_t count = 3 + random() % 600;
            // The size grows with each push, so the source moves along with the end. With back = 2
            // and count = 5 after "xy" this appends "xyxyx", as an overlapping match would.
            for (std::size_t i = 0; i < count; ++i)
                bytes.push_back(bytes[bytes.size() - back]);
        }
        }
    }
    bytes.resize(size);
    return bytes;
}

// Byte values as frequent as Fibonacci numbers, shuffled: zlib must cap the rarest values' codes
// at 15 bits, far past the inflater's one-step table.
Bytes Skewed() {
    Bytes bytes;
    std::uint32_t a = 1, b = 1;
    // The counts run 1, 2, 3, 5, 8 and so on, 196416 bytes over the 24 values. Each count is near
    // the sum of all the smaller ones, which makes a Huffman tree as deep as it can get.
    for (std::uint8_t value = 0; value < 24; ++value) {
        bytes.insert(bytes.end(), a, value);
        // The sum is worked out before the exchange stores it, so a becomes a + b and b takes the
        // old a: (1, 1), (2, 1), (3, 2), (5, 3).
        b = std::exchange(a, a + b);
    }
    std::shuffle(bytes.begin(), bytes.end(), std::mt19937(3));
    return bytes;
}

// Holds a plain function pointer, so copying a case into a test parameter is cheap and the data,
// up to a million bytes, is made only when its test runs. The name becomes part of the test's name
// and so must be made of letters, digits and underscores.
struct DataCase {
    const char *name;
    Bytes (*make)();
};

// Each entry meets each entry of kSettings, 7 by 8 or 56 tests, so one more entry here adds eight.
const DataCase kData[] = {
    {"random", [] { return RandomBytes(100000, 1); }},
    {"repetitive", [] { return Repetitive(300000); }},
    {"mixed_past_the_window", [] { return Mixed(400000); }},
    {"zeros", [] { return Bytes(1000000, 0); }},
    {"skewed", Skewed},
    {"one_byte", [] { return Bytes{42}; }},
    {"empty", [] { return Bytes{}; }},
};

// Level and strategy go to deflateInit2 as they are; between them they steer which block types and
// matches zlib writes.
struct Setting {
    const char *name;
    int level;
    int strategy;
};

// CutStreamGivesAllThatZlibGives picks entries 0, 2 and 7 by index, to have stored blocks, zlib's
// default choice and fixed codes. Reordering the table changes what that test covers.
const Setting kSettings[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY},  {"fastest", 1, Z_DEFAULT_STRATEGY},
    {"default", 6, Z_DEFAULT_STRATEGY}, {"best", 9, Z_DEFAULT_STRATEGY},
    {"filtered", 6, Z_FILTERED},        {"huffman_only", 6, Z_HUFFMAN_ONLY},
    {"run_lengths", 6, Z_RLE},          {"fixed_codes", 6, Z_FIXED},
};

// Compresses in a single call with Z_FINISH, which returns Z_STREAM_END only if the whole stream
// fits into the output; that is why the buffer is sized by the bound first. Window bits of 15 mean
// a 32 KiB window and a zlib header and checksum around the deflate data.
Bytes Deflate(const Bytes &data, int level, int strategy) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, 15, 9, strategy);
    // zlib 1.2.13's bound falls a byte short for a small stored stream at memory level 9.
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64);
    // zlib declares its input pointer without const unless built to do otherwise; deflate does not
    // write through it.
    stream.next_in = const_cast<Bytef *>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Hands out the stream in pieces of at most `piece` bytes, as the picture's chunks do.
Inflater::Input PiecesOf(const Bytes &stream, std::size_t piece) {
    // The stream is captured by reference and must outlive the Inflater that reads from it, so
    // callers keep it in a named variable or a parameter. The position lives in the closure, so
    // each call of PiecesOf starts at the first byte. Once the stream is used up the count is 0,
    // and stays 0, which is how the inflater learns that no input is left.
    return [&stream, piece, at = std::size_t{0}](std::uint8_t *to, std::size_t room) mutable {
        const std::size_t count = std::min({piece, room, stream.size() - at});
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), count, to);
        at += count;
        return count;
    };
}

// How a caller asks for the output: pieces read or passed over in turn, the cycle repeated.
struct Asking {
    const char *name;
    std::size_t inputPiece;
    std::vector<std::size_t> reads;
    std::vector<std::size_t> skips; // after each read; none when empty
};

// A piece of 1 << 30 is larger than any stream here, so the input comes in one go. The reads of
// 33000 and 65537 bytes are each longer than the 32 KiB window, and one-byte inputs split every
// field of more than eight bits between calls.
const Asking kAskings[] = {
    {"all_at_once", 1 << 30, {1u << 30}, {}},
    {"odd_pieces", 4093, {1, 7, 300, 4093, 65537, 2, 258, 33000}, {}},
    {"a_row_start_then_the_rest_passed_over", 8192, {85}, {19916}},
    {"byte_by_byte_from_one_byte_inputs", 1, {1}, {3}},
};

class InflaterRoundTripTest : public ::testing::TestWithParam<std::tuple<DataCase, Setting>> {};

TEST_P(InflaterRoundTripTest, GivesWhatZlibWasGiven) {
    const Bytes data = std::get<0>(GetParam()).make();
    const Setting &setting = std::get<1>(GetParam());
    const Bytes stream = Deflate(data, setting.level, setting.strategy);
    for (const Asking &asking : kAskings) {
        SCOPED_TRACE(asking.name);
        Inflater inflater(PiecesOf(stream, asking.inputPiece));
        std::size_t at = 0;
        Bytes piece;
        // The turn picks both the read and the skip, each modulo its own list. Sizes are clipped
        // to what is left, so the loop never asks past the data; for empty data it does not run at
        // all.
        for (std::size_t turn = 0; at < data.size(); ++turn) {
            const std::size_t wanted =
                std::min(asking.reads[turn % asking.reads.size()], data.size() - at);
            piece.resize(wanted);
            ASSERT_EQ(inflater.read(piece.data(), wanted), wanted) << "at " << at;
            ASSERT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + at)) << "at " << at;
            at += wanted;
            // Skipped bytes are not compared themselves, but later matches may copy from them, so
            // a skip that left the window wrong would show up in a later read. At the very end
            // this is a skip of 0, which must return 0 and not count as asking past the data.
            if (!asking.skips.empty()) {
                const std::size_t passed =
                    std::min(asking.skips[turn % asking.skips.size()], data.size() - at);
                ASSERT_EQ(inflater.skip(passed), passed) << "at " << at;
                at += passed;
            }
        }
        // The end is found only when a byte beyond the data is asked for. Until then ended() is
        // false, even for the empty stream; the one-byte read below must give nothing, reach the
        // end and leave no fault.
        EXPECT_FALSE(inflater.ended()) << "nothing asked past the last byte";
        std::uint8_t past = 0;
        EXPECT_EQ(inflater.read(&past, 1), 0u);
        EXPECT_TRUE(inflater.ended());
        EXPECT_EQ(inflater.fault(), InflateFault::None);
    }
}

// The two names are joined into one such as "zeros_stored"; the test framework requires each name
// in a suite to be unique.
INSTANTIATE_TEST_SUITE_P(Streams, InflaterRoundTripTest,
                         ::testing::Combine(::testing::ValuesIn(kData),
                                            ::testing::ValuesIn(kSettings)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A stream cut anywhere gives every byte before the cut, as zlib does, and then says why it
// stopped: a picture cut short shows every row that is there.
TEST(InflaterTest, CutStreamGivesAllThatZlibGives) {
    const Bytes data = Mixed(6000);
    for (const Setting &setting : {kSettings[0], kSettings[2], kSettings[7]}) {
        const Bytes stream = Deflate(data, setting.level, setting.strategy);
        // Every length short of the full one is tried, including 0 and the cuts inside the four
        // checksum bytes, where all the data is there but the end is not.
        for (std::size_t cut = 0; cut < stream.size(); ++cut) {
            SCOPED_TRACE(std::string(setting.name) + " cut at " + std::to_string(cut));
            z_stream z{};
            inflateInit(&z);
            Bytes expected(data.size());
            z.next_in = const_cast<Bytef *>(stream.data());
            z.avail_in = static_cast<uInt>(cut);
            z.next_out = expected.data();
            z.avail_out = static_cast<uInt>(expected.size());
            // zlib is the reference here: with Z_SYNC_FLUSH it writes out as much as the input
            // allows, and total_out says how much that was. Its return code is not looked at, as a
            // cut stream cannot reach the end.
            inflate(&z, Z_SYNC_FLUSH);
            expected.resize(z.total_out);
            inflateEnd(&z);

            // A named copy, because PiecesOf keeps a reference to it for as long as the inflater
            // reads.
            const Bytes cutStream(stream.begin(),
                                  stream.begin() + static_cast<std::ptrdiff_t>(cut));
            Inflater inflater(PiecesOf(cutStream, 1000));
            // One byte more than the data, so that the read has to go past the last byte. With the
            // exact size, a cut inside the checksum could go unnoticed.
            Bytes out(data.size() + 1);
            out.resize(inflater.read(out.data(), out.size()));
            EXPECT_EQ(out, expected);
            EXPECT_EQ(inflater.fault(), InflateFault::InputEnds);
        }
    }
}

TEST(InflaterTest, ChecksumIsOnlyCheckedWhereAsked) {
    const Bytes data = Repetitive(5000);
    Bytes stream = Deflate(data, 6, Z_DEFAULT_STRATEGY);
    // The checksum is the last four bytes, highest first, so this flips its lowest bit and leaves
    // the compressed data as it was.
    stream.back() ^= 1;
    for (const auto checksum : {Inflater::Checksum::Verified, Inflater::Checksum::Ignored}) {
        Inflater inflater(PiecesOf(stream, 100), checksum);
        Bytes out(data.size() + 1);
        // The data comes out in full either way; a wrong checksum shows only afterwards, in the
        // fault and in ended() staying false. The extra byte of room makes the read go on to the
        // checksum.
        EXPECT_EQ(inflater.read(out.data(), out.size()), data.size());
        const bool verified = checksum == Inflater::Checksum::Verified;
        EXPECT_EQ(inflater.fault(), verified ? InflateFault::ChecksumMismatch : InflateFault::None);
        EXPECT_EQ(inflater.ended(), !verified);
    }
}

// ---------------------------------------------------------------------------------------------
// Streams written bit by bit, valid where zlib never goes and broken in each way.

class BitWriter {
public:
    // `count` bits of `value`, lowest first, as the stream's fields are packed.
    BitWriter &bits(unsigned value, int count) {
        // bits(1, 2) writes 1 then 0, while code(1, 2) writes 0 then 1. Huffman codes go in from
        // their highest bit because a decoder walks them from the root; mixing up the two methods
        // gives a different stream.
        for (int i = 0; i < count; ++i)
            put((value >> i) & 1);
        return *this;
    }
    // A Huffman code, its first bit first.
    BitWriter &code(unsigned value, int length) {
        for (int i = length - 1; i >= 0; --i)
            put((value >> i) & 1);
        return *this;
    }
    BitWriter &align() {
        // Enough to start a new byte with the next bit. The bits left over in the current byte are
        // already zero, and a writer that is on a byte boundary gains no padding byte.
        m_used = 0;
        return *this;
    }
    BitWriter &bytes(const Bytes &bytes) {
        align();
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The fixed code's literals and lengths, and its distances, as RFC 1951 lists them.
    BitWriter &fixed(unsigned symbol) {
        // Four ranges of the fixed code, each counting up from its first code: 'a' is 97 and
        // becomes 0x30 + 97 = 0x91 in 8 bits, 256 becomes 0 in 7 bits, 285 becomes 0xC5 in 8.
        // Symbols 286 and 287 have codes too but no meaning, and the broken streams use them.
        if (symbol < 144)
            return code(0x30 + symbol, 8);
        if (symbol < 256)
            return code(0x190 + symbol - 144, 9);
        if (symbol < 280)
            return code(symbol - 256, 7);
        return code(0xC0 + symbol - 280, 8);
    }
    // Fixed distance codes are the plain number in five bits, so 30 and 31 can be written although
    // no distance belongs to them. The parameter hides the method of the same name, hence the
    // explicit this.
    BitWriter &fixedDistance(unsigned code) { return this->code(code, 5); }

    Bytes take() const { return m_bytes; }

private:
    void put(unsigned bit) {
        // A byte is added only when a bit needs it, so a stream ends without a spare byte. New
        // bytes start at zero, which lets the bit be set with an or.
        if (m_used == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= static_cast<std::uint8_t>(bit << m_used);
        m_used = (m_used + 1) % 8;
    }

    Bytes m_bytes;
    // Bits taken in the last byte, 0 to 7; 0 means that the next bit opens a new byte.
    int m_used = 0;
};

// A zlib header asking for deflate with a 32 KiB window.
BitWriter Zlib() {
    BitWriter writer;
    // The two bytes read as one number must be a multiple of 31: 0x7801 is 30721, or 31 * 991.
    writer.bytes({0x78, 0x01});
    return writer;
}

BitWriter &FixedBlock(BitWriter &writer, bool last = true) {
    // One bit says whether this is the last block, two bits give the type, here 1. The block's
    // symbols and the end symbol 256 are left to the caller.
    return writer.bits(last ? 1 : 0, 1).bits(1, 2);
}

// The length goes into 16 bits, so the data may be at most 65535 bytes. It is followed by its
// complement: 5 bytes give 0x0005 and 0xFFFA. The writer is on a byte boundary afterwards.
BitWriter &Stored(BitWriter &writer, const Bytes &data, bool last) {
    writer.bits(last ? 1 : 0, 1).bits(0, 2).align();
    const auto length = static_cast<unsigned>(data.size());
    writer.bits(length, 16).bits(~length & 0xFFFF, 16);
    return writer.bytes(data);
}

// Takes the inflated data, not the stream's bytes. The sum starts at 1, so empty data gives 0, 0,
// 0, 1. Writing through bytes() first skips to a byte boundary, where the checksum has to begin
// after the last block's bits.
BitWriter &Adler(BitWriter &writer, const Bytes &data) {
    const auto adler = static_cast<std::uint32_t>(adler32(1, data.data(), data.size()));
    return writer.bytes({static_cast<std::uint8_t>(adler >> 24),
                         static_cast<std::uint8_t>(adler >> 16),
                         static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)});
}

// A dynamic block's header. Its code-length code gives symbols 0 to 12 four bits and 13 to 18
// five, a complete code: symbol s is s in four bits up to 12, 26 + (s - 13) in five after.
// `lengths` are written one symbol each, except that a run of zeros goes as symbol 18.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

BitWriter &CodeLengthSymbol(BitWriter &writer, unsigned symbol) {
    // Thirteen codes of four bits fill 26/32 of the code space and six of five bits the other
    // 6/32. Five-bit codes start at 26 because 13, the first unused four-bit code, doubles to 26.
    return symbol <= 12 ? writer.code(symbol, 4) : writer.code(26 + symbol - 13, 5);
}

BitWriter &DynamicBlock(BitWriter &writer, int literalCodes, int distanceCodes,
                        const std::vector<std::uint8_t> &lengths, bool last = true) {
    writer.bits(last ? 1 : 0, 1).bits(2, 2);
    // The counts are stored less their smallest values, 257, 1 and 4, so a declared 287 is written
    // as 30. All 19 code-length lengths are sent, in the order the format fixes.
    writer.bits(static_cast<unsigned>(literalCodes - 257), 5)
        .bits(static_cast<unsigned>(distanceCodes - 1), 5)
        .bits(19 - 4, 4);
    for (int symbol : kCodeLengthOrder)
        writer.bits(symbol <= 12 ? 4 : 5, 3);
    // Literal and distance lengths form one sequence, so a run of zeros may cross from one into
    // the other. Symbol 18 covers 11 to 138 zeros: a run of 158 goes as 138 and then 20, while one
    // of 140 goes as 138 and two single zeros. A length that is not zero has a run of 0 and is
    // written by itself.
    for (std::size_t at = 0; at < lengths.size();) {
        std::size_t run = 0;
        while (at + run < lengths.size() && lengths[at + run] == 0 && run < 138)
            ++run;
        if (run >= 11) {
            CodeLengthSymbol(writer, 18).bits(static_cast<unsigned>(run - 11), 7);
            at += run;
        } else {
            CodeLengthSymbol(writer, lengths[at++]);
        }
    }
    return writer;
}

// Code lengths for a block's literal/length and distance codes, zero but where given.
std::vector<std::uint8_t> Lengths(int literalCodes, int distanceCodes,
                                  std::vector<std::pair<int, std::uint8_t>> literals,
                                  std::vector<std::pair<int, std::uint8_t>> distances) {
    std::vector<std::uint8_t> lengths(static_cast<std::size_t>(literalCodes + distanceCodes));
    for (const auto &[symbol, length] : literals)
        lengths[static_cast<std::size_t>(symbol)] = length;
    // Distance lengths follow right after the literal ones, so distance code 1 among 258 literal
    // codes lands at index 259.
    for (const auto &[symbol, length] : distances)
        lengths[static_cast<std::size_t>(literalCodes + symbol)] = length;
    return lengths;
}

struct Inflated {
    Bytes output;
    InflateFault fault = InflateFault::None;
    bool ended = false;
};

// Feeds three bytes at a time, so fields and codes fall across input calls. The 100000 bytes of
// room exceed every output in the tables, so the single read runs on to the end or to a fault. The
// checksum argument is left at its default, which the case "checksum_wrong" expects to verify.
Inflated InflateAll(const Bytes &stream) {
    Inflater inflater(PiecesOf(stream, 3));
    Inflated inflated;
    inflated.output.resize(100000);
    inflated.output.resize(inflater.read(inflated.output.data(), inflated.output.size()));
    inflated.fault = inflater.fault();
    inflated.ended = inflater.ended();
    return inflated;
}

// Takes a std::function, unlike DataCase, and builds its stream when the test runs. The output is
// written out in the table apart from the stream, so it also checks the checksum data that the
// builder used.
struct SoundCase {
    const char *name;
    std::function<Bytes()> make;
    Bytes output;
};

class InflaterSoundTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(InflaterSoundTest, GivesItsOutput) {
    const Inflated inflated = InflateAll(GetParam().make());
    EXPECT_EQ(inflated.fault, InflateFault::None);
    EXPECT_TRUE(inflated.ended);
    EXPECT_EQ(inflated.output, GetParam().output);
}

const Bytes kAbab = {'a', 'b', 'a', 'b', 'a'};

// 'a', 'b', then a match of 3 from 2 back, coded with one distance code of one bit: the lone code
// RFC 1951 allows.
Bytes LoneDistanceCode() {
    BitWriter writer = Zlib();
    DynamicBlock(writer, 258, 2,
                 Lengths(258, 2, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}}, {{1, 1}}));
    // Literals and lengths: 'a' 00, 'b' 01, end 10, length 3 11. Distance code 1 (2 back) is 0.
    writer.code(0, 2).code(1, 2).code(3, 2).code(0, 1).code(2, 2);
    // The match is longer than its distance: its third byte is the 'a' that its first byte wrote.
    // The checksum is taken over the expected output.
    return Adler(writer, kAbab).take();
}

// Codes of every length from 1 to 15: literals 'a' + n - 1 of length n and the end of the block
// of 15, so that most are found bit by bit. Each code of length n < 15 is n - 1 ones and a zero.
Bytes LongCodes() {
    std::vector<std::pair<int, std::uint8_t>> literals;
    // Lengths 1 to 15 leave exactly one 15-bit code free, and the end symbol takes it, so the code
    // is complete: 1/2 + 1/4 + ... + 1/32768 + 1/32768 = 1.
    for (int length = 1; length <= 15; ++length)
        literals.push_back({'a' + length - 1, static_cast<std::uint8_t>(length)});
    literals.push_back({256, 15});
    BitWriter writer = Zlib();
    DynamicBlock(writer, 257, 1, Lengths(257, 1, literals, {}));
    Bytes data;
    for (int length = 15; length >= 1; --length) {
        // For length 3 this is (4 - 1) << 1 = 6, binary 110. The two codes of 15 bits go in symbol
        // order, so 'o' has 0x7FFE and the end symbol 0x7FFF.
        const unsigned code = length < 15 ? ((1u << (length - 1)) - 1) << 1 : 0x7FFE;
        writer.code(code, length);
        data.push_back(static_cast<std::uint8_t>('a' + length - 1));
    }
    writer.code(0x7FFF, 15);
    return Adler(writer, data).take();
}

// `size` bytes stored, then a match of 3 from 32768 back: the whole window, which reaches the first
// byte when there are 32768 before it.
Bytes WindowBackAfter(std::size_t size) {
    // The size must be at least 1, for the marker in the first byte, and at most 65535, as it goes
    // into one stored block. The marker shows whether the match starts at exactly the right byte.
    Bytes data(size, 'x');
    data[0] = 'F';
    BitWriter writer = Zlib();
    Stored(writer, data, false);
    // Length 3 is code 257; distance 32768 is code 29, base 24577, and 13 extra bits.
    FixedBlock(writer).fixed(257).fixedDistance(29).bits(32768 - 24577, 13).fixed(256);
    // With fewer than 32768 bytes the match is a fault and adds nothing, so nothing is appended.
    // Otherwise the source moves on with each byte: data[0], data[1], data[2] for a size of 32768.
    for (int i = 0; i < 3 && size >= 32768; ++i)
        data.push_back(data[data.size() - 32768]);
    return Adler(writer, data).take();
}

INSTANTIATE_TEST_SUITE_P(
    Edges, InflaterSoundTest,
    ::testing::Values(
        SoundCase{"lone_distance_code", LoneDistanceCode, kAbab},
        SoundCase{"no_distance_codes_for_literals_only",
                  [] {
                      BitWriter writer = Zlib();
                      // One distance length is declared, as the format requires at least one, and
                      // it is zero: the block has no distance codes, which is sound as long as no
                      // match is used.
                      DynamicBlock(writer, 257, 1, Lengths(257, 1, {{'a', 1}, {256, 1}}, {}));
                      writer.code(0, 1).code(0, 1).code(1, 1);
                      return Adler(writer, {'a', 'a'}).take();
                  },
                  {'a', 'a'}},
        SoundCase{"lone_literal_code_ending_the_block",
                  [] {
                      BitWriter writer = Zlib();
                      // Only the end symbol has a code, a single bit, so half of the code space is
                      // unused. A lone one-bit code is accepted all the same.
                      DynamicBlock(writer, 257, 1, Lengths(257, 1, {{256, 1}}, {}));
                      writer.code(0, 1);
                      return Adler(writer, {}).take();
                  },
                  {}},
        SoundCase{"thirty_two_distance_codes_declared",
                  [] {
                      BitWriter writer = Zlib();
                      // Distance codes 30 and 31 may be given lengths; they become a fault only
                      // when a match uses one.
                      DynamicBlock(writer, 257, 32,
                                   Lengths(257, 32, {{'a', 1}, {256, 1}}, {{30, 1}, {31, 1}}));
                      writer.code(0, 1).code(1, 1);
                      return Adler(writer, {'a'}).take();
                  },
                  {'a'}},
        SoundCase{"codes_up_to_fifteen_bits",
                  LongCodes,
                  {'o', 'n', 'm', 'l', 'k', 'j', 'i', 'h', 'g', 'f', 'e', 'd', 'c', 'b', 'a'}},
        SoundCase{"empty_stored_blocks_between",
                  [] {
                      BitWriter writer = Zlib();
                      // A block of length 0 gives nothing, but only the flag for the last block
                      // ends the stream, so the data after it must still come out.
                      Stored(writer, {}, false);
                      Stored(writer, kAbab, false);
                      Stored(writer, {}, true);
                      return Adler(writer, kAbab).take();
                  },
                  kAbab},
        SoundCase{"match_of_258_at_distance_1",
                  [] {
                      BitWriter writer = Zlib();
                      // Symbol 285 is length 258 with no extra bits, and distance code 0 is 1
                      // back. The literal and the match make 1 + 258 = 259 bytes.
                      FixedBlock(writer).fixed('z').fixed(285).fixedDistance(0).fixed(256);
                      return Adler(writer, Bytes(259, 'z')).take();
                  },
                  Bytes(259, 'z')}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InflaterTest, MatchMayReachTheWholeWindowBack) {
    // The first byte, then two of the 'x' after it.
    Bytes expected(32768 + 3, 'x');
    expected[0] = 'F';
    expected[32768] = 'F';
    const Inflated inflated = InflateAll(WindowBackAfter(32768));
    EXPECT_EQ(inflated.fault, InflateFault::None);
    EXPECT_EQ(inflated.output, expected);
}

// The output holds what must still be delivered before the fault. It is empty unless given, so a
// case without it also checks that nothing came out.
struct BrokenCase {
    const char *name;
    std::function<Bytes()> make;
    InflateFault fault;
    Bytes output = {}; // given before the fault
};

class InflaterBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(InflaterBrokenTest, StopsWithItsFault) {
    const Inflated inflated = InflateAll(GetParam().make());
    EXPECT_EQ(inflated.fault, GetParam().fault);
    // A fault and the end exclude each other: ended() is true only for a stream that finished
    // well.
    EXPECT_FALSE(inflated.ended);
    EXPECT_EQ(inflated.output, GetParam().output);
}

Bytes WithHeader(std::uint8_t method, std::uint8_t flags) {
    // The check bits make method * 256 + flags a multiple of 31.
    flags = static_cast<std::uint8_t>(flags & 0xE0);
    // Fills the low five bits so that only the tested field is at fault. 0x78 and 0 give 30720,
    // which leaves 30, so 1 is added; 0x78 and 0x20 give 30752, already a multiple, and the outer
    // remainder turns 31 into 0.
    flags = static_cast<std::uint8_t>(flags + (31 - (method * 256 + flags) % 31) % 31);
    BitWriter writer;
    writer.bytes({method, flags});
    Stored(writer, kAbab, true);
    return Adler(writer, kAbab).take();
}

Bytes Cut(Bytes bytes, std::size_t size) {
    // The size has to be no larger than the stream, or resize would add zeros instead of cutting.
    bytes.resize(size);
    return bytes;
}

// A stored block, then a fixed one: 'q', a match of 3 at distance 1, the end, the checksum.
Bytes TwoBlocks() {
    // The cut cases depend on this layout: bytes 0 and 1 header, 2 block type, 3 and 4 length, 5
    // and 6 complement, 7 to 11 data, 12 to 15 the fixed block's 30 bits, 16 to 19 checksum. A cut
    // at 10 leaves three data bytes; one at 14 leaves 16 bits of the second block, 11 for its
    // header and 'q' and 5 of the 7 of the length code.
    BitWriter writer = Zlib();
    Stored(writer, kAbab, false);
    FixedBlock(writer).fixed('q').fixed(257).fixedDistance(0).fixed(256);
    return Adler(writer, {'a', 'b', 'a', 'b', 'a', 'q', 'q', 'q', 'q'}).take();
}

// 'a' 00, 'b' 01, the end 10 and length 3 11.
const std::vector<std::pair<int, std::uint8_t>> kFourLiterals = {
    {'a', 2}, {'b', 2}, {256, 2}, {257, 2}};

// A dynamic block with these code lengths, then 'a' and the block's end as kFourLiterals codes
// them; most faults stop before.
Bytes Dynamic(int literalCodes, int distanceCodes, std::vector<std::uint8_t> lengths) {
    BitWriter writer = Zlib();
    DynamicBlock(writer, literalCodes, distanceCodes, lengths);
    // No checksum follows, so a stream built here cannot end well even if its code lengths are
    // accepted.
    return writer.code(0, 2).code(2, 2).take();
}

// A dynamic block of 257 literal/length and one distance code lengths, given as these symbols of
// DynamicBlock's code-length code.
Bytes DynamicWithCodeLengths(const std::vector<int> &symbols) {
    BitWriter writer = Zlib();
    writer.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(19 - 4, 4);
    for (int symbol : kCodeLengthOrder)
        writer.bits(symbol <= 12 ? 4 : 5, 3);
    for (int symbol : symbols)
        CodeLengthSymbol(writer, static_cast<unsigned>(symbol));
    // The zeros serve as extra bits and padding, so that the input does not run out before the
    // symbol's own fault is seen.
    return writer.bits(0, 7).take();
}

// Where a fault lies near the end of a hand-made stream, zero bits are written after it. Without
// them the inflater could run short while looking ahead and report InputEnds instead. Cases that
// expect InputEnds cut a sound stream.
INSTANTIATE_TEST_SUITE_P(
    Faults, InflaterBrokenTest,
    ::testing::Values(
        BrokenCase{"method_not_deflate", [] { return WithHeader(0x77, 0); },
                   InflateFault::BadHeader},
        BrokenCase{"window_of_64_kib", [] { return WithHeader(0x88, 0); }, InflateFault::BadHeader},
        BrokenCase{"check_bits_wrong",
                   [] {
                       Bytes bytes = WithHeader(0x78, 0);
                       // The sound header is 30721, a multiple of 31; with the lowest bit flipped
                       // it is 30720, which is not.
                       bytes[1] ^= 1;
                       return bytes;
                   },
                   InflateFault::BadHeader},
        BrokenCase{"preset_dictionary", [] { return WithHeader(0x78, 0x20); },
                   InflateFault::PresetDictionary},
        BrokenCase{"reserved_block_type",
                   [] { return Zlib().bits(1, 1).bits(3, 2).bits(0, 13).take(); },
                   InflateFault::ReservedBlockType},
        BrokenCase{
            "stored_length_without_its_complement",
            [] { return Zlib().bits(1, 1).bits(0, 2).align().bits(5, 16).bits(5, 16).take(); },
            InflateFault::StoredLengthMismatch},
        BrokenCase{"287_literal_codes",
                   [] {
                       return Dynamic(287, 1, Lengths(287, 1, kFourLiterals, {{0, 1}}));
                   },
                   InflateFault::TooManyLengthCodes},
        BrokenCase{"code_length_code_oversubscribed",
                   [] {
                       BitWriter writer = Zlib();
                       // The last field is 0, so only four code-length lengths follow, for symbols
                       // 16, 17, 18 and 0. Three one-bit codes would need 3/2 of the code space.
                       writer.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4);
                       // Symbols 16, 17 and 18 all of one bit.
                       return writer.bits(1, 3).bits(1, 3).bits(1, 3).bits(0, 3).bits(0, 8).take();
                   },
                   InflateFault::OversubscribedCode},
        BrokenCase{"code_length_code_alone",
                   [] {
                       BitWriter writer = Zlib();
                       writer.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4);
                       // Symbol 18 alone has a code, of one bit. Literal and distance codes may be
                       // a lone one-bit code, but the code-length code may not.
                       return writer.bits(0, 3).bits(0, 3).bits(1, 3).bits(0, 3).bits(0, 8).take();
                   },
                   InflateFault::IncompleteCode},
        BrokenCase{
            "literal_code_oversubscribed",
            [] {
                return Dynamic(258, 1, Lengths(258, 1, {{'a', 1}, {'b', 1}, {256, 1}}, {{0, 1}}));
            },
            InflateFault::OversubscribedCode},
        BrokenCase{"literal_code_incomplete",
                   [] {
                       // Two codes of two bits fill half of the code space, and they are not the
                       // lone one-bit code that is let through.
                       return Dynamic(257, 1, Lengths(257, 1, {{'a', 2}, {256, 2}}, {{0, 1}}));
                   },
                   InflateFault::IncompleteCode},
        BrokenCase{"distance_code_incomplete",
                   [] {
                       // The literal code is complete, so the fault can come only from the
                       // distances: two codes of two bits, again half of the space.
                       return Dynamic(258, 2, Lengths(258, 2, kFourLiterals, {{0, 2}, {1, 2}}));
                   },
                   InflateFault::IncompleteCode},
        BrokenCase{
            "distance_code_oversubscribed",
            [] {
                return Dynamic(258, 3, Lengths(258, 3, kFourLiterals, {{0, 1}, {1, 1}, {2, 1}}));
            },
            InflateFault::OversubscribedCode},
        BrokenCase{"repeat_with_no_length_before", [] { return DynamicWithCodeLengths({16}); },
                   InflateFault::RepeatWithoutLength},
        BrokenCase{"repeat_past_the_declared_lengths",
                   [] {
                       // 258 lengths declared, two runs of 138 zeros given.
                       BitWriter writer = Zlib();
                       writer.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(19 - 4, 4);
                       for (int symbol : kCodeLengthOrder)
                           writer.bits(symbol <= 12 ? 4 : 5, 3);
                       // The extra bits count from 11, so 127 stands for 138 zeros. The first run
                       // fits into the 258 lengths; the second would bring them to 276.
                       CodeLengthSymbol(writer, 18).bits(127, 7);
                       CodeLengthSymbol(writer, 18).bits(127, 7);
                       return writer.bits(0, 8).take();
                   },
                   InflateFault::RepeatPastEnd},
        BrokenCase{"no_end_of_block_code",
                   [] {
                       // The code is complete with 'a' and 'b', but symbol 256 has no length, so
                       // such a block could never end.
                       return Dynamic(257, 1, Lengths(257, 1, {{'a', 1}, {'b', 1}}, {{0, 1}}));
                   },
                   InflateFault::NoEndOfBlockCode},
        BrokenCase{"literal_length_286",
                   [] {
                       BitWriter writer = Zlib();
                       return FixedBlock(writer).fixed('a').fixed(286).bits(0, 16).take();
                   },
                   InflateFault::InvalidLengthCode, Bytes{'a'}},
        BrokenCase{"literal_length_287",
                   [] {
                       BitWriter writer = Zlib();
                       return FixedBlock(writer).fixed(287).bits(0, 16).take();
                   },
                   InflateFault::InvalidLengthCode},
        BrokenCase{"unused_literal_code",
                   [] {
                       // Only the end of the block has a code, 0; a 1 follows.
                       BitWriter writer = Zlib();
                       // The lone code is accepted when the block starts; the fault comes only
                       // when the unassigned bit pattern is met in the data.
                       DynamicBlock(writer, 257, 1, Lengths(257, 1, {{256, 1}}, {}));
                       return writer.code(1, 1).bits(0, 16).take();
                   },
                   InflateFault::InvalidLengthCode},
        BrokenCase{"distance_30",
                   [] {
                       BitWriter writer = Zlib();
                       FixedBlock(writer).fixed('a').fixed(257).fixedDistance(30);
                       return writer.bits(0, 16).take();
                   },
                   InflateFault::InvalidDistanceCode, Bytes{'a'}},
        BrokenCase{"distance_31",
                   [] {
                       BitWriter writer = Zlib();
                       FixedBlock(writer).fixed('a').fixed(257).fixedDistance(31);
                       return writer.bits(0, 16).take();
                   },
                   InflateFault::InvalidDistanceCode, Bytes{'a'}},
        BrokenCase{"match_in_a_block_without_distance_codes",
                   [] {
                       BitWriter writer = Zlib();
                       // The header is sound without distance codes, and 'a' comes out. The fault
                       // waits until the length 3 match needs a distance.
                       DynamicBlock(writer, 258, 1, Lengths(258, 1, kFourLiterals, {}));
                       return writer.code(0, 2).code(3, 2).code(0, 1).bits(0, 16).take();
                   },
                   InflateFault::InvalidDistanceCode, Bytes{'a'}},
        BrokenCase{"distance_before_the_first_byte",
                   [] {
                       BitWriter writer = Zlib();
                       // Distance code 1 is 2 back, with only one byte written so far. The next
                       // case does the same with 1 back and no bytes at all.
                       FixedBlock(writer).fixed('a').fixed(257).fixedDistance(1);
                       return writer.bits(0, 16).take();
                   },
                   InflateFault::DistanceTooFar, Bytes{'a'}},
        BrokenCase{"distance_from_nothing",
                   [] {
                       BitWriter writer = Zlib();
                       FixedBlock(writer).fixed(257).fixedDistance(0);
                       return writer.bits(0, 16).take();
                   },
                   InflateFault::DistanceTooFar},
        BrokenCase{"distance_a_byte_past_the_output", [] { return WindowBackAfter(32767); },
                   InflateFault::DistanceTooFar,
                   [] {
                       // All 32767 stored bytes come out and none of the match, which reaches one
                       // byte before the first.
                       Bytes data(32767, 'x');
                       data[0] = 'F';
                       return data;
                   }()},
        BrokenCase{"checksum_wrong",
                   [] {
                       Bytes bytes = TwoBlocks();
                       // Both blocks are unharmed, so all nine bytes are given before the mismatch
                       // shows.
                       bytes.back() ^= 0x80;
                       return bytes;
                   },
                   InflateFault::ChecksumMismatch,
                   Bytes{'a', 'b', 'a', 'b', 'a', 'q', 'q', 'q', 'q'}},
        BrokenCase{"nothing", [] { return Bytes{}; }, InflateFault::InputEnds},
        BrokenCase{"cut_in_the_header", [] { return Cut(TwoBlocks(), 1); },
                   InflateFault::InputEnds},
        BrokenCase{"cut_before_a_block", [] { return Cut(TwoBlocks(), 2); },
                   InflateFault::InputEnds},
        BrokenCase{"cut_in_a_stored_length", [] { return Cut(TwoBlocks(), 5); },
                   InflateFault::InputEnds},
        BrokenCase{"cut_in_stored_data", [] { return Cut(TwoBlocks(), 10); },
                   InflateFault::InputEnds, Bytes{'a', 'b', 'a'}},
        BrokenCase{"cut_in_a_code", [] { return Cut(TwoBlocks(), 14); }, InflateFault::InputEnds,
                   Bytes{'a', 'b', 'a', 'b', 'a', 'q'}},
        BrokenCase{"cut_in_the_checksum", [] { return Cut(TwoBlocks(), TwoBlocks().size() - 1); },
                   InflateFault::InputEnds, Bytes{'a', 'b', 'a', 'b', 'a', 'q', 'q', 'q', 'q'}},
        BrokenCase{
            "cut_in_the_code_lengths",
            [] {
                // After the two header bytes, the block's fields take 17 bits and the 19
                // code-length lengths 57, or 74 in all. Twelve bytes leave 80, so 6 bits remain:
                // the five of symbol 18 for the zeros before 'a' and one of its seven extra bits.
                return Cut(Dynamic(258, 2, Lengths(258, 2, kFourLiterals, {{0, 1}, {1, 1}})), 12);
            },
            InflateFault::InputEnds}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velabrin
