/*
 * Feeds LoadStandardInput from streams made in memory and checks two things: the picture or
 * refusal it gives, and how many bytes it took to get there. LazyStream makes the bytes on request
 * and counts them. Each parameterised case wraps one in an istream, loads from it, compares the
 * result with DecodeBitmap on the case's start bytes or with the expected error, and then holds
 * the count against a bound. The last test sends the BMP suite's files through the same stream and
 * through LoadBitmapFile and expects both to agree.
 */
#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "kept_pixels.h"
#include "picture_decoding.h"
#include "spooled_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::KeptPixels;
using testing::MakeBmp;

constexpr std::uint64_t kMiB = 1024 * 1024;

// A stream of `size` bytes: `start`, then `fill` made as it is asked for, so that 100 MiB cost
// no memory. It counts what it hands out, and fails like a broken disk at `failAt` if given.
class LazyStream : public std::streambuf {
public:
    // The stream is `size` bytes long whatever `start` holds: a smaller size ends within `start`,
    // a larger one goes on with `fill`.
    LazyStream(std::vector<std::uint8_t> start, std::uint64_t size, char fill = 0,
               std::optional<std::uint64_t> failAt = std::nullopt)
        : m_start(std::move(start)), m_size(size), m_fill(fill), m_failAt(failAt) {}

    // The read position doubles as the count, since nothing here moves it backwards.
    std::uint64_t handedOut() const { return m_at; }

protected:
    std::streamsize xsgetn(char *destination, std::streamsize count) override {
        // Cut to the end of the stream: at byte 8 of 10, a request for 5 gives end = 10 and
        // returns 2. The short count is how istream::read learns of the end.
        std::uint64_t end = std::min(m_size, m_at + static_cast<std::uint64_t>(count));
        // A block that would pass failAt fails as a whole and leaves m_at where it was; one that
        // ends exactly there still succeeds.
        if (m_failAt && end > *m_failAt) {
            // The read_error case expects the reason to carry the system's text for this error, so
            // errno must hold it when the stream goes bad.
            errno = EIO;
            // The stream turns the exception into its bad state.
            throw std::runtime_error("read error");
        }
        const std::uint64_t from = m_at;
        for (; m_at < end; ++m_at)
            *destination++ = byteAt(m_at);
        return static_cast<std::streamsize>(end - from);
    }
    // Looks at the next byte without taking it. No buffer is set up, so single-character reads
    // come through here or uflow. to_int_type keeps a byte of FFh apart from the end mark.
    int_type underflow() override {
        return m_at < m_size ? traits_type::to_int_type(byteAt(m_at)) : traits_type::eof();
    }
    // Overridden because the inherited version takes a byte by advancing a buffer pointer, and
    // this class has no buffer. Moving m_at here counts single reads too.
    int_type uflow() override {
        const int_type byte = underflow();
        if (byte != traits_type::eof())
            ++m_at;
        return byte;
    }

private:
    char byteAt(std::uint64_t at) const {
        return at < m_start.size() ? static_cast<char>(m_start[at]) : m_fill;
    }

    std::vector<std::uint8_t> m_start;
    std::uint64_t m_size;
    char m_fill;
    std::optional<std::uint64_t> m_failAt;
    std::uint64_t m_at = 0;
};

// Two rows of three 1-bit pixels, each row padded to 4 bytes. Cutting 2 bytes off the end
// therefore removes only padding, and bitmap_cut_short still expects a refusal.
std::vector<std::uint8_t> SmallBmp() {
    testing::BmpFixture fixture;
    fixture.width = 3;
    fixture.height = 2;
    fixture.bitsPerPixel = 1;
    fixture.palette = {kBlack, kWhite};
    fixture.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); };
    return MakeBmp(fixture);
}

// Overwrites four bytes, least significant first, in its own copy; at + 3 must lie inside it. The
// cases use the file size at 2, the header size at 14, the width at 18 and the height at 22.
std::vector<std::uint8_t> WithField(std::vector<std::uint8_t> bytes, std::size_t at,
                                    std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// `size` must not exceed the present length, or resize would add zeros instead of cutting.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

const std::vector<std::uint8_t> kPngSignature = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};

struct StreamCase {
    const char *name;
    std::vector<std::uint8_t> start;
    std::uint64_t size;
    char fill;
    std::optional<BitmapError> error; // none: the picture is `start` decoded as a bitmap
    const char *reasonPart;
    // An upper bound, not an exact count: a loader that takes less passes too.
    std::uint64_t handedAtMost;
    std::optional<std::uint64_t> failAt = std::nullopt;
};

class StandardInputTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardInputTest, ReadsNoFurtherThanThePictureNeeds) {
    const StreamCase &c = GetParam();
    LazyStream buffer(c.start, c.size, c.fill, c.failAt);
    std::istream in(&buffer);
    LoadResult result = LoadStandardInput(in);
    if (c.error) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), *c.error) << result.reason();
        EXPECT_NE(result.reason().find(c.reasonPart), std::string::npos) << result.reason();
    } else {
        ASSERT_TRUE(result) << result.reason();
        // Decoded from the start bytes alone, so the filler behind them must have no effect on the
        // picture.
        LoadResult expected = DecodeBitmap(c.start.data(), c.start.size());
        ASSERT_TRUE(expected) << expected.reason();
        EXPECT_EQ(KeptPixels(result.picture()), KeptPixels(expected.picture()));
    }
    EXPECT_LE(buffer.handedOut(), c.handedAtMost);
}

// Input that states no size can be found too long only by reading past the limit; the bound leaves
// 64 KiB for that.
const std::uint64_t kPastTheLimit = kStandardInputLimit + 64 * 1024;

// The dimensions in the header decide how far a bitmap is read. At 1 bit, 30000 pixels take (30000
// + 31) / 32 × 4 = 3752 bytes a row, and 30000 rows take 112,560,000 bytes, more than 64 MiB. With
// an unknown header size of 66 the loader may take 14 + 66 bytes, with 15 only 18, which is where
// the size field itself ends.
INSTANTIATE_TEST_SUITE_P(
    Streams, StandardInputTest,
    ::testing::Values(
        StreamCase{"empty", {}, 0, 0, BitmapError::NotBitmap, "vazia", 0},
        // velabrin-convert - < /dev/zero
        StreamCase{"endless_zeros",
                   {},
                   100 * kMiB,
                   0,
                   BitmapError::UnknownPictureKind,
                   "tipo conhecido",
                   kSignatureBytes},
        StreamCase{"text",
                   {'h', 'e', 'l', 'l', 'o', '\n'},
                   6,
                   0,
                   BitmapError::UnknownPictureKind,
                   "tipo conhecido",
                   6},
        StreamCase{"bitmap_followed_by_garbage", SmallBmp(), SmallBmp().size() + 100 * kMiB, 'x',
                   std::nullopt, "", SmallBmp().size()},
        StreamCase{"bitmap_whose_file_size_field_lies", WithField(SmallBmp(), 2, 0xFFFFFFFF),
                   SmallBmp().size() + 100 * kMiB, 'x', std::nullopt, "", SmallBmp().size()},
        StreamCase{"bitmap_cut_short", Cut(SmallBmp(), SmallBmp().size() - 2),
                   SmallBmp().size() - 2, 0, BitmapError::PixelDataTruncated, "incompletos",
                   SmallBmp().size()},
        // 20000 × 20000 pixels of 1 bit take 50 MB: within the limit, and the stream ends first.
        StreamCase{"bitmap_larger_than_its_stream",
                   WithField(WithField(SmallBmp(), 18, 20000), 22, 20000), 10 * kMiB, 0,
                   BitmapError::PixelDataTruncated, "incompletos", 10 * kMiB},
        StreamCase{"bitmap_larger_than_the_limit",
                   WithField(WithField(SmallBmp(), 18, 30000), 22, 30000), 100 * kMiB, 0,
                   BitmapError::InputTooLarge, "64 MiB", kPastTheLimit},
        StreamCase{"bitmap_with_an_unknown_header_size", WithField(SmallBmp(), 14, 66),
                   SmallBmp().size() + 100 * kMiB, 0, BitmapError::UnknownHeaderSize, "66",
                   14 + 66},
        // Too short for the fields that follow the header size.
        StreamCase{"bitmap_with_a_header_of_15_bytes", WithField(SmallBmp(), 14, 15),
                   SmallBmp().size() + 100 * kMiB, 0, BitmapError::UnknownHeaderSize, "15", 18},
        // A PNG has no size to stop at: it is read whole, then refused for what it holds.
        StreamCase{"png_within_the_limit", kPngSignature, 1000, 0, BitmapError::CannotDecode, "PNG",
                   1000},
        StreamCase{"png_past_the_limit", kPngSignature, 100 * kMiB, 0, BitmapError::InputTooLarge,
                   "a entrada padrão passa de 64 MiB; dê uma imagem maior como arquivo",
                   kPastTheLimit},
        StreamCase{"read_error", kPngSignature, 100 * kMiB, 0, BitmapError::CannotRead,
                   "não foi possível ler a entrada padrão: erro de entrada e saída", 3 * kMiB,
                   3 * kMiB}),
    [](const auto &info) { return std::string(info.param.name); });

const fs::path kSuite = VELABRIN_BMPSUITE_DIR;

// Every file of the suite gives from a stream what it gives as a file: the same picture, or a
// refusal of the same kind.
TEST(StandardInputSuiteTest, StreamDecodesAsTheFileDoes) {
    if (!fs::is_directory(kSuite))
        GTEST_SKIP() << "BMP suite not found at " << kSuite << " (set VELABRIN_BMPSUITE_DIR)";
    for (const char *folder : {"g", "q", "b", "x"}) {
        for (const auto &entry : fs::directory_iterator(kSuite / folder)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
            LazyStream buffer(bytes, bytes.size());
            std::istream in(&buffer);
            LoadResult streamed = LoadStandardInput(in);
            LoadResult loaded = LoadBitmapFile(entry.path());
            // ASSERT ends the test on a disagreement, because the branches below ask both results
            // for a picture or both for an error.
            ASSERT_EQ(streamed.ok(), loaded.ok()) << streamed.reason() << " / " << loaded.reason();
            if (loaded)
                EXPECT_EQ(KeptPixels(streamed.picture()), KeptPixels(loaded.picture()));
            else
                EXPECT_EQ(streamed.error(), loaded.error())
                    << streamed.reason() << " / " << loaded.reason();
        }
    }
}

} // namespace
} // namespace velabrin
