#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "generator.h"
#include "sample_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::BmpFixture;
using testing::MakeBmp;

const fs::path kSuite = VELABRIN_BMPSUITE_DIR;

// The suite is outside the repository; without it these tests say so instead of failing.
#define REQUIRE_SUITE()                                                                            \
    if (!fs::is_directory(kSuite))                                                                 \
    GTEST_SKIP() << "BMP suite not found at " << kSuite << " (set VELABRIN_BMPSUITE_DIR)"

std::uint32_t Field(const std::vector<std::uint8_t> &bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

// Every kept pixel, row by row, so two decodes can be compared whole.
std::vector<PixelColor> Pixels(const Picture &picture) {
    std::vector<PixelColor> pixels;
    for (int y = 0; y < picture.keptHeight(); ++y)
        for (int x = 0; x < picture.keptWidth(); ++x)
            pixels.push_back(picture.pixel(x, y));
    return pixels;
}

LoadResult Decode(const std::vector<std::uint8_t> &bytes) {
    return DecodeBitmap(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------------------------

TEST(SamplePictureTest, FileImageHasTheDocumentedLayout) {
    const std::vector<std::uint8_t> bytes(SamplePicture().begin(), SamplePicture().end());
    ASSERT_EQ(bytes.size(), 638u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    const struct {
        const char *field;
        std::size_t at;
        int size;
        std::uint32_t value;
    } fields[] = {
        {"bfSize", 2, 4, 638},
        {"bfReserved", 6, 4, 0},
        {"bfOffBits", 10, 4, 62},
        {"biSize", 14, 4, 40},
        {"biWidth", 18, 4, 84},
        {"biHeight", 22, 4, 48},
        {"biPlanes", 26, 2, 1},
        {"biBitCount", 28, 2, 1},
        {"biCompression", 30, 4, 0},
        {"biSizeImage", 34, 4, 576},
        {"biXPelsPerMeter", 38, 4, 3780},
        {"biYPelsPerMeter", 42, 4, 3780},
        {"palette0_black", 54, 4, 0x00000000},
        {"palette1_white", 58, 4, 0x00FFFFFF},
    };
    for (const auto &f : fields)
        EXPECT_EQ(Field(bytes, f.at, f.size), f.value) << f.field;
}

TEST(SamplePictureTest, DecodesToACentredSilhouette) {
    LoadResult result = DecodeBitmap(SamplePicture().data(), SamplePicture().size());
    ASSERT_TRUE(result) << result.reason();
    const Picture &picture = result.picture();
    ASSERT_EQ(picture.width(), 84);
    ASSERT_EQ(picture.height(), 48);

    int black = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 84; ++x) {
            const PixelColor color = picture.pixel(x, y);
            ASSERT_TRUE(color == kBlack || color == kWhite) << x << "," << y;
            if (color == kBlack) {
                ++black;
                EXPECT_TRUE(y >= 1 && x >= 17 && x <= 67)
                    << "black outside its area at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(black, 500) << "the drawing should be a clear silhouette";
    EXPECT_LT(black, 84 * 48 / 2 + 500);

    // Row 48 is beyond the picture: the background shows there.
    PictureSurface surface(kWhite);
    surface.SetPicture(picture);
    for (int x = 0; x < 84; ++x)
        EXPECT_EQ(surface.Point(x, 48), kWhite);
}

// ---------------------------------------------------------------------------------------------

struct ColorCase {
    const char *name;
    BmpFixture fixture;
    std::vector<PixelColor> expected; // the top-left pixels, row by row
};

class BitmapColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(BitmapColorTest, DecodesPixelsWithRedInTheLowByte) {
    const ColorCase &c = GetParam();
    LoadResult result = Decode(MakeBmp(c.fixture));
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(Pixels(result.picture()), c.expected);
}

BmpFixture OneBit(std::vector<PixelColor> palette, std::int32_t height = 2) {
    BmpFixture f;
    f.width = 3;
    f.height = height;
    f.bitsPerPixel = 1;
    f.palette = std::move(palette);
    // Index 1 on the diagonal-ish: (0,0), (2,0), (1,1).
    f.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2 == 0); };
    return f;
}

BmpFixture Rgb(std::int32_t height) {
    BmpFixture f;
    f.width = 3;
    f.height = height;
    f.bitsPerPixel = 24;
    const PixelColor colors[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000},
                                     {0x000000, 0xFFFFFF, 0x123456}};
    f.pixel = [colors](int x, int y) { return static_cast<std::uint32_t>(colors[y][x]); };
    return f;
}

BmpFixture WithHeaderSize(BmpFixture f, std::uint32_t size) {
    f.headerSize = size;
    return f;
}

BmpFixture WithGap(BmpFixture f, std::uint32_t gap) {
    f.extraGap = gap;
    return f;
}

constexpr PixelColor B = kBlack;
constexpr PixelColor W = kWhite;

INSTANTIATE_TEST_SUITE_P(
    Variants, BitmapColorTest,
    ::testing::Values(
        ColorCase{"one_bit_black_first", OneBit({B, W}), {W, B, W, B, W, B}},
        ColorCase{"one_bit_white_first", OneBit({W, B}), {B, W, B, W, B, W}},
        ColorCase{"one_bit_two_colours",
                  OneBit({0x00FF00, 0x0000FF}),
                  {0x0000FF, 0x00FF00, 0x0000FF, 0x00FF00, 0x0000FF, 0x00FF00}},
        ColorCase{"one_bit_top_down", OneBit({B, W}, -2), {W, B, W, B, W, B}},
        ColorCase{"one_bit_missing_entry_reads_black", OneBit({W}), {B, W, B, W, B, W}},
        ColorCase{"one_bit_gap_before_pixels", WithGap(OneBit({B, W}), 10), {W, B, W, B, W, B}},
        ColorCase{
            "rgb_bottom_up", Rgb(2), {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}},
        ColorCase{
            "rgb_top_down", Rgb(-2), {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}},
        ColorCase{"rgb_v5_header",
                  WithHeaderSize(Rgb(2), 124),
                  {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}}),
    [](const auto &info) { return std::string(info.param.name); });

// Row padding: every width from 1 to 33 pixels puts the last pixel in a different place
// within the row's four-byte groups.
TEST(BitmapRowTest, PaddingForEveryWidth) {
    for (std::uint16_t bits : {1, 24}) {
        for (int width = 1; width <= 33; ++width) {
            BmpFixture f;
            f.width = width;
            f.height = 3;
            f.bitsPerPixel = bits;
            f.palette = {B, W};
            // The last column of each row differs from the rest, and rows differ.
            f.pixel = [width, bits](int x, int y) -> std::uint32_t {
                const bool mark = (x == width - 1) != (y == 1);
                return bits == 1 ? mark : (mark ? 0x0000FF : 0xFFFFFF);
            };
            LoadResult result = Decode(MakeBmp(f));
            ASSERT_TRUE(result) << bits << " bits, width " << width << ": " << result.reason();
            const Picture &picture = result.picture();
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    const bool mark = (x == width - 1) != (y == 1);
                    const PixelColor want = bits == 1 ? (mark ? W : B) : (mark ? 0x0000FF : W);
                    ASSERT_EQ(picture.pixel(x, y), want)
                        << bits << " bits, width " << width << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(BitmapRowTest, LargePictureKeepsItsSizeButOnlyTheVisibleCorner) {
    BmpFixture f;
    f.width = 300;
    f.height = 200;
    f.bitsPerPixel = 24;
    f.pixel = [](int x, int y) -> std::uint32_t {
        return x == 83 && y == 48 ? 0x0000FF : 0xFFFFFF;
    };
    LoadResult result = Decode(MakeBmp(f));
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(result.picture().width(), 300);
    EXPECT_EQ(result.picture().height(), 200);
    EXPECT_EQ(result.picture().keptWidth(), 84);
    EXPECT_EQ(result.picture().keptHeight(), 49);
    EXPECT_EQ(result.picture().pixel(83, 48), 0x0000FF);
}

// The size the help text tells users to make: column 84 is outside the surface, so black there
// changes nothing in the code.
TEST(BitmapRowTest, HelpTextSizeLosesTheRightmostColumn) {
    BmpFixture f;
    f.width = 85;
    f.height = 49;
    f.bitsPerPixel = 1;
    f.palette = {B, W};
    f.pixel = [](int x, int) -> std::uint32_t { return x == 84 ? 0 : 1; };
    LoadResult result = Decode(MakeBmp(f));
    ASSERT_TRUE(result) << result.reason();

    GeneratorState state;
    PictureSurface surface(kWhite);
    surface.SetPicture(result.takePicture());
    FixedCodeOptions options;
    StringCodeText text;
    Generator generator(state, surface, options, text);
    generator.ConvertImage();
    EXPECT_EQ(generator.bytes(), std::vector<std::uint8_t>(504, 0));
}

// ---------------------------------------------------------------------------------------------

struct ErrorCase {
    const char *name;
    std::vector<std::uint8_t> bytes;
    BitmapError error;
    const char *reasonPart;
};

class BitmapErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BitmapErrorTest, RefusedWithAReason) {
    const ErrorCase &c = GetParam();
    LoadResult result = Decode(c.bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_NE(result.reason().find(c.reasonPart), std::string::npos) << result.reason();
}

std::vector<std::uint8_t> Good() {
    return MakeBmp(OneBit({B, W}));
}

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::uint32_t value, int size = 4) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Broken, BitmapErrorTest,
    ::testing::Values(
        ErrorCase{"empty", {}, BitmapError::NotBitmap, "vazio"},
        ErrorCase{"one_byte", {'B'}, BitmapError::NotBitmap, "BM"},
        ErrorCase{
            "png_signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, BitmapError::NotBitmap, "BM"},
        ErrorCase{"signature_only", {'B', 'M'}, BitmapError::HeaderTruncated, "cabeçalho"},
        ErrorCase{"cut_in_info_header", Cut(Good(), 30), BitmapError::HeaderTruncated, "cabeçalho"},
        ErrorCase{"header_size_66", Patched(Good(), 14, 66), BitmapError::UnknownHeaderSize, "66"},
        ErrorCase{"header_size_huge", Patched(Good(), 14, 0xFFFFFFFF),
                  BitmapError::UnknownHeaderSize, "4294967295"},
        ErrorCase{"planes_0", Patched(Good(), 26, 0, 2), BitmapError::BadPlanes, "planos"},
        ErrorCase{"bits_30000", Patched(Good(), 28, 30000, 2), BitmapError::UnsupportedBitDepth,
                  "30000"},
        ErrorCase{"bits_0", Patched(Good(), 28, 0, 2), BitmapError::UnsupportedBitDepth, "0 bits"},
        ErrorCase{"compression_jpeg", Patched(Good(), 30, 4), BitmapError::UnsupportedCompression,
                  "4"},
        ErrorCase{"width_0", Patched(Good(), 18, 0), BitmapError::BadDimensions, "0 × 2"},
        ErrorCase{"width_negative", Patched(Good(), 18, static_cast<std::uint32_t>(-3)),
                  BitmapError::BadDimensions, "-3"},
        ErrorCase{"height_0", Patched(Good(), 22, 0), BitmapError::BadDimensions, "dimensões"},
        ErrorCase{"height_int_min", Patched(Good(), 22, 0x80000000), BitmapError::BadDimensions,
                  "dimensões"},
        ErrorCase{"pixels_inside_header", Patched(Good(), 10, 20), BitmapError::BadPixelOffset,
                  "20"},
        ErrorCase{"pixels_past_end", Patched(Good(), 10, 100000), BitmapError::PixelDataTruncated,
                  "incompletos"},
        ErrorCase{"last_row_cut", Cut(Good(), Good().size() - 1), BitmapError::PixelDataTruncated,
                  "incompletos"},
        ErrorCase{"huge_claim_in_small_file", Patched(Patched(Good(), 18, 20000), 22, 20000),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"widest_claim", Patched(Patched(Good(), 28, 24, 2), 18, 0x7FFFFFFF),
                  BitmapError::PixelDataTruncated, "incompletos"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(LoadBitmapFileTest, ReadsAFileByItsPath) {
    const fs::path folder = fs::path(::testing::TempDir()) / "velabrin_load_test";
    fs::create_directories(folder);
    const fs::path file = folder / fs::u8path("Coração.bmp");
    testing::WriteBytes(file, Good());

    LoadResult result = LoadBitmapFile(file);
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(Pixels(result.picture()), Pixels(Decode(Good()).picture()));

    LoadResult missing = LoadBitmapFile(folder / "nao_existe.bmp");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), BitmapError::CannotOpen);
    EXPECT_NE(missing.reason().find("não existe"), std::string::npos);

    LoadResult directory = LoadBitmapFile(folder);
    ASSERT_FALSE(directory);
    EXPECT_NE(directory.reason().find("pasta"), std::string::npos);
    fs::remove_all(folder);
}

struct SuiteCase {
    const char *file;
    bool decodes;
    BitmapError error; // when refused
};

class BmpSuiteTest : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuiteTest, KnownFiles) {
    REQUIRE_SUITE();
    const SuiteCase &c = GetParam();
    LoadResult result = LoadBitmapFile(kSuite / c.file);
    if (c.decodes) {
        ASSERT_TRUE(result) << result.reason();
        EXPECT_EQ(result.picture().width(), 127);
        EXPECT_EQ(result.picture().height(), 64);
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error) << result.reason();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Suite, BmpSuiteTest,
    ::testing::Values(SuiteCase{"g/pal1.bmp", true, {}}, SuiteCase{"g/pal1wb.bmp", true, {}},
                      SuiteCase{"g/pal1bg.bmp", true, {}}, SuiteCase{"g/rgb24.bmp", true, {}},
                      SuiteCase{"g/rgb24pal.bmp", true, {}},
                      // Absurd size and density fields that the pixels do not need.
                      SuiteCase{"b/badbitssize.bmp", true, {}},
                      SuiteCase{"b/badfilesize.bmp", true, {}},
                      SuiteCase{"b/baddens1.bmp", true, {}}, SuiteCase{"b/baddens2.bmp", true, {}},
                      SuiteCase{"b/badbitcount.bmp", false, BitmapError::UnsupportedBitDepth},
                      SuiteCase{"b/badplanes.bmp", false, BitmapError::BadPlanes},
                      SuiteCase{"b/badheadersize.bmp", false, BitmapError::UnknownHeaderSize},
                      SuiteCase{"b/badwidth.bmp", false, BitmapError::BadDimensions},
                      SuiteCase{"b/shortfile.bmp", false, BitmapError::PixelDataTruncated},
                      SuiteCase{"b/reallybig.bmp", false, BitmapError::PixelDataTruncated},
                      SuiteCase{"x/ba-bm.bmp", false, BitmapError::NotBitmap}),
    [](const auto &info) {
        std::string name = info.param.file;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(BmpSuiteTest, SamePictureWhateverThePaletteOrder) {
    REQUIRE_SUITE();
    const struct {
        const char *a;
        const char *b;
    } pairs[] = {{"g/pal1.bmp", "g/pal1wb.bmp"}, {"g/rgb24.bmp", "g/rgb24pal.bmp"}};
    for (const auto &pair : pairs) {
        LoadResult a = LoadBitmapFile(kSuite / pair.a);
        LoadResult b = LoadBitmapFile(kSuite / pair.b);
        ASSERT_TRUE(a && b) << pair.a << " / " << pair.b;
        EXPECT_EQ(Pixels(a.picture()), Pixels(b.picture())) << pair.a << " / " << pair.b;
    }
}

// Whatever the suite holds, each file ends as a picture or as a reason; never a crash.
TEST(BmpSuiteTest, EveryFileEndsAsPictureOrReason) {
    REQUIRE_SUITE();
    int files = 0;
    for (const char *folder : {"g", "q", "b", "x"}) {
        for (const auto &entry : fs::directory_iterator(kSuite / folder)) {
            LoadResult result = LoadBitmapFile(entry.path());
            if (!result) {
                EXPECT_FALSE(result.reason().empty()) << entry.path();
            }
            ++files;
        }
    }
    EXPECT_GT(files, 0) << "the BMP suite at " << kSuite << " is empty";
}

} // namespace
} // namespace velabrin
