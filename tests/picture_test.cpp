/*
 * Builds BMP files in memory, decodes them and compares the result with exact pixels, or with an
 * expected error and part of its message. Tables of cases hold a fixture that small helpers adjust
 * by value; MakeBmp turns it into bytes, Decode hands them to DecodeBitmap, and the tests read the
 * Picture inside the LoadResult. Damaged files start as good bytes that are then patched or cut.
 * Most decoding is checked for the surface's 84 × 49 corner, and a second group decodes the whole
 * picture and demands that both agree where they overlap. Further tests load real files by path,
 * including an external suite that is skipped when absent, and recognise picture kinds by their
 * first bytes.
 */
#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "display_layout.h"
#include "generator.h"
#include "kept_pixels.h"
#include "picture_decoding.h"
#include "sample_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::BmpFixture;
using testing::KeptPixels;
using testing::MakeBmp;

// The macro must expand to a string literal supplied by the build. When the folder is absent, the
// tests that begin with REQUIRE_SUITE skip themselves, so nothing here needs it to exist at
// start-up.
const fs::path kSuite = VELABRIN_BMPSUITE_DIR;

// The suite is outside the repository; without it these tests say so instead of failing.
#define REQUIRE_SUITE()                                                                            \
    if (!fs::is_directory(kSuite))                                                                 \
    GTEST_SKIP() << "BMP suite not found at " << kSuite << " (set VELABRIN_BMPSUITE_DIR)"

// Reads a little-endian number by starting at its last byte and shifting towards the first. For
// 638 the file holds 7E 02 00 00: the zeros add nothing, then 0x02, then 0x02 << 8 | 0x7E = 0x27E
// = 638. There is no bounds check, so the caller must know that at + size fits.
std::uint32_t Field(const std::vector<std::uint8_t> &bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

// The pixels of a whole picture that the surface's corner would keep, row by row.
std::vector<PixelColor> Corner(const Picture &picture) {
    // The order here must match that of KeptPixels, because the two lists are compared element by
    // element. A picture smaller than the surface is clipped to its own size, so no pixel outside
    // the picture is asked for.
    std::vector<PixelColor> pixels;
    for (int y = 0; y < std::min(picture.keptHeight(), int{kLayoutHeight}); ++y)
        for (int x = 0; x < std::min(picture.keptWidth(), int{kLayoutWidth}); ++x)
            pixels.push_back(picture.pixel(x, y));
    return pixels;
}

// The default extent is the corner that the surface shows; tests of whole pictures pass Whole
// explicitly. An empty vector gives size 0 and possibly a null pointer, which is what the "empty"
// error case hands to the decoder.
LoadResult Decode(const std::vector<std::uint8_t> &bytes,
                  PictureExtent extent = PictureExtent::SurfaceCorner) {
    return DecodeBitmap(bytes.data(), bytes.size(), extent);
}

// ---------------------------------------------------------------------------------------------

TEST(SamplePictureTest, FileImageHasTheDocumentedLayout) {
    // Copied into a vector because Field takes one.
    const std::vector<std::uint8_t> bytes(SamplePicture().begin(), SamplePicture().end());
    // 84 one-bit pixels take 11 bytes, padded to 12, so 48 rows take 576 bytes; with 62 bytes
    // before the pixels that makes 638. The check is fatal because the reads below index the bytes
    // without checking.
    ASSERT_EQ(bytes.size(), 638u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Offsets count from the start of the file, so the second header begins at 14 and the palette
    // at 54. The two 16-bit reserved fields are read together as one 4-byte zero. Palette entries
    // are stored blue, green, red, zero, which makes white read as 0x00FFFFFF.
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
    // The field's name is added to a failure, since the loop itself would show only two numbers.
    for (const auto &f : fields)
        EXPECT_EQ(Field(bytes, f.at, f.size), f.value) << f.field;
}

// Decodes the built-in picture as an ordinary file, then checks its shape loosely: the pure
// colours, the area the drawing may occupy and a plausible amount of black. The drawing can change
// in detail without breaking this test.
TEST(SamplePictureTest, DecodesToACentredSilhouette) {
    LoadResult result = DecodeBitmap(SamplePicture().data(), SamplePicture().size());
    ASSERT_TRUE(result) << result.reason();
    const Picture &picture = result.picture();
    ASSERT_EQ(picture.width(), 84);
    ASSERT_EQ(picture.height(), 48);

    // Counts the black pixels so that an all-white picture, which would satisfy every position
    // check in the loop, still fails below.
    int black = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 84; ++x) {
            const PixelColor color = picture.pixel(x, y);
            ASSERT_TRUE(color == kBlack || color == kWhite) << x << "," << y;
            if (color == kBlack) {
                ++black;
                // Row 0 stays blank, and so do 17 columns on the left (0 to 16) and 16 on the
                // right (68 to 83), which is as close to centred as 51 columns in 84 can be.
                EXPECT_TRUE(y >= 1 && x >= 17 && x <= 67)
                    << "black outside its area at " << x << "," << y;
            }
        }
    }
    // The picture has 84 × 48 = 4032 pixels, so the accepted range for black is 501 to 2515.
    EXPECT_GT(black, 500) << "the drawing should be a clear silhouette";
    EXPECT_LT(black, 84 * 48 / 2 + 500);

    // Row 48 is beyond the picture: the background shows there.
    PictureSurface surface(kWhite);
    // The surface starts with a white background, and the picture covers rows 0 to 47 of it.
    // Reading row 48 therefore shows whether the surface falls back to its background instead of
    // reading past the picture's last row.
    surface.SetPicture(picture);
    for (int x = 0; x < 84; ++x)
        EXPECT_EQ(surface.Point(x, 48), kWhite);
}

// ---------------------------------------------------------------------------------------------

struct ColorCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    // Kept as a description, not as bytes: the test body calls MakeBmp, so a fault in building the
    // file shows up in the test of that case.
    BmpFixture fixture;
    std::vector<PixelColor> expected; // the top-left pixels, row by row
};

// Adds nothing of its own; it gives TEST_P access to GetParam and ties the table below to the
// test.
class BitmapColorTest : public ::testing::TestWithParam<ColorCase> {};

// The expected values have blue in bits 16 to 23, green in 8 to 15 and red in 0 to 7. BMP files
// store 24-bit pixels as blue, green, red, so a decoder that forgot to swap would turn 0x0000FF
// (red) into 0xFF0000 (blue).
TEST_P(BitmapColorTest, DecodesPixelsWithRedInTheLowByte) {
    const ColorCase &c = GetParam();
    LoadResult result = Decode(MakeBmp(c.fixture));
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(KeptPixels(result.picture()), c.expected);
}

// A 3 × 2 chequered picture that stores palette indices, so swapping the palette inverts the
// colours without changing the pixel bits. With black first, the top row 1 0 1 reads white, black,
// white and the bottom row 0 1 0 the reverse. A negative height asks for top-down storage; y still
// counts from the top of the picture.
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

// Six different colours in a 3 × 2 picture, so a swapped row, column or channel changes the
// result. For 24 bits the fixture takes colours in PixelColor order, red in the low byte, unlike
// the 16- and 32-bit fixtures, which take the raw stored value.
BmpFixture Rgb(std::int32_t height) {
    BmpFixture f;
    f.width = 3;
    f.height = height;
    f.bitsPerPixel = 24;
    const PixelColor colors[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000},
                                     {0x000000, 0xFFFFFF, 0x123456}};
    // The table is captured by copy because the fixture, and the function inside it, live on after
    // this function returns.
    f.pixel = [colors](int x, int y) { return static_cast<std::uint32_t>(colors[y][x]); };
    return f;
}

// The size of the second header selects the format's variant: 12 is the OS/2 core header with
// 16-bit dimensions and three-byte palette entries, 16 and 64 are OS/2 2.x, and 40 and above are
// the Windows forms. Taking the fixture by value lets these helpers be nested without altering the
// original.
BmpFixture WithHeaderSize(BmpFixture f, std::uint32_t size) {
    f.headerSize = size;
    return f;
}

// Puts unused bytes in front of the pixels. The right pixels come out only if their start is taken
// from the offset field in the file header, not computed from the header and palette sizes.
BmpFixture WithGap(BmpFixture f, std::uint32_t gap) {
    f.extraGap = gap;
    return f;
}

// Overwrites a little-endian field in a finished file, the reverse of Field. Writing 30000
// (0x7530) with size 2 stores 30 75. The rest of the file is left as it was, so the case has a
// single wrong value; the caller must keep at + size within the bytes, and must pass 2 for 16-bit
// fields or the next field is overwritten too.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::uint32_t value, int size = 4) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// Drops the end of a file while its headers go on describing the full length, which is how an
// interrupted copy looks. A size beyond the current one would append zeros instead.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// One-letter names keep the expected pixels in the tables readable as small pictures.
constexpr PixelColor B = kBlack;
constexpr PixelColor W = kWhite;
// Must be distinct from every real colour, or the tests could not tell a skipped pixel from a
// drawn one.
constexpr PixelColor N = kNoPixel; // left uncovered: the surface's background shows
// Red is in the low byte, so these read the other way round from the usual RRGGBB notation.
constexpr PixelColor kRed = 0x0000FF;
constexpr PixelColor kGreen = 0x00FF00;
constexpr PixelColor kBlue = 0xFF0000;

// A 3 × 2 picture: the first three values are the top row, the next three the bottom row.
BmpFixture Values(std::uint16_t bits, std::vector<std::uint32_t> values,
                  std::vector<PixelColor> palette = {}) {
    // The values mean different things by depth: palette indices up to 8 bits, and the stored
    // number, still split by masks, for 16 and 32 bits.
    BmpFixture f;
    f.width = 3;
    f.height = 2;
    f.bitsPerPixel = bits;
    f.palette = std::move(palette);
    // Position y × 3 + x needs exactly six values; a shorter list would be read past its end. The
    // list is captured by copy so that the fixture owns it.
    f.pixel = [values](int x, int y) { return values[static_cast<std::size_t>(y * 3 + x)]; };
    return f;
}

// Sets the compression field together with the masks it calls for: three for BI_BITFIELDS, four
// with alpha. With a 40-byte header the masks follow it; from 52 bytes on they are part of it. The
// error cases also use this with no masks and a 64-byte header, where values 3 and 4 select OS/2
// compressions instead.
BmpFixture WithMasks(BmpFixture f, std::uint32_t compression, std::vector<std::uint32_t> masks,
                     std::uint32_t headerSize = 40) {
    f.compression = compression;
    f.masks = std::move(masks);
    f.headerSize = headerSize;
    return f;
}

// Declaring a count changes how a bad index is treated. The short palettes without this call read
// missing entries as black, while the error cases that declare 4 colours and then use index 5 or 9
// must be refused.
BmpFixture WithColorsUsed(BmpFixture f, std::uint32_t count) {
    f.colorsUsed = count;
    return f;
}

// In the file a negative height means that the top row is stored first. The drawing and the
// expected pixels stay the same, so such a case fails if the decoder flips the rows anyway.
BmpFixture TopDown(BmpFixture f) {
    f.height = -f.height;
    return f;
}

// All 256 entries differ in red alone, so reading a neighbouring index cannot go unnoticed. Green
// falls as red rises and blue runs at half speed, which also exposes swapped channels: entry 77 is
// red 77, green 178, blue 38.
std::vector<PixelColor> Ramp256() {
    std::vector<PixelColor> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(MakePixelColor(static_cast<std::uint8_t>(i),
                                         static_cast<std::uint8_t>(255 - i),
                                         static_cast<std::uint8_t>(i / 2)));
    return palette;
}

// The position is the index used in streams and drawings: 0 black, 1 white, 2 red, 3 blue.
const std::vector<PixelColor> kFour = {B, W, kRed, kBlue};
// BI_BITFIELDS: the channel masks are given in the file. The same number in a 64-byte OS/2 header
// means Huffman coding, so the header size has to be looked at first.
constexpr std::uint32_t kBitfields = 3;
// BI_ALPHABITFIELDS: a fourth mask for alpha follows the three colour masks.
constexpr std::uint32_t kAlphaBitfields = 6;

// Expected pixels run from the top row down whatever the storage order. Bits outside the colour
// masks must not matter: 0x8000 in 5-5-5 and 0xF000 in 4-4-4-4 both read black, and 0xFF123456
// gives the same colour as 0x00123456 would. With masks 0xFF, 0xFF00 and 0xFF0000 the stored
// 0x563412 has red 0x12, green 0x34 and blue 0x56, while the default layout needs 0x123456 for
// that colour.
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
        ColorCase{"two_bit", Values(2, {0, 1, 2, 3, 2, 1}, kFour), {B, W, kRed, kBlue, kRed, W}},
        ColorCase{
            "four_bit",
            Values(4, {15, 0, 7, 1, 14, 2}, Ramp256()),
            {Ramp256()[15], Ramp256()[0], Ramp256()[7], Ramp256()[1], Ramp256()[14], Ramp256()[2]}},
        // The header allows 16 indices; the file holds two entries. The others read black.
        ColorCase{"four_bit_short_palette_reads_black",
                  Values(4, {1, 5, 0, 15, 1, 0}, {kRed, kBlue}),
                  {kBlue, B, kRed, B, kBlue, kRed}},
        ColorCase{"eight_bit",
                  Values(8, {255, 0, 128, 1, 254, 77}, Ramp256()),
                  {Ramp256()[255], Ramp256()[0], Ramp256()[128], Ramp256()[1], Ramp256()[254],
                   Ramp256()[77]}},
        ColorCase{"eight_bit_colours_used",
                  WithColorsUsed(Values(8, {2, 1, 0, 0, 1, 2}, {B, kRed, kBlue}), 3),
                  {kBlue, kRed, B, B, kRed, kBlue}},
        ColorCase{"eight_bit_top_down",
                  TopDown(Values(8, {1, 2, 3, 0, 1, 2}, kFour)),
                  {W, kRed, kBlue, B, W, kRed}},
        // 5-5-5: 16 of 31 widens to 16 × 255 / 31 = 131.6, rounded to 132.
        ColorCase{"sixteen_bit_555_default",
                  Values(16, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x8000, 0x4210}),
                  {kRed, kGreen, kBlue, W, B, MakePixelColor(132, 132, 132)}},
        ColorCase{"sixteen_bit_555_bitfields",
                  WithMasks(Values(16, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x4210}), kBitfields,
                            {0x7C00, 0x03E0, 0x001F}),
                  {kRed, kGreen, kBlue, W, B, MakePixelColor(132, 132, 132)}},
        // 5-6-5: green 32 of 63 widens to 129.5 + rounding = 130.
        ColorCase{"sixteen_bit_565_bitfields",
                  WithMasks(Values(16, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x0400}), kBitfields,
                            {0xF800, 0x07E0, 0x001F}),
                  {kRed, kGreen, kBlue, W, B, MakePixelColor(0, 130, 0)}},
        ColorCase{"sixteen_bit_565_in_v2_header",
                  WithMasks(Values(16, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x0400}), kBitfields,
                            {0xF800, 0x07E0, 0x001F}, 52),
                  {kRed, kGreen, kBlue, W, B, MakePixelColor(0, 130, 0)}},
        // 4-4-4-4 with alpha in a V3 header: alpha is ignored, 8 of 15 widens to 136.
        ColorCase{"sixteen_bit_4444_alpha_in_v3_header",
                  WithMasks(Values(16, {0x0F00, 0x00F0, 0x000F, 0x0800, 0xF000, 0xFFFF}),
                            kBitfields, {0x0F00, 0x00F0, 0x000F, 0xF000}, 56),
                  {kRed, kGreen, kBlue, MakePixelColor(136, 0, 0), B, W}},
        ColorCase{"thirty_two_bit_default_bgrx",
                  Values(32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF123456, 0, 0x00FFFFFF}),
                  {kRed, kGreen, kBlue, MakePixelColor(0x12, 0x34, 0x56), B, W}},
        ColorCase{"thirty_two_bit_rgbx_bitfields_v4",
                  WithMasks(Values(32, {0xFF, 0xFF00, 0xFF0000, 0x563412, 0, 0xFFFFFF}), kBitfields,
                            {0xFF, 0xFF00, 0xFF0000}, 108),
                  {kRed, kGreen, kBlue, MakePixelColor(0x12, 0x34, 0x56), B, W}},
        ColorCase{"thirty_two_bit_alphabitfields",
                  WithMasks(Values(32, {0xFF000000, 0xFF0000, 0xFF00, 0x123456FF, 0xFF, 0}),
                            kAlphaBitfields, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}),
                  {kRed, kGreen, kBlue, MakePixelColor(0x12, 0x34, 0x56), B, B}},
        // 10 bits: 512 of 1023 widens to 127.6, rounded to 128.
        ColorCase{
            "thirty_two_bit_10_10_10",
            WithMasks(Values(32, {0x3FF00000, 0x000FFC00, 0x000003FF, 512u << 20, 0, 0x3FFFFFFF}),
                      kBitfields, {0x3FF00000, 0x000FFC00, 0x000003FF}, 124),
            {kRed, kGreen, kBlue, MakePixelColor(128, 0, 0), B, W}},
        ColorCase{"os2_core_header_three_byte_palette",
                  WithHeaderSize(Values(4, {0, 1, 2, 2, 1, 0}, {kRed, kGreen, kBlue}), 12),
                  {kRed, kGreen, kBlue, kBlue, kGreen, kRed}},
        ColorCase{"os2_core_header_rgb",
                  WithHeaderSize(Rgb(2), 12),
                  {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}},
        ColorCase{"os2_v2_16_byte_header",
                  WithHeaderSize(Values(8, {3, 2, 1, 0, 1, 2}, kFour), 16),
                  {kBlue, kRed, W, B, W, kRed}},
        ColorCase{"os2_v2_64_byte_header",
                  WithHeaderSize(Rgb(2), 64),
                  {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}},
        ColorCase{
            "rgb_bottom_up", Rgb(2), {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}},
        ColorCase{
            "rgb_top_down", Rgb(-2), {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}},
        ColorCase{"rgb_v5_header",
                  WithHeaderSize(Rgb(2), 124),
                  {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x123456}}),
    [](const auto &info) { return std::string(info.param.name); });

// Row padding: every width from 1 to 33 pixels puts the last pixel in a different place
// within the row's bytes and four-byte groups, for every depth.
TEST(BitmapRowTest, PaddingForEveryWidth) {
    // The depths cover both sides of a byte: below 8 bits several pixels share one, above it a
    // pixel takes several. At 33 pixels a 1-bit row needs 5 bytes padded to 8, and a 24-bit row 99
    // padded to 100.
    for (std::uint16_t bits : {1, 2, 4, 8, 16, 24, 32}) {
        // The stored value for white: palette index 1, all fifteen colour bits in 5-5-5, or three
        // full bytes.
        const std::uint32_t white = bits <= 8 ? 1 : bits == 16 ? 0x7FFF : 0xFFFFFF;
        for (int width = 1; width <= 33; ++width) {
            BmpFixture f;
            f.width = width;
            // Three rows let an error in the row length add up: a stride that is wrong by one
            // group moves the second and third rows read from the file, even if the first is
            // right.
            f.height = 3;
            f.bitsPerPixel = bits;
            // Depths above 8 bits hold colours directly and need no palette.
            if (bits <= 8)
                f.palette = {B, W};
            // The last column of each row differs from the rest, and rows differ.
            const auto mark = [width](int x, int y) { return (x == width - 1) != (y == 1); };
            // Rows 0 and 2 are black with a white last pixel, and row 1 is white with a black last
            // pixel. For width 1 that leaves white, black, white. The function is copied into the
            // fixture and reused below as the expected answer.
            f.pixel = [mark, white](int x, int y) { return mark(x, y) ? white : 0u; };
            LoadResult result = Decode(MakeBmp(f));
            ASSERT_TRUE(result) << bits << " bits, width " << width << ": " << result.reason();
            const Picture &picture = result.picture();
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < std::min(width, 84); ++x) {
                    ASSERT_EQ(picture.pixel(x, y), mark(x, y) ? W : B)
                        << bits << " bits, width " << width << " at " << x << "," << y;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

struct RunLengthCase {
    // Stays empty in the error table, where ErrorCase carries the name.
    const char *name;
    std::uint16_t bits; // 8: RLE8, 4: RLE4
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> stream; // starts at the bottom row
    std::vector<PixelColor> expected; // the picture, top row first
};

// Runs the table of streams below; the plain tests of the same name further down build their own
// streams and take no parameter.
class RunLengthTest : public ::testing::TestWithParam<RunLengthCase> {};

// Turns a case into a file whose pixel data is the given stream, byte for byte, so that broken
// streams can be written as easily as good ones. The depth also fixes the compression number, 1
// for 8 bits and 2 for 4 bits. Only the four entries of kFour exist.
BmpFixture RunLength(const RunLengthCase &c) {
    BmpFixture f;
    f.width = c.width;
    f.height = c.height;
    f.bitsPerPixel = c.bits;
    f.compression = c.bits == 8 ? 1 : 2;
    f.palette = kFour;
    f.pixelData = c.stream;
    return f;
}

// A pixel that no command drew must come back as kNoPixel, not as index 0: the N entries in the
// table would otherwise be indistinguishable from black.
TEST_P(RunLengthTest, DecodesTheStream) {
    const RunLengthCase &c = GetParam();
    LoadResult result = Decode(MakeBmp(RunLength(c)));
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(KeptPixels(result.picture()), c.expected);
}

// Palette: 0 black, 1 white, 2 red, 3 blue. Commands: (n, v) a run of n; (0, 0) end of line;
// (0, 1) end of bitmap; (0, 2, dx, dy) delta; (0, n >= 3, ...) n literal pixels.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Streams, RunLengthTest,
    ::testing::Values(
        RunLengthCase{"rle8_runs", 8, 4, 2, {4, 1, 0, 0, 2, 2, 2, 3, 0, 1},
                      {kRed, kRed, kBlue, kBlue, W, W, W, W}},
        RunLengthCase{"rle8_literal_odd_length_padded", 8, 4, 2,
                      {0, 3, 2, 3, 1, 0xEE, 1, 0, 0, 0, 4, 1, 0, 1},
                      {W, W, W, W, kRed, kBlue, W, B}},
        RunLengthCase{"rle8_literal_even_length", 8, 4, 1, {0, 4, 3, 2, 1, 0, 0, 1},
                      {kBlue, kRed, W, B}},
        RunLengthCase{"rle8_delta_skips_pixels", 8, 4, 2, {1, 2, 0, 2, 2, 1, 1, 3, 0, 1},
                      {N, N, N, kBlue, kRed, N, N, N}},
        RunLengthCase{"rle8_early_end_of_line", 8, 4, 2, {2, 1, 0, 0, 1, 2, 0, 0, 0, 1},
                      {kRed, N, N, N, W, W, N, N}},
        RunLengthCase{"rle8_early_end_of_bitmap", 8, 4, 2, {4, 2, 0, 1},
                      {N, N, N, N, kRed, kRed, kRed, kRed}},
        RunLengthCase{"rle8_stream_ends_after_last_row", 8, 4, 2, {4, 1, 0, 0, 4, 2, 0, 0},
                      {kRed, kRed, kRed, kRed, W, W, W, W}},
        RunLengthCase{"rle4_runs_alternate_nibbles", 4, 4, 2, {4, 0x23, 0, 0, 3, 0x10, 0, 0, 0, 1},
                      {W, B, W, N, kRed, kBlue, kRed, kBlue}},
        RunLengthCase{"rle4_literal_three_pixels_two_bytes", 4, 4, 2,
                      {0, 3, 0x12, 0x30, 1, 0x00, 0, 0, 0, 4, 0x32, 0x10, 0, 1},
                      {kBlue, kRed, W, B, W, kRed, kBlue, B}},
        RunLengthCase{"rle4_literal_five_pixels_padded_to_four_bytes", 4, 6, 1,
                      {0, 5, 0x12, 0x31, 0x20, 0xEE, 1, 0x30, 0, 1},
                      {W, kRed, kBlue, W, kRed, kBlue}},
        RunLengthCase{"rle4_delta", 4, 4, 2, {0, 2, 3, 1, 1, 0x20, 0, 1},
                      {N, N, N, kRed, N, N, N, N}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// RLE must be walked whole, but only the visible corner is kept, however wide the rows.
TEST(RunLengthTest, WidePictureKeepsOnlyTheVisibleCorner) {
    // Rows are stored bottom first, so the 49 visible rows are the last of the 60 in the stream
    // and the first 11 have to be read merely to reach them.
    std::vector<std::uint8_t> stream;
    for (int row = 0; row < 60; ++row) {
        // 300 pixels per row: 83 white, one red at column 83, then blue to the edge.
        const std::uint8_t runs[] = {83, 1, 1, 2, 216, 3, 0, 0};
        // The runs add up to 83 + 1 + 216 = 300, the exact width, and the 0, 0 then moves to the
        // next row. One pixel more would be an error, because a run may not leave the picture.
        stream.insert(stream.end(), std::begin(runs), std::end(runs));
    }
    // The pair 0, 1 ends the bitmap.
    stream.push_back(0);
    stream.push_back(1);
    RunLengthCase c{"wide", 8, 300, 60, stream, {}};
    LoadResult result = Decode(MakeBmp(RunLength(c)));
    ASSERT_TRUE(result) << result.reason();
    const Picture &picture = result.picture();
    EXPECT_EQ(picture.width(), 300);
    EXPECT_EQ(picture.height(), 60);
    // The true size is still reported, while the kept size is that of the surface. The two must
    // not be mixed up: pixel coordinates are bounded by the kept size.
    EXPECT_EQ(picture.keptWidth(), 84);
    EXPECT_EQ(picture.keptHeight(), 49);
    // Column 83 is the last one kept and the red run covers it alone. A run clipped one pixel too
    // early or too late would leave white or blue there.
    for (int y = 0; y < 49; ++y) {
        EXPECT_EQ(picture.pixel(0, y), W);
        EXPECT_EQ(picture.pixel(83, y), kRed);
    }
}

// A skipped pixel is not drawn: the surface's background shows there, whatever it is.
TEST(RunLengthTest, SkippedPixelsShowTheSurfaceBackground) {
    // One black pixel and then the end of the bitmap, so the second pixel of the row is never
    // drawn.
    RunLengthCase c{"skip", 8, 2, 1, {1, 0, 0, 1}, {}};
    LoadResult result = Decode(MakeBmp(RunLength(c)));
    ASSERT_TRUE(result) << result.reason();
    // Grey is included because a decoder that filled gaps with black or white would pass with one
    // of the other two backgrounds. A new surface is made for each colour, and the same decoded
    // picture serves all three.
    for (PixelColor background : {kWhite, kBlack, PixelColor{0x808080}}) {
        PictureSurface surface(background);
        surface.SetPicture(result.picture());
        EXPECT_EQ(surface.Point(0, 0), B);
        EXPECT_EQ(surface.Point(1, 0), background);
    }
}

// The one red pixel sits at the last kept column and row. Being off by one in either direction
// finds white, so this pins both the clipping and the bottom-up row order for uncompressed data.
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

// A picture of any size costs the same: a sparse 20000 × 20000 file (1.2 GB on paper) loads
// with its true size from the few rows the surface shows. Whole, it is over the budget.
TEST(BitmapRowTest, HugeSparseFileLoadsItsVisibleCorner) {
    // Both loads happen while the file exists; the asserts come after it has been removed.
    const fs::path file = fs::path(::testing::TempDir()) / "velabrin_sparse_20000.bmp";
    // The visible top row is the file's last row; the rows below it stay unwritten.
    const std::uint64_t size = 54 + std::uint64_t{60000} * 20000;
    // The helper stores a red pixel at column 0 and white beside it. What it leaves out is a hole
    // that takes up length in the file but reads as zeros.
    ASSERT_TRUE(testing::WriteSparseBmp(file, 20000, 20000, 2, 1,
                                        [](int x, int) { return x == 0 ? kRed : W; }));
    // Confirms that the file really has its full length; otherwise the load could be refused as
    // truncated and the test would prove nothing about size.
    ASSERT_EQ(fs::file_size(file), size);

    // The default extent reads the corner and must succeed on the same file that the next load
    // refuses.
    LoadResult result = LoadBitmapFile(file);
    // Whole, it would take 1.6 GB: refused from its header, with its size.
    LoadResult whole = LoadBitmapFile(file, PictureExtent::Whole);
    // Removed before the first assert that could end the test, so a failure does not leave a file
    // of this length behind.
    fs::remove(file);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), BitmapError::PictureTooLarge);
    EXPECT_NE(whole.reason().find("20000 × 20000"), std::string::npos) << whole.reason();
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(result.picture().width(), 20000);
    EXPECT_EQ(result.picture().height(), 20000);
    EXPECT_EQ(result.picture().pixel(0, 0), kRed);
    EXPECT_EQ(result.picture().pixel(1, 0), W);
    EXPECT_EQ(result.picture().pixel(0, 1), B); // an unwritten row reads as zero bytes
}

// The size the help text tells users to make: column 84 is outside the surface, so black there
// changes nothing in the code.
TEST(BitmapRowTest, HelpTextSizeLosesTheRightmostColumn) {
    // The picture is one column wider than the surface, and that column, index 84, is the only
    // black one.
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
    // The picture is handed over to the surface here; nothing below reads result again.
    surface.SetPicture(result.takePicture());
    FixedCodeOptions options;
    StringCodeText text;
    Generator generator(state, surface, options, text);
    // The conversion has to run before bytes() is compared.
    generator.ConvertImage();
    // The code covers 84 × 48 pixels at eight to a byte, which is 504 bytes. White gives clear
    // bits, so any trace of the black column would show as a byte other than zero.
    EXPECT_EQ(generator.bytes(), std::vector<std::uint8_t>(504, 0));
}

// ---------------------------------------------------------------------------------------------

// Larger than the surface both ways, in four colours drawn irregularly, so that the pixels
// beyond the corner are checked as well as those in it.
constexpr int kWholeWidth = 100;
constexpr int kWholeHeight = 60;

// Gives an index from 0 to 3 for every position of the drawing. At (4, 3) it is 4 / 3 = 1, plus
// 15, plus 12 % 7 = 5, so 21 % 4 = 1. The product term keeps rows from being shifted copies of one
// another, so a row or column mix-up shows.
int WholeIndex(int x, int y) {
    return (x / 3 + y * 5 + (x * y) % 7) % 4;
}

struct WholeCase {
    const char *name;
    BmpFixture fixture;
    // Indexed by WholeIndex, so it must have four entries even when the file has fewer colours;
    // the one-bit case repeats its two.
    std::vector<PixelColor> colors; // what each of the drawing's four indices decodes to
};

// Runs one drawing through the depths and storage orders listed in its table.
class WholeBitmapTest : public ::testing::TestWithParam<WholeCase> {};

// Decodes the same bytes twice. The whole picture is checked against the drawing's formula, and
// the corner is then checked against the whole, so an error in either path is found and the two
// paths cannot drift apart.
TEST_P(WholeBitmapTest, KeepsEveryPixel) {
    const WholeCase &c = GetParam();
    const std::vector<std::uint8_t> bytes = MakeBmp(c.fixture);
    LoadResult whole = Decode(bytes, PictureExtent::Whole);
    ASSERT_TRUE(whole) << whole.reason();
    const Picture &picture = whole.picture();
    EXPECT_EQ(picture.width(), kWholeWidth);
    EXPECT_EQ(picture.height(), kWholeHeight);
    // Fatal, because the loop below reads every position up to the full size, and those outside
    // the kept area may not be read.
    ASSERT_EQ(picture.keptWidth(), kWholeWidth);
    ASSERT_EQ(picture.keptHeight(), kWholeHeight);
    for (int y = 0; y < kWholeHeight; ++y)
        for (int x = 0; x < kWholeWidth; ++x)
            ASSERT_EQ(picture.pixel(x, y), c.colors[static_cast<std::size_t>(WholeIndex(x, y))])
                << x << "," << y;

    LoadResult corner = Decode(bytes);
    ASSERT_TRUE(corner) << corner.reason();
    // Corner clips the whole picture to the surface, while KeptPixels takes everything the other
    // decode kept. Equal lists mean the same area as well as the same colours.
    EXPECT_EQ(Corner(picture), KeptPixels(corner.picture()));
}

// `values[i]` is the stored value of the drawing's index i (taken modulo their count).
BmpFixture WholeDrawing(std::uint16_t bits, std::vector<std::uint32_t> values,
                        std::vector<PixelColor> palette = {}) {
    // The number of values must suit the depth and may not be zero, since it is used as a divisor.
    BmpFixture f;
    f.width = kWholeWidth;
    f.height = kWholeHeight;
    f.bitsPerPixel = bits;
    f.palette = std::move(palette);
    // With the two values of the one-bit case, indices 2 and 3 wrap round to 0 and 1, which is why
    // that case expects black, white, black, white.
    f.pixel = [values](int x, int y) {
        return values[static_cast<std::size_t>(WholeIndex(x, y)) % values.size()];
    };
    return f;
}

// The drawing as a run-length stream, bottom row first, one repeated run per stretch of one
// colour.
BmpFixture WholeRunLength(std::uint16_t bits) {
    std::vector<std::uint8_t> stream;
    // Starts at the last row because run-length data is stored from the bottom up; the drawing's
    // own y counts from the top.
    for (int y = kWholeHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWholeWidth;) {
            const int index = WholeIndex(x, y);
            int end = x + 1;
            // Extends the run while the index stays the same and stops at the right edge. A run
            // holds at least one pixel, so the loop over x moves forward, and at most 100, so its
            // length fits in the single byte it is stored in.
            while (end < kWholeWidth && WholeIndex(end, y) == index)
                ++end;
            stream.push_back(static_cast<std::uint8_t>(end - x));
            // A 4-bit run alternates between the two halves of its byte, so the index is written
            // in both: 3 becomes 0x33. Leaving one half at zero would make every second pixel
            // black.
            stream.push_back(static_cast<std::uint8_t>(bits == 4 ? index << 4 | index : index));
            x = end;
        }
        // Ends the row, including the topmost one. The next pair of the stream then belongs to the
        // row above.
        stream.insert(stream.end(), {0, 0});
    }
    // Marks the end of the bitmap after all rows have been written.
    stream.insert(stream.end(), {0, 1});
    BmpFixture f;
    f.width = kWholeWidth;
    f.height = kWholeHeight;
    f.bitsPerPixel = bits;
    f.compression = bits == 8 ? 1 : 2;
    f.palette = kFour;
    f.pixelData = stream;
    return f;
}

// The stored values for the palette depths, where the drawing's index goes into the file
// unchanged.
const std::vector<std::uint32_t> kFourIndices = {0, 1, 2, 3};
// For 24 bits the fixture takes colours in PixelColor order, so the stored values are the expected
// colours themselves. They are held as 32-bit numbers because that is what the drawing function
// returns.
const std::vector<std::uint32_t> kFourColors = {B, W, kRed, kBlue};

// All but the one-bit case expect kFour, so the stored values are chosen to decode to it. The raw
// 16- and 32-bit forms have red in the high bits: 0x7C00 or 0xF800, and 0xFF0000. The run-length
// cases show the same drawing through a separate decoding path.
INSTANTIATE_TEST_SUITE_P(
    Variants, WholeBitmapTest,
    ::testing::Values(
        WholeCase{"one_bit", WholeDrawing(1, {0, 1}, {B, W}), {B, W, B, W}},
        WholeCase{"two_bit", WholeDrawing(2, kFourIndices, kFour), kFour},
        WholeCase{"four_bit", WholeDrawing(4, kFourIndices, kFour), kFour},
        WholeCase{"eight_bit", WholeDrawing(8, kFourIndices, kFour), kFour},
        WholeCase{"eight_bit_top_down", TopDown(WholeDrawing(8, kFourIndices, kFour)), kFour},
        WholeCase{"sixteen_bit_555", WholeDrawing(16, {0, 0x7FFF, 0x7C00, 0x001F}), kFour},
        WholeCase{"sixteen_bit_565_bitfields",
                  WithMasks(WholeDrawing(16, {0, 0xFFFF, 0xF800, 0x001F}), kBitfields,
                            {0xF800, 0x07E0, 0x001F}),
                  kFour},
        WholeCase{"twenty_four_bit", WholeDrawing(24, kFourColors), kFour},
        WholeCase{"twenty_four_bit_top_down", TopDown(WholeDrawing(24, kFourColors)), kFour},
        WholeCase{"thirty_two_bit", WholeDrawing(32, {0, 0xFFFFFF, 0xFF0000, 0x0000FF}), kFour},
        WholeCase{"os2_core_header", WithHeaderSize(WholeDrawing(24, kFourColors), 12), kFour},
        WholeCase{"rle8", WholeRunLength(8), kFour}, WholeCase{"rle4", WholeRunLength(4), kFour}),
    [](const auto &info) { return std::string(info.param.name); });

// A whole picture over the budget is refused from its header, before anything is allocated: a
// run-length file of a few bytes can claim any size. The surface's corner is read as ever.
TEST(WholeBitmapTest, SizeIsCheckedAgainstTheBudget) {
    // 4000 × 4000 is exactly 16,000,000 pixels and must be accepted; one more column gives
    // 16,004,000 and must not. The pair fixes the limit as inclusive.
    const struct {
        std::int32_t width;
        std::int32_t height;
        bool fits;
    } cases[] = {
        {4000, 4000, true}, // exactly 16 megapixels
        {4001, 4000, false},
        {20000, 20000, false},
    };
    for (const auto &c : cases) {
        // Also the text that the refusal must contain, so the message is checked to give the width
        // first and the true size.
        const std::string size =
            std::to_string(c.width) + " × " + std::to_string(c.height) + " pixels";
        // The stream is just the end-of-bitmap command, valid for a picture of any size. The files
        // stay tiny, and the refusals can come only from the dimensions in the header.
        const std::vector<std::uint8_t> bytes =
            MakeBmp(RunLength({"", 8, c.width, c.height, {0, 1}, {}}));
        // The corner is limited by the surface and not by the budget, so all three sizes load this
        // way.
        EXPECT_TRUE(Decode(bytes)) << size;
        LoadResult whole = Decode(bytes, PictureExtent::Whole);
        // An accepted picture must have kept its full size; the checks for a refusal below do not
        // apply to it.
        if (c.fits) {
            ASSERT_TRUE(whole) << size << ": " << whole.reason();
            EXPECT_EQ(whole.picture().keptWidth(), c.width);
            EXPECT_EQ(whole.picture().keptHeight(), c.height);
            continue;
        }
        ASSERT_FALSE(whole) << size;
        EXPECT_EQ(whole.error(), BitmapError::PictureTooLarge) << size;
        EXPECT_NE(whole.reason().find(size), std::string::npos) << whole.reason();
        EXPECT_NE(whole.reason().find("grande demais"), std::string::npos) << whole.reason();
    }
}

// ---------------------------------------------------------------------------------------------

struct ErrorCase {
    const char *name;
    // The finished file, unlike the tables above that hold fixtures, because most cases patch or
    // cut bytes after the file is built.
    std::vector<std::uint8_t> bytes;
    BitmapError error;
    // A fragment of the message, usually the offending number or the word that names the problem.
    // The rest of the wording can change without touching the table.
    const char *reasonPart;
};

// Runs each damaged file of the table through the same three checks.
class BitmapErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The error code is checked along with the text, so that a file refused for a different reason
// than the intended one does not pass.
TEST_P(BitmapErrorTest, RefusedWithAReason) {
    const ErrorCase &c = GetParam();
    LoadResult result = Decode(c.bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_NE(result.reason().find(c.reasonPart), std::string::npos) << result.reason();
}

// A black 16-bit picture whose BI_BITFIELDS masks are the point of the case.
std::vector<std::uint8_t> Masked16(std::vector<std::uint32_t> masks) {
    // All pixels are zero, so they are black under any masks and the masks are the only thing that
    // can be refused.
    return MakeBmp(WithMasks(Values(16, {0, 0, 0, 0, 0, 0}), kBitfields, std::move(masks)));
}

// The smallest valid file that the damaged cases start from. By the format it has 54 bytes of
// headers, 8 of palette and two 4-byte rows, 70 in all, so removing the last byte cuts into the
// last row.
std::vector<std::uint8_t> GoodFile() {
    return MakeBmp(OneBit({B, W}));
}

// Patched offsets are 10 for the start of the pixels, 14 header size, 18 width, 22 height, 26
// planes, 28 bits and 30 compression. Positions in messages count from zero at the top left: a run
// of 5 in a 4 × 2 picture starts on the bottom row, which is "linha 1". The delta case draws 2
// pixels and skips 3, reaching column 5 of 4. Height 0x80000000 is refused because its positive
// value does not fit in 32 signed bits. Masks 0xF800 and 0x0FE0 share bit 0x0800.
INSTANTIATE_TEST_SUITE_P(
    Broken, BitmapErrorTest,
    ::testing::Values(
        ErrorCase{"empty", {}, BitmapError::NotBitmap, "vazio"},
        ErrorCase{"one_byte", {'B'}, BitmapError::NotBitmap, "BM"},
        ErrorCase{
            "png_signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, BitmapError::NotBitmap, "BM"},
        ErrorCase{"signature_only", {'B', 'M'}, BitmapError::HeaderTruncated, "cabeçalho"},
        ErrorCase{"cut_in_info_header", Cut(GoodFile(), 30), BitmapError::HeaderTruncated,
                  "cabeçalho"},
        ErrorCase{"header_size_66", Patched(GoodFile(), 14, 66), BitmapError::UnknownHeaderSize,
                  "66"},
        ErrorCase{"header_size_huge", Patched(GoodFile(), 14, 0xFFFFFFFF),
                  BitmapError::UnknownHeaderSize, "4294967295"},
        ErrorCase{"planes_0", Patched(GoodFile(), 26, 0, 2), BitmapError::BadPlanes, "planos"},
        ErrorCase{"bits_30000", Patched(GoodFile(), 28, 30000, 2), BitmapError::UnsupportedBitDepth,
                  "30000"},
        ErrorCase{"bits_0", Patched(GoodFile(), 28, 0, 2), BitmapError::UnsupportedBitDepth,
                  "0 bits"},
        ErrorCase{"compression_jpeg", Patched(GoodFile(), 30, 4),
                  BitmapError::UnsupportedCompression, "4"},
        ErrorCase{"width_0", Patched(GoodFile(), 18, 0), BitmapError::BadDimensions, "0 × 2"},
        ErrorCase{"width_negative", Patched(GoodFile(), 18, static_cast<std::uint32_t>(-3)),
                  BitmapError::BadDimensions, "-3"},
        ErrorCase{"height_0", Patched(GoodFile(), 22, 0), BitmapError::BadDimensions, "dimensões"},
        ErrorCase{"height_int_min", Patched(GoodFile(), 22, 0x80000000), BitmapError::BadDimensions,
                  "dimensões"},
        ErrorCase{"pixels_inside_header", Patched(GoodFile(), 10, 20), BitmapError::BadPixelOffset,
                  "20"},
        ErrorCase{"pixels_past_end", Patched(GoodFile(), 10, 100000),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"last_row_cut", Cut(GoodFile(), GoodFile().size() - 1),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"huge_claim_in_small_file", Patched(Patched(GoodFile(), 18, 20000), 22, 20000),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"widest_claim", Patched(Patched(GoodFile(), 28, 24, 2), 18, 0x7FFFFFFF),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"bits_64", Patched(GoodFile(), 28, 64, 2), BitmapError::UnsupportedBitDepth,
                  "64"},
        ErrorCase{"embedded_png", Patched(GoodFile(), 30, 5), BitmapError::UnsupportedCompression,
                  "PNG"},
        ErrorCase{"os2_huffman", MakeBmp(WithMasks(OneBit({B, W}), 3, {}, 64)),
                  BitmapError::UnsupportedCompression, "Huffman"},
        ErrorCase{"os2_rle24", MakeBmp(WithMasks(Rgb(2), 4, {}, 64)),
                  BitmapError::UnsupportedCompression, "RLE24"},
        ErrorCase{"core_header_width_0", Patched(MakeBmp(WithHeaderSize(Rgb(2), 12)), 18, 0, 2),
                  BitmapError::BadDimensions, "0 × 2"},
        ErrorCase{"core_header_cut", Cut(MakeBmp(WithHeaderSize(Rgb(2), 12)), 20),
                  BitmapError::HeaderTruncated, "cabeçalho"},
        ErrorCase{"bitfields_with_24_bits", MakeBmp(WithMasks(Rgb(2), 3, {0xFF, 0xFF00, 0xFF0000})),
                  BitmapError::BadCompression, "24 bits"},
        ErrorCase{"rle8_with_4_bits", Patched(MakeBmp(Values(4, {0, 1, 2, 3, 0, 1}, kFour)), 30, 1),
                  BitmapError::BadCompression, "4 bits"},
        ErrorCase{"mask_empty", Masked16({0xF800, 0x07E0, 0}), BitmapError::BadColorMasks,
                  "azul está vazia"},
        ErrorCase{"mask_with_a_gap", Masked16({0xF00F, 0x07E0, 0x0010}), BitmapError::BadColorMasks,
                  "vermelho tem bits separados"},
        ErrorCase{"masks_overlap", Masked16({0xF800, 0x0FE0, 0x001F}), BitmapError::BadColorMasks,
                  "verde se sobrepõe à do vermelho"},
        ErrorCase{"mask_beyond_16_bits", Masked16({0x1F0000, 0x07E0, 0x001F}),
                  BitmapError::BadColorMasks, "16 bits"},
        ErrorCase{"masks_cut_off", Cut(Masked16({0xF800, 0x07E0, 0x001F}), 60),
                  BitmapError::HeaderTruncated, "cabeçalho"},
        ErrorCase{"pixels_inside_masks", Patched(Masked16({0xF800, 0x07E0, 0x001F}), 10, 60),
                  BitmapError::BadPixelOffset, "60"},
        ErrorCase{"palette_larger_than_file",
                  MakeBmp(WithColorsUsed(Values(8, {0, 1, 2, 3, 0, 1}, kFour), 1000000)),
                  BitmapError::PaletteTooLarge, "1000000 cores"},
        ErrorCase{"index_outside_declared_palette",
                  MakeBmp(WithColorsUsed(Values(8, {0, 1, 2, 5, 0, 1}, kFour), 4)),
                  BitmapError::IndexOutsidePalette, "coluna 0, linha 1 usa a cor 5"},
        ErrorCase{"rle_index_outside_declared_palette",
                  MakeBmp(WithColorsUsed(RunLength({"", 8, 4, 1, {4, 9, 0, 1}, {}}), 4)),
                  BitmapError::IndexOutsidePalette, "cor 9"},
        ErrorCase{"rle_top_down", MakeBmp(TopDown(RunLength({"", 8, 4, 1, {4, 1, 0, 1}, {}}))),
                  BitmapError::BadCompression, "altura negativa"},
        ErrorCase{"rle_run_past_right_edge", MakeBmp(RunLength({"", 8, 4, 2, {5, 1, 0, 1}, {}})),
                  BitmapError::RunOutsidePicture, "coluna 0, linha 1"},
        ErrorCase{"rle_literal_past_right_edge",
                  MakeBmp(RunLength({"", 8, 4, 1, {2, 1, 0, 3, 1, 1, 1, 0, 0, 1}, {}})),
                  BitmapError::RunOutsidePicture, "literal"},
        ErrorCase{"rle4_run_past_right_edge",
                  MakeBmp(RunLength({"", 4, 3, 1, {4, 0x11, 0, 1}, {}})),
                  BitmapError::RunOutsidePicture, "repetida"},
        ErrorCase{"rle_delta_past_top", MakeBmp(RunLength({"", 8, 4, 2, {0, 2, 0, 3, 0, 1}, {}})),
                  BitmapError::RunOutsidePicture, "deslocamento"},
        ErrorCase{"rle_delta_past_right_edge",
                  MakeBmp(RunLength({"", 8, 4, 2, {2, 1, 0, 2, 3, 0, 0, 1}, {}})),
                  BitmapError::RunOutsidePicture, "deslocamento"},
        ErrorCase{"rle_run_above_top_row",
                  MakeBmp(RunLength({"", 8, 4, 1, {4, 1, 0, 0, 1, 1, 0, 1}, {}})),
                  BitmapError::RunOutsidePicture, "sai da imagem"},
        ErrorCase{"rle_stream_stops_mid_picture", MakeBmp(RunLength({"", 8, 4, 2, {4, 1}, {}})),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"rle_stream_cut_in_literal", MakeBmp(RunLength({"", 8, 4, 1, {0, 4, 1, 2}, {}})),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"rle_stream_cut_in_delta", MakeBmp(RunLength({"", 8, 4, 2, {0, 2, 1}, {}})),
                  BitmapError::PixelDataTruncated, "incompletos"},
        ErrorCase{"rle_no_pixel_data", Cut(MakeBmp(RunLength({"", 8, 4, 2, {0, 1}, {}})), 70),
                  BitmapError::PixelDataTruncated, "incompletos"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(LoadBitmapFileTest, ReadsAFileByItsPath) {
    // A folder of its own keeps the files together and serves as the path for the directory check.
    const fs::path folder = fs::path(::testing::TempDir()) / "velabrin_load_test";
    fs::create_directories(folder);
    // The name has letters outside ASCII, given as UTF-8, to check that the path reaches the
    // system unchanged.
    const fs::path file = folder / fs::u8path("Coração.bmp");
    testing::WriteBytes(file, GoodFile());

    LoadResult result = LoadBitmapFile(file);
    ASSERT_TRUE(result) << result.reason();
    // The file and the same bytes in memory must give equal pixels, so loading adds nothing but
    // the reading.
    EXPECT_EQ(KeptPixels(result.picture()), KeptPixels(Decode(GoodFile()).picture()));

    // A missing file must be reported as such, with a message about the file and not about its
    // content.
    LoadResult missing = LoadBitmapFile(folder / "nao_existe.bmp");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), BitmapError::CannotOpen);
    EXPECT_NE(missing.reason().find("não existe"), std::string::npos);

    // A directory exists but holds no picture data; the reason has to call it a folder.
    LoadResult directory = LoadBitmapFile(folder);
    ASSERT_FALSE(directory);
    EXPECT_NE(directory.reason().find("pasta"), std::string::npos);

    // A named pipe would block the open until someone writes to it.
    const fs::path pipe = folder / "fila.bmp";
    // Creating the pipe fails if the name is already taken, so the folder is removed at the end of
    // the test to let the next run start afresh.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LoadResult fifo = LoadBitmapFile(pipe);
    ASSERT_FALSE(fifo);
    EXPECT_NE(fifo.reason().find("arquivo comum"), std::string::npos) << fifo.reason();
    // A device that yields zeros without end: reading it to the finish would not return. It has to
    // be refused by its file type before any content is read.
    LoadResult device = LoadBitmapFile("/dev/zero");
    ASSERT_FALSE(device);
    EXPECT_NE(device.reason().find("arquivo comum"), std::string::npos) << device.reason();
    fs::remove_all(folder);
}

TEST(LoadBitmapFileTest, UnreadableFileGivesTheSystemsReason) {
    // Root passes permission checks, so the file would load and the test would fail for no fault
    // of the loader.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const fs::path file = fs::path(::testing::TempDir()) / "velabrin_unreadable.bmp";
    testing::WriteBytes(file, GoodFile());
    // Taken away after writing, since the file could not be opened for writing afterwards.
    // Removing it below still works, because that depends on the permissions of the folder.
    fs::permissions(file, fs::perms::none);
    LoadResult result = LoadBitmapFile(file);
    // Comes before the asserts so that a failure leaves no unreadable file for the next run to
    // stumble over.
    fs::remove(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BitmapError::CannotOpen);
    // Compared in full, since the text is the system's reason put in the user's language and
    // nothing else belongs in it.
    EXPECT_EQ(result.reason(), "permissão negada");
}

struct SuiteCase {
    // Relative to the suite's folder; the first part is the subfolder and is kept in the test's
    // name.
    const char *file;
    bool decodes;
    BitmapError error; // when refused
    // The size shared by most files of the suite, so that only the exceptions in the table state
    // their own.
    int width = 127;
    int height = 64;
};

// Serves the three tables of files below. The plain tests of the same name work on groups of files
// and take no parameter.
class BmpSuiteTest : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuiteTest, KnownFiles) {
    // Placed first because it leaves the test body at once when the suite is missing, before any
    // path is used.
    REQUIRE_SUITE();
    const SuiteCase &c = GetParam();
    // Each file is loaded for both extents, because they may take different paths through the
    // decoder and must still agree on whether the file is acceptable and why not.
    LoadResult result = LoadBitmapFile(kSuite / c.file);
    LoadResult whole = LoadBitmapFile(kSuite / c.file, PictureExtent::Whole);
    if (c.decodes) {
        ASSERT_TRUE(result) << result.reason();
        EXPECT_EQ(result.picture().width(), c.width);
        EXPECT_EQ(result.picture().height(), c.height);
        // The whole picture keeps every pixel, and its corner is the one the surface shows.
        ASSERT_TRUE(whole) << whole.reason();
        EXPECT_EQ(whole.picture().keptWidth(), c.width);
        EXPECT_EQ(whole.picture().keptHeight(), c.height);
        EXPECT_EQ(Corner(whole.picture()), KeptPixels(result.picture()));
    } else {
        // Both loads must give the same error. A fault noticed for one extent only would make a
        // file's fate depend on who opens it.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error) << result.reason();
        EXPECT_FALSE(result.reason().empty());
        ASSERT_FALSE(whole);
        EXPECT_EQ(whole.error(), c.error) << whole.reason();
    }
}

// GoogleTest takes letters, digits and underscores in a name, so "g/pal8-0.bmp" becomes
// "g_pal8_0_bmp". Two files that differ only in punctuation would collide and be rejected as
// duplicates.
std::string SuiteName(const char *file) {
    std::string name = file;
    // The cast matters for bytes above 127: isalnum is undefined for negative values, and char may
    // be signed.
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// The error is filled with a default that the test does not look at when the file decodes.
SuiteCase Good(const char *file, int width = 127, int height = 64) {
    return {file, true, {}, width, height};
}

// Width and height keep their defaults, which are not read for a refused file.
SuiteCase Refused(const char *file, BitmapError error) {
    return {file, false, error};
}

// Every good file.
INSTANTIATE_TEST_SUITE_P(
    Good, BmpSuiteTest,
    ::testing::Values(Good("g/pal1.bmp"), Good("g/pal1bg.bmp"), Good("g/pal1wb.bmp"),
                      Good("g/pal4.bmp"), Good("g/pal4gs.bmp"), Good("g/pal4rle.bmp"),
                      Good("g/pal8-0.bmp"), Good("g/pal8.bmp"), Good("g/pal8gs.bmp"),
                      Good("g/pal8nonsquare.bmp", 127, 32), Good("g/pal8os2.bmp"),
                      Good("g/pal8rle.bmp"), Good("g/pal8topdown.bmp"), Good("g/pal8v4.bmp"),
                      Good("g/pal8v5.bmp"), Good("g/pal8w124.bmp", 124, 61),
                      Good("g/pal8w125.bmp", 125, 62), Good("g/pal8w126.bmp", 126, 63),
                      Good("g/rgb16-565.bmp"), Good("g/rgb16-565pal.bmp"), Good("g/rgb16.bmp"),
                      Good("g/rgb16bfdef.bmp"), Good("g/rgb24.bmp"), Good("g/rgb24pal.bmp"),
                      Good("g/rgb32.bmp"), Good("g/rgb32bf.bmp"), Good("g/rgb32bfdef.bmp")),
    [](const auto &info) { return SuiteName(info.param.file); });

// Every bad file is refused, except those whose only fault is a size or density field that
// decoding does not need.
INSTANTIATE_TEST_SUITE_P(
    Bad, BmpSuiteTest,
    ::testing::Values(Good("b/badbitssize.bmp"), Good("b/badfilesize.bmp"), Good("b/baddens1.bmp"),
                      Good("b/baddens2.bmp"),
                      Refused("b/badbitcount.bmp", BitmapError::UnsupportedBitDepth),
                      Refused("b/badplanes.bmp", BitmapError::BadPlanes),
                      Refused("b/badheadersize.bmp", BitmapError::UnknownHeaderSize),
                      Refused("b/badwidth.bmp", BitmapError::BadDimensions),
                      Refused("b/badpalettesize.bmp", BitmapError::PaletteTooLarge),
                      Refused("b/badrle.bmp", BitmapError::RunOutsidePicture),
                      Refused("b/badrle4.bmp", BitmapError::RunOutsidePicture),
                      Refused("b/badrlebis.bmp", BitmapError::RunOutsidePicture),
                      Refused("b/badrle4bis.bmp", BitmapError::RunOutsidePicture),
                      Refused("b/badrleter.bmp", BitmapError::RunOutsidePicture),
                      Refused("b/badrle4ter.bmp", BitmapError::RunOutsidePicture),
                      Refused("b/pal8badindex.bmp", BitmapError::IndexOutsidePalette),
                      Refused("b/reallybig.bmp", BitmapError::PixelDataTruncated),
                      Refused("b/rgb16-880.bmp", BitmapError::BadColorMasks),
                      Refused("b/rletopdown.bmp", BitmapError::BadCompression),
                      Refused("b/shortfile.bmp", BitmapError::PixelDataTruncated),
                      Refused("x/ba-bm.bmp", BitmapError::UnknownPictureKind)),
    [](const auto &info) { return SuiteName(info.param.file); });

// The questionable files we do not read are refused for what they are.
INSTANTIATE_TEST_SUITE_P(
    Questionable, BmpSuiteTest,
    ::testing::Values(Good("q/pal1p1.bmp"), Good("q/pal2.bmp"), Good("q/pal2color.bmp"),
                      Good("q/pal4rlecut.bmp"), Good("q/pal8rletrns.bmp"), Good("q/rgb16-231.bmp"),
                      Good("q/rgba16-1924.bmp"), Good("q/rgba32-61754.bmp"),
                      Good("q/rgba32abf.bmp"),
                      Refused("q/pal1huffmsb.bmp", BitmapError::UnsupportedCompression),
                      Refused("q/rgb24rle24.bmp", BitmapError::UnsupportedCompression),
                      Refused("q/rgb24jpeg.bmp", BitmapError::UnsupportedCompression),
                      Refused("q/rgb24png.bmp", BitmapError::UnsupportedCompression),
                      Refused("q/rgba64.bmp", BitmapError::UnsupportedBitDepth)),
    [](const auto &info) { return SuiteName(info.param.file); });

// The largest difference of the three channels, not their sum, so a tolerance applies to each
// channel alone. Between 0x0A1400 and 0x0C1000 red differs by 0, green by 4 and blue by 2, giving
// 4.
int ChannelDistance(PixelColor a, PixelColor b) {
    int largest = 0;
    for (int shift : {0, 8, 16})
        largest = std::max(largest, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
    return largest;
}

// Files that store one picture in different ways must decode to the same pixels, in the
// surface's corner and whole: exactly for the same precision, within half a step for the 16-bit
// ones (5 bits: 255 / 31 / 2 ≈ 4.1). Uncovered pixels (skipped by RLE deltas) are compared only
// where both are covered.
TEST(BmpSuiteTest, SiblingsDecodeToTheSamePixels) {
    REQUIRE_SUITE();
    // The first file of a family is the one the others are measured against. g/rgb24.bmp heads
    // three families because its relatives fall into three precisions: equal, off by one at most,
    // and 16-bit.
    const struct {
        const char *reference;
        std::vector<const char *> siblings;
        int tolerance;
    } families[] = {
        {"g/pal1.bmp", {"g/pal1wb.bmp"}, 0},
        {"g/pal4.bmp", {"g/pal4rle.bmp", "q/pal4rlecut.bmp", "q/pal4rletrns.bmp"}, 0},
        {"g/pal8.bmp",
         {"g/pal8-0.bmp", "g/pal8os2.bmp", "g/pal8rle.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp",
          "g/pal8v5.bmp", "q/pal8offs.bmp", "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp",
          "q/pal8os2sp.bmp", "q/pal8os2v2.bmp", "q/pal8os2v2-16.bmp", "q/pal8os2v2-40sz.bmp",
          "q/pal8os2v2-sz.bmp", "q/pal8oversizepal.bmp", "q/pal8rlecut.bmp", "q/pal8rletrns.bmp"},
         0},
        {"g/rgb24.bmp",
         {"g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bfdef.bmp", "g/rgb32bf.bmp",
          "q/rgb24largepal.bmp", "q/rgb24lprof.bmp", "q/rgb32-xbgr.bmp", "q/rgb32fakealpha.bmp",
          "q/rgb32h52.bmp"},
         0},
        {"g/rgb24.bmp", {"q/rgb32-111110.bmp", "q/rgb32-7187.bmp"}, 1},
        {"g/rgb24.bmp",
         {"g/rgb16.bmp", "g/rgb16bfdef.bmp", "g/rgb16-565.bmp", "g/rgb16-565pal.bmp",
          "q/rgb16faketrns.bmp", "q/rgba16-5551.bmp"},
         4},
    };
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        const char *extentName = extent == PictureExtent::Whole ? "whole" : "corner";
        for (const auto &family : families) {
            // Loaded once per family and extent, and fatal if it fails, since every sibling would
            // then be compared with nothing.
            LoadResult reference = LoadBitmapFile(kSuite / family.reference, extent);
            ASSERT_TRUE(reference) << family.reference << ": " << reference.reason();
            for (const char *sibling : family.siblings) {
                LoadResult result = LoadBitmapFile(kSuite / sibling, extent);
                ASSERT_TRUE(result) << sibling << ": " << result.reason();
                const Picture &a = reference.picture();
                const Picture &b = result.picture();
                // The kept sizes have to match before the loop starts, as it uses the reference's
                // bounds to read both pictures.
                ASSERT_EQ(b.keptWidth(), a.keptWidth()) << sibling << ", " << extentName;
                ASSERT_EQ(b.keptHeight(), a.keptHeight()) << sibling << ", " << extentName;
                int worst = 0;
                // Looks for kNoPixel in the sibling, the side where the run-length files with gaps
                // appear; comparing that marker as if it were a colour would give a meaningless
                // distance. Only the worst pixel is kept, so a file that differs everywhere is
                // reported once.
                for (int y = 0; y < a.keptHeight(); ++y)
                    for (int x = 0; x < a.keptWidth(); ++x)
                        if (b.pixel(x, y) != kNoPixel)
                            worst = std::max(worst, ChannelDistance(a.pixel(x, y), b.pixel(x, y)));
                EXPECT_LE(worst, family.tolerance)
                    << sibling << " against " << family.reference << ", " << extentName;
            }
        }
    }
}

// The deltas and early ends of these files leave pixels undefined; they stay uncovered.
TEST(BmpSuiteTest, RunLengthGapsStayUncovered) {
    REQUIRE_SUITE();
    for (const char *file :
         {"q/pal4rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8rlecut.bmp", "q/pal8rletrns.bmp"}) {
        // The corner is enough here, because it must already contain at least one gap in each of
        // these files.
        LoadResult result = LoadBitmapFile(kSuite / file);
        ASSERT_TRUE(result) << file << ": " << result.reason();
        const std::vector<PixelColor> pixels = KeptPixels(result.picture());
        // Guards the sibling comparison above, which passes over uncovered pixels: here the gaps
        // must be present and not filled with some colour.
        EXPECT_NE(std::find(pixels.begin(), pixels.end(), kNoPixel), pixels.end()) << file;
    }
}

// Whatever the suite holds, each file ends as a picture or as a reason; never a crash.
TEST(BmpSuiteTest, EveryFileEndsAsPictureOrReason) {
    REQUIRE_SUITE();
    // Counted so that an empty suite does not pass as a success.
    int files = 0;
    for (const char *folder : {"g", "q", "b", "x"}) {
        // Takes whatever the folders contain, with no table to keep up to date. A missing folder
        // makes the iterator throw, which fails the test.
        for (const auto &entry : fs::directory_iterator(kSuite / folder)) {
            LoadResult result = LoadBitmapFile(entry.path());
            // Which files are refused is settled by the tables above; here a refusal merely has to
            // explain itself.
            if (!result) {
                EXPECT_FALSE(result.reason().empty()) << entry.path();
            }
            ++files;
        }
    }
    EXPECT_GT(files, 0) << "the BMP suite at " << kSuite << " is empty";
}

// ---------------------------------------------------------------------------------------------

struct SniffCase {
    const char *name;
    // Just the first bytes and not a valid picture, as recognition may depend on nothing beyond
    // them.
    std::vector<std::uint8_t> start;
    PictureKind kind;
};

// Runs the table of signatures below.
class SniffTest : public ::testing::TestWithParam<SniffCase> {};

// The length is passed along with the bytes, so a start shorter than a signature must be answered
// without reading past its end.
TEST_P(SniffTest, RecognisesTheKindByItsFirstBytes) {
    const SniffCase &c = GetParam();
    EXPECT_EQ(SniffPictureKind(c.start.data(), c.start.size()), c.kind);
}

// The near misses matter as much as the matches: half of the PNG signature is not enough, and an
// icon header that announces zero images is not an icon. Icons and cursors differ in the third
// byte, 1 or 2, and count as the same kind. "BA" is an OS/2 bitmap array, which is not read
// although it also starts with B.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SniffTest,
    ::testing::Values(SniffCase{"bitmap", {'B', 'M', 0, 0}, PictureKind::Bitmap},
                      SniffCase{"png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, PictureKind::Png},
                      SniffCase{"png_cut", {0x89, 'P', 'N', 'G'}, PictureKind::Unknown},
                      SniffCase{"gif87a", {'G', 'I', 'F', '8', '7', 'a'}, PictureKind::Gif},
                      SniffCase{"gif89a", {'G', 'I', 'F', '8', '9', 'a'}, PictureKind::Gif},
                      SniffCase{"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, PictureKind::Jpeg},
                      SniffCase{"icon", {0, 0, 1, 0, 1, 0}, PictureKind::Icon},
                      SniffCase{"cursor", {0, 0, 2, 0, 1, 0}, PictureKind::Icon},
                      SniffCase{"icon_without_images", {0, 0, 1, 0, 0, 0}, PictureKind::Unknown},
                      SniffCase{"os2_array", {'B', 'A', 0, 0}, PictureKind::Unknown},
                      SniffCase{"empty", {}, PictureKind::Unknown}),
    [](const auto &info) { return std::string(info.param.name); });

// Content of no kind we read is refused with one reason that lists the kinds we do read.
TEST(PictureKindTest, UnknownContentIsRefusedNamingTheKindsRead) {
    // Plain text that matches no signature, so the refusal comes from recognition and not from one
    // of the decoders.
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    const LoadResult unknown = DecodePicture(text.data(), text.size());
    EXPECT_EQ(unknown.error(), BitmapError::UnknownPictureKind);
    // Compared in full, because the list of kinds is shown to the user and has to be revised here
    // whenever a kind is added.
    EXPECT_EQ(unknown.reason(),
              "não é uma imagem de um tipo conhecido (bitmap BMP, PNG, GIF, JPEG ou ícone)");
    // A good bitmap goes through the same entry point, which shows that the refusal above was
    // about the content.
    const std::vector<std::uint8_t> bmp = MakeBmp(OneBit({B, W}));
    EXPECT_TRUE(DecodePicture(bmp.data(), bmp.size()));
}

} // namespace
} // namespace velabrin
