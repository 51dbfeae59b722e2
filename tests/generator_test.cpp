/*
 * Checks conversion from picture pixels to finished table text, and around it the rules for names,
 * requests and row packing. In the conversion tests a picture goes onto an 84 by 49 surface,
 * options are set, and the generator produces 504 bytes and C or assembler text. The bytes are six
 * banks of 84 columns starting at rows 0, 9, 17, 25, 33 and 41, so column x of bank n is byte (n -
 * 1) * 84 + x and row 8 belongs to no bank. A Bench holds all the state of a conversion: a new one
 * gives a clean start, a reused one shows what carries over.
 */
#include "conversion_request.h"
#include "display_description.h"
#include "expected_text.h"
#include "generator.h"
#include "table_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using testing::Layout;
using testing::UniformText;

// Options that a test can change between conversions. The fields are public and the overrides read
// them at call time, so a new value takes effect without building another generator. The defaults
// are C, hexadecimal, not inverted and with declarations; tests that set only some fields count on
// the rest, as LayoutEndingTest does when it expects zeros written as 0x0.
class MutableOptions final : public CodeOptions {
public:
    Language language() const override { return m_language; }
    NumberBase base() const override { return m_base; }
    bool invert() const override { return m_invert; }
    bool imageOnly() const override { return m_imageOnly; }

    Language m_language = Language::C;
    NumberBase m_base = NumberBase::Hexadecimal;
    bool m_invert = false;
    bool m_imageOnly = false;
};

// Everything one conversion needs, wired as the program wires it.
struct Bench {
    GeneratorState state;
    // White shows wherever no picture reaches, so with the default options a bench without a
    // picture converts to 504 zero bytes.
    PictureSurface surface{kWhite};
    MutableOptions options;
    StringCodeText text;
    // Has to stay the last member: members are initialised in declaration order and this one is
    // built from the four above. Tests go on changing the surface and the options afterwards and
    // expect the next conversion to see the change.
    Generator generator{state, surface, options, text};

    // Returns a reference into the bench's own text, so it is valid only while the bench lives,
    // and the next conversion changes what it shows. The text holds the latest conversion alone:
    // CarryOverTest converts nine times on one bench and compares the whole text each time.
    const std::string &convert() {
        generator.ConvertImage();
        return text.text();
    }
};

struct Dot {
    int x;
    int y;
    PixelColor color;
};

// Dots are applied in order, so the later of two dots on one position wins. The default size
// covers the surface exactly; the background can then show only through a dot coloured kNoPixel.
Picture WhiteWith(const std::vector<Dot> &dots, int width = 84, int height = 49) {
    Picture picture(width, height, kWhite);
    for (const Dot &dot : dots)
        picture.setPixel(dot.x, dot.y, dot.color);
    return picture;
}

// ---------------------------------------------------------------------------------------------

struct PointCase {
    const char *name;
    // A width of 0 stands for a surface that never gets a picture.
    int width;
    int height;
    int x;
    int y;
    PixelColor expected;
};

class PointTest : public ::testing::TestWithParam<PointCase> {};

// The background 0x123456 differs from black, from the red corner and from kNoPixel, so the value
// returned tells which source answered.
TEST_P(PointTest, ShowsPictureBackgroundOrNothing) {
    const PointCase &c = GetParam();
    PictureSurface surface(0x123456);
    if (c.width > 0) {
        Picture picture(c.width, c.height, kBlack);
        // The corner pixel exists only in a picture of at least 84 by 49. Its own colour shows
        // that the last visible position reads exactly that pixel and not a black neighbour.
        if (c.width > 83 && c.height > 48)
            picture.setPixel(83, 48, 0x0000FF);
        surface.SetPicture(std::move(picture));
    }
    EXPECT_EQ(surface.Point(c.x, c.y), c.expected);
}

// The surface's limits come before the picture's: a 200 by 100 picture does have a pixel at (84,
// 0), yet the answer is kNoPixel. Inside the surface but outside the picture, as at (10, 0) with a
// 10 by 10 picture, the background answers. The name of each case becomes part of the test's name,
// so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Surface, PointTest,
    ::testing::Values(PointCase{"right_of_surface", 200, 100, 84, 0, kNoPixel},
                      PointCase{"below_surface", 200, 100, 0, 49, kNoPixel},
                      PointCase{"left_of_surface", 200, 100, -1, 0, kNoPixel},
                      PointCase{"above_surface", 200, 100, 0, -1, kNoPixel},
                      PointCase{"large_picture_bottom_right_corner", 200, 100, 83, 48, 0x0000FF},
                      PointCase{"help_text_size_keeps_column_83", 85, 49, 83, 0, kBlack},
                      PointCase{"help_text_size_loses_column_84", 85, 49, 84, 0, kNoPixel},
                      PointCase{"small_picture_inside", 10, 10, 9, 9, kBlack},
                      PointCase{"small_picture_right_is_background", 10, 10, 10, 0, 0x123456},
                      PointCase{"small_picture_below_is_background", 10, 10, 0, 10, 0x123456},
                      PointCase{"no_picture_is_background", 0, 0, 40, 20, 0x123456}),
    [](const auto &info) { return std::string(info.param.name); });

// The second picture is smaller on purpose. Position (50, 30) was black in the first one and lies
// outside the second, so a pixel left over from the first would show up as black instead of white.
TEST(SurfaceTest, NewPictureReplacesTheOldOne) {
    PictureSurface surface(kWhite);
    surface.SetPicture(Picture(84, 49, kBlack));
    surface.SetPicture(Picture(2, 2, kBlack));
    EXPECT_EQ(surface.Point(1, 1), kBlack);
    EXPECT_EQ(surface.Point(50, 30), kWhite);
}

// ---------------------------------------------------------------------------------------------

struct CHeaderCase {
    const char *name;
    std::int16_t startRow;
    const char *column;
    const char *headerBefore;
    const char *separatorBefore;
    const char *headerAfter;
    const char *separatorAfter;
};

class CabecarioCTest : public ::testing::TestWithParam<CHeaderCase> {};

// Runs the header step alone on a state set by hand. The values put in beforehand let a case tell
// a field that was left alone from one that was set, and the text must stay empty because this
// step only prepares the state and writes nothing itself.
TEST_P(CabecarioCTest, SetsDeclarationAndClosingBrace) {
    const CHeaderCase &c = GetParam();
    Bench bench;
    bench.state.StartRow = c.startRow;
    bench.state.ColumnText = c.column;
    bench.state.CHeader = c.headerBefore;
    bench.state.CSeparator = c.separatorBefore;
    bench.generator.Cabecario_C();
    EXPECT_EQ(bench.state.CHeader, c.headerAfter);
    EXPECT_EQ(bench.state.CSeparator, c.separatorAfter);
    EXPECT_EQ(bench.text.text(), "");
}

// Start row 9 gives bank 2 and each later bank starts 8 rows further, up to 41 for bank 6. Column
// 0 sets the declaration and column 1 clears it, so it is written once per bank. Column 83
// replaces the separator by the closing brace whatever it held, while column 82 still leaves the
// comma. A start row that is no bank's, such as 8, changes neither field.
INSTANTIATE_TEST_SUITE_P(
    Headers, CabecarioCTest,
    ::testing::Values(
        CHeaderCase{"bank1_column0", 0, "0", "", ",", "char const grafico1[84]={", ","},
        CHeaderCase{"bank2_column0", 9, "0", "", ",", "char const grafico2[84]={", ","},
        CHeaderCase{"bank3_column0", 17, "0", "", ",", "char const grafico3[84]={", ","},
        CHeaderCase{"bank4_column0", 25, "0", "", ",", "char const grafico4[84]={", ","},
        CHeaderCase{"bank5_column0", 33, "0", "", ",", "char const grafico5[84]={", ","},
        CHeaderCase{"bank6_column0", 41, "0", "", ",", "char const grafico6[84]={", ","},
        CHeaderCase{"column1_clears_header", 0, "1", "char const grafico1[84]={", ",", "", ","},
        CHeaderCase{"column83_closes", 0, "83", "x", ",", "", "};"},
        CHeaderCase{"column83_closes_whatever_was_there", 17, "83", "", "??", "", "};"},
        CHeaderCase{"column82_keeps_separator", 0, "82", "", ",", "", ","},
        CHeaderCase{"row8_is_no_bank", 8, "0", "keep", "sep", "keep", "sep"}),
    [](const auto &info) { return std::string(info.param.name); });

struct AsmHeaderCase {
    const char *name;
    std::int16_t startRow;
    const char *column;
    const char *appended;
};

class CabecarioAssemblerTest : public ::testing::TestWithParam<AsmHeaderCase> {};

// Unlike the C step, this one appends straight to the text. The line put in first shows that
// earlier text is kept and that, away from column 0, nothing at all is added.
TEST_P(CabecarioAssemblerTest, WritesTableHeaderAtColumnZero) {
    const AsmHeaderCase &c = GetParam();
    Bench bench;
    bench.text.append("before\r\n");
    bench.state.StartRow = c.startRow;
    bench.state.ColumnText = c.column;
    bench.generator.Cabecario_Assembler();
    EXPECT_EQ(bench.text.text(), std::string("before\r\n") + c.appended);
}

// Both conditions must hold for a header: the column is 0 and the row starts a bank. Row 8 at
// column 0 and column 5 of bank 1 each fail one of them and append nothing.
INSTANTIATE_TEST_SUITE_P(
    Headers, CabecarioAssemblerTest,
    ::testing::Values(
        AsmHeaderCase{"bank1", 0, "0",
                      "desenho_1\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n"},
        AsmHeaderCase{"bank6", 41, "0",
                      "desenho_6\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n"},
        AsmHeaderCase{"other_column", 0, "5", ""}, AsmHeaderCase{"last_column", 41, "83", ""},
        AsmHeaderCase{"row8_is_no_bank", 8, "0", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct UniformCase {
    std::string name;
    PixelColor fill;
    Language language;
    NumberBase base;
    bool invert;
    bool imageOnly;
    Layout layout;
    std::string value; // as written
    std::uint8_t byte;
};

// Builds the 32 combinations of two fills, two languages, two bases, inversion and image only. The
// name is put together from all five choices, which keeps it unique, as the test framework
// requires.
std::vector<UniformCase> UniformCases() {
    std::vector<UniformCase> cases;
    for (PixelColor fill : {kWhite, kBlack}) {
        for (Language language : {Language::C, Language::Assembler}) {
            for (NumberBase base : {NumberBase::Hexadecimal, NumberBase::Decimal}) {
                for (bool invert : {false, true}) {
                    for (bool imageOnly : {false, true}) {
                        const bool c = language == Language::C;
                        const bool hex = base == NumberBase::Hexadecimal;
                        // A dark pixel is a 1 bit unless inverted.
                        const bool on = (fill == kBlack) != invert;
                        // Hexadecimal numbers are not padded, so zero is 0x0 and not 0x00.
                        const std::string number = hex ? (on ? "0xFF" : "0x0") : (on ? "255" : "0");
                        UniformCase u;
                        u.name = std::string(fill == kWhite ? "white" : "black") +
                                 (c ? "_c" : "_asm") + (hex ? "_hex" : "_decimal") +
                                 (invert ? "_inverted" : "") +
                                 (imageOnly ? "_image_only" : "_with_commands");
                        u.fill = fill;
                        u.language = language;
                        u.base = base;
                        u.invert = invert;
                        u.imageOnly = imageOnly;
                        u.layout = c ? (imageOnly ? Layout::CImageOnly : Layout::CWithCommands)
                                     : (imageOnly ? Layout::AsmImageOnly : Layout::AsmWithCommands);
                        // Only assembler decimals carry a leading dot. A black picture in
                        // assembler, decimal and not inverted is therefore written .255, while the
                        // same picture in C is a bare 255.
                        u.value = (!c && !hex ? "." : "") + number;
                        u.byte = on ? 255 : 0;
                        cases.push_back(u);
                    }
                }
            }
        }
    }
    return cases;
}

class UniformPictureTest : public ::testing::TestWithParam<UniformCase> {};

// With one colour all over, all 504 values are equal, so the complete text follows from the layout
// and a single value. The bytes are compared separately, which tells a wrong conversion from a
// wrong way of writing it.
TEST_P(UniformPictureTest, WholeTextInEveryLayout) {
    const UniformCase &c = GetParam();
    Bench bench;
    bench.surface.SetPicture(Picture(84, 49, c.fill));
    bench.options.m_language = c.language;
    bench.options.m_base = c.base;
    bench.options.m_invert = c.invert;
    bench.options.m_imageOnly = c.imageOnly;
    EXPECT_EQ(bench.convert(), UniformText(c.layout, c.value));
    EXPECT_EQ(bench.generator.bytes(), std::vector<std::uint8_t>(504, c.byte));
}

INSTANTIATE_TEST_SUITE_P(AllOptions, UniformPictureTest, ::testing::ValuesIn(UniformCases()),
                         [](const auto &info) { return info.param.name; });

// No picture is set, so the last value is zero and only the tail differs between layouts. In C
// with declarations the comma after column 83 has become the closing brace; image only keeps that
// comma.
TEST(LayoutEndingTest, TextEndsAfterBankSixLikeAfterEveryBank) {
    const struct {
        Language language;
        bool imageOnly;
        std::string ending;
    } cases[] = {
        {Language::C, false, "0x0};\r\n\r\n"},
        {Language::C, true, "0x0,\r\n\r\n"},
        {Language::Assembler, false, "    RETLW   0x0\r\n\r\n    RETLW   00\r\n\r\n\r\n\r\n"},
        {Language::Assembler, true, "\r\n   0x0\r\n\r\n\r\n"},
    };
    for (const auto &c : cases) {
        Bench bench;
        bench.options.m_language = c.language;
        bench.options.m_imageOnly = c.imageOnly;
        const std::string &text = bench.convert();
        // Must stop the case here: with a text shorter than the ending, the unsigned subtraction
        // below would wrap to a huge position and substr would throw.
        ASSERT_GE(text.size(), c.ending.size());
        EXPECT_EQ(text.substr(text.size() - c.ending.size()), c.ending)
            << "image only: " << c.imageOnly;
    }
}

// ---------------------------------------------------------------------------------------------

struct ByteCase {
    const char *name;
    // Painted on a white picture of the full surface size, in this order.
    std::vector<Dot> dots;
    std::vector<std::pair<int, std::uint8_t>> bytes; // index into the 504, value; others 0
    PixelColor background = kWhite; // shows where a picture pixel is kNoPixel (uncovered)
};

class ColumnByteTest : public ::testing::TestWithParam<ByteCase> {};

// Red sits in the low byte, so as plain numbers red is 255, green 65280 and blue 16711680. Against
// the limits 1000 and 100000 this makes red dark, blue light and green a colour that repeats the
// bit above it.
constexpr PixelColor kRed = 0x0000FF;
constexpr PixelColor kGreen = 0x00FF00;
constexpr PixelColor kBlue = 0xFF0000;

// Runs each case twice on a fresh bench, plain and inverted. Inverting flips all eight bits, so an
// expected 160 becomes 255 - 160 = 95 and each byte that was 0 becomes 255.
TEST_P(ColumnByteTest, PixelsBecomeBits) {
    const ByteCase &c = GetParam();
    for (bool invert : {false, true}) {
        Bench bench;
        bench.surface.setBackground(c.background);
        bench.surface.SetPicture(WhiteWith(c.dots));
        bench.options.m_invert = invert;
        bench.convert();

        // Bytes a case does not list must be 0, so a stray bit in another column or bank fails the
        // test. Values are assigned, not combined: a column with several dark pixels needs one
        // entry holding their sum.
        std::vector<std::uint8_t> expected(504, 0);
        for (const auto &[index, value] : c.bytes)
            expected[index] = value;
        if (invert) {
            for (auto &value : expected)
                value = static_cast<std::uint8_t>(255 - value);
        }
        EXPECT_EQ(bench.generator.bytes(), expected) << "inverted: " << invert;
    }
}

// One dot for each of the 84 columns of row y, used to blacken the whole of row 8 and show that no
// byte changes.
std::vector<Dot> Row(int y, PixelColor color) {
    std::vector<Dot> dots;
    for (int x = 0; x < 84; ++x)
        dots.push_back({x, y, color});
    return dots;
}

// The top row of a bank is bit 0 and the bottom row bit 7, so dark rows 5 and 7 give 32 + 128 =
// 160. Colours below 1000 are dark, those above 100000 are light, and those from 1000 to 100000
// repeat the bit of the row above in the same column. At the top of a bank nothing is repeated and
// such a colour is dark: green at (3, 9) sets bit 0 although row 8 above it is white.
INSTANTIATE_TEST_SUITE_P(
    Pixels, ColumnByteTest,
    ::testing::Values(
        ByteCase{"all_white", {}, {}}, ByteCase{"top_pixel_is_bit0", {{0, 0, kBlack}}, {{0, 1}}},
        ByteCase{"bank_bottom_row_is_bit7", {{2, 7, kBlack}}, {{2, 128}}},
        ByteCase{"rows_5_and_7", {{0, 5, kBlack}, {0, 7, kBlack}}, {{0, 160}}},
        ByteCase{"row8_never_counts", Row(8, kBlack), {}},
        ByteCase{"row9_starts_bank2", {{5, 9, kBlack}}, {{84 + 5, 1}}},
        ByteCase{"row16_ends_bank2", {{5, 16, kBlack}}, {{84 + 5, 128}}},
        ByteCase{"row17_starts_bank3", {{5, 17, kBlack}}, {{168 + 5, 1}}},
        ByteCase{"row48_ends_bank6", {{83, 48, kBlack}}, {{5 * 84 + 83, 128}}},
        ByteCase{"red_is_dark", {{3, 0, kRed}}, {{3, 1}}},
        ByteCase{"blue_is_light", {{3, 0, kBlue}}, {}},
        ByteCase{"green_on_bank_top_row_is_dark", {{3, 9, kGreen}}, {{84 + 3, 1}}},
        ByteCase{"green_under_white_is_light", {{3, 1, kGreen}}, {}},
        ByteCase{"green_under_black_is_dark", {{3, 0, kBlack}, {3, 1, kGreen}}, {{3, 3}}},
        ByteCase{"green_column_repeats_down",
                 {{3, 9, kBlack},
                  {3, 10, kGreen},
                  {3, 11, kGreen},
                  {3, 12, kGreen},
                  {3, 13, kGreen},
                  {3, 14, kGreen},
                  {3, 15, kGreen},
                  {3, 16, kGreen}},
                 {{84 + 3, 255}}},
        ByteCase{"green_does_not_carry_across_columns", {{3, 0, kBlack}, {4, 1, kGreen}}, {{3, 1}}},
        ByteCase{"999_is_dark", {{0, 1, 999}}, {{0, 2}}},
        ByteCase{"1000_repeats_light", {{0, 1, 1000}}, {}},
        ByteCase{"1000_repeats_dark", {{0, 0, kBlack}, {0, 1, 1000}}, {{0, 3}}},
        ByteCase{"100000_repeats_dark", {{0, 0, kBlack}, {0, 1, 100000}}, {{0, 3}}},
        ByteCase{"100001_is_light", {{0, 0, kBlack}, {0, 1, 100001}}, {{0, 1}}},
        ByteCase{"uncovered_pixel_shows_black_background", {{0, 2, kNoPixel}}, {{0, 4}}, kBlack},
        ByteCase{"uncovered_pixel_shows_white_background", {{0, 2, kNoPixel}}, {}, kWhite},
        // No desktop colour is -1, but the comparison is signed: -1 must count as dark.
        ByteCase{"minus_one_is_dark", {{0, 2, kNoPixel}}, {{0, 4}}, kNoPixel}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PictureSizeTest, OnlyTheSurfaceAreaCounts) {
    // A 10 × 10 black picture: rows 0-7 fill bank 1's first ten columns, row 9 is bank 2's bit 0.
    Bench small;
    small.surface.SetPicture(Picture(10, 10, kBlack));
    small.convert();
    std::vector<std::uint8_t> expected(504, 0);
    for (int x = 0; x < 10; ++x) {
        expected[x] = 255;
        // Row 8 of the picture is black too but belongs to no bank, and rows 10 to 16 show the
        // white background, so bit 0 is the only one set here.
        expected[84 + x] = 1;
    }
    EXPECT_EQ(small.generator.bytes(), expected);

    // Without a picture the background decides; a dark desktop colour reads dark.
    Bench dark;
    dark.surface.setBackground(kBlack);
    dark.convert();
    EXPECT_EQ(dark.generator.bytes(), std::vector<std::uint8_t>(504, 255));
}

// ---------------------------------------------------------------------------------------------

struct FormatCase {
    const char *name;
    Language language;
    NumberBase base;
    bool imageOnly;
    // Only the beginning of the text; what follows it is not compared.
    const char *start;
};

class NumberFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Columns 0, 1, 2 hold 160, 10 and 255; column 3 is 0.
TEST_P(NumberFormatTest, FirstValuesOfBankOne) {
    const FormatCase &c = GetParam();
    Bench bench;
    // Rows 5 and 7 give 32 + 128 = 160 in column 0, and rows 1 and 3 give 2 + 8 = 10 in column 1.
    // The 10 is there because it needs one hexadecimal digit, 0xA, and so shows that no zero is
    // put in front.
    std::vector<Dot> dots = {{0, 5, kBlack}, {0, 7, kBlack}, {1, 1, kBlack}, {1, 3, kBlack}};
    for (int y = 0; y < 8; ++y)
        dots.push_back({2, y, kBlack});
    bench.surface.SetPicture(WhiteWith(dots));
    bench.options.m_language = c.language;
    bench.options.m_base = c.base;
    bench.options.m_imageOnly = c.imageOnly;
    const std::string &text = bench.convert();
    // Cuts the text to the length of the expected start before comparing.
    EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start);
}

// Each language appears in both bases, with and without its commands. Image only drops the
// declaration in C; in assembler it drops the table head and replaces the RETLW lead by three
// spaces. The way a number is written depends on language and base alone, so the same four values
// recur in each pair.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberFormatTest,
    ::testing::Values(
        FormatCase{"c_hex", Language::C, NumberBase::Hexadecimal, false,
                   "char const grafico1[84]={0xA0,0xA,0xFF,0x0,0x0,"},
        FormatCase{"c_decimal", Language::C, NumberBase::Decimal, false,
                   "char const grafico1[84]={160,10,255,0,0,"},
        FormatCase{"c_hex_image_only", Language::C, NumberBase::Hexadecimal, true,
                   "0xA0,0xA,0xFF,0x0,0x0,"},
        FormatCase{"c_decimal_image_only", Language::C, NumberBase::Decimal, true,
                   "160,10,255,0,0,"},
        FormatCase{
            "asm_hex", Language::Assembler, NumberBase::Hexadecimal, false,
            "desenho_1\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n"
            "    RETLW   0xA0\r\n    RETLW   0xA\r\n    RETLW   0xFF\r\n    RETLW   0x0\r\n"},
        FormatCase{"asm_decimal", Language::Assembler, NumberBase::Decimal, false,
                   "desenho_1\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n"
                   "    RETLW   .160\r\n    RETLW   .10\r\n    RETLW   .255\r\n    RETLW   .0\r\n"},
        FormatCase{"asm_hex_image_only", Language::Assembler, NumberBase::Hexadecimal, true,
                   "   0xA0\r\n   0xA\r\n   0xFF\r\n   0x0\r\n"},
        FormatCase{"asm_decimal_image_only", Language::Assembler, NumberBase::Decimal, true,
                   "   .160\r\n   .10\r\n   .255\r\n   .0\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// One program-wide state across conversions, as in the window: the C separator and header that
// one conversion leaves behind must not leak into the next one's layout.
TEST(CarryOverTest, EachConversionHasItsOwnLayout) {
    // The order of the steps is the test. A C conversion with declarations leaves the closing
    // brace in the separator and an assembler one leaves it empty, as EndStateTest shows; a C
    // image-only conversion follows each of them and needs a comma after every value.
    const struct {
        Language language;
        bool imageOnly;
        Layout layout;
        std::string value;
    } steps[] = {
        {Language::C, true, Layout::CImageOnly, "0x0"}, // first of all, nothing carried yet
        {Language::C, false, Layout::CWithCommands, "0x0"},
        {Language::C, true, Layout::CImageOnly, "0x0"},
        {Language::C, false, Layout::CWithCommands, "0x0"},
        {Language::C, false, Layout::CWithCommands, "0x0"},
        {Language::Assembler, false, Layout::AsmWithCommands, "0x0"},
        {Language::C, true, Layout::CImageOnly, "0x0"},
        {Language::Assembler, true, Layout::AsmImageOnly, "0x0"},
        {Language::C, false, Layout::CWithCommands, "0x0"},
    };
    // Built once, outside the loop, because a new bench per step would start with a new state and
    // carry nothing over.
    Bench bench;
    int step = 0;
    for (const auto &s : steps) {
        bench.options.m_language = s.language;
        bench.options.m_imageOnly = s.imageOnly;
        EXPECT_EQ(bench.convert(), UniformText(s.layout, s.value)) << "step " << step;
        ++step;
    }
}

// ---------------------------------------------------------------------------------------------

// The program-wide values as the last column of bank 6 leaves them: its last pixel read is
// (83, 48), and PosY is back at the bank's start row.
struct EndStateCase {
    const char *name;
    Language language;
    NumberBase base;
    bool imageOnly;
    // Colour put at (83, 48), the bottom row of bank 6, whose bit has the weight 128.
    PixelColor lastPixel;
    std::int32_t pixelValue;
    std::int16_t pixelBit;
    // The weight the last pixel added: 128 when it is light, 0 when it is dark.
    std::int16_t bitWeight;
    // Light pixels are summed, not dark ones. Rows 41 to 47 are light and give 1 + 2 + 4 + 8 + 16
    // + 32 + 64 = 127, and a light row 48 makes it 255. The byte without inversion is the rest up
    // to 255: a sum of 127 with a black last pixel becomes 128.
    std::int16_t columnSum;
    const char *cPrefix;
    const char *asmPrefix;
    const char *asmLead;
    const char *cSeparator;
};

class EndStateTest : public ::testing::TestWithParam<EndStateCase> {};

// The state is read only after the whole conversion. PosX has then moved one past the last column,
// to 84, while ColumnText still holds 83, the last column written, and ValueText is empty again.
TEST_P(EndStateTest, LastColumnLeavesItsValues) {
    const EndStateCase &c = GetParam();
    Bench bench;
    // Column 83 light down to row 47, its last pixel as the case says.
    bench.surface.SetPicture(WhiteWith({{83, 48, c.lastPixel}}));
    bench.options.m_language = c.language;
    bench.options.m_base = c.base;
    bench.options.m_imageOnly = c.imageOnly;
    bench.convert();
    const GeneratorState &state = bench.state;
    EXPECT_EQ(state.PosX, 84);
    EXPECT_EQ(state.PosY, 41);
    EXPECT_EQ(state.StartRow, 41);
    EXPECT_EQ(state.PixelValue, c.pixelValue);
    EXPECT_EQ(state.PixelBit, c.pixelBit);
    EXPECT_EQ(state.BitWeight, c.bitWeight);
    EXPECT_EQ(state.ColumnSum, c.columnSum);
    EXPECT_EQ(state.ColumnText, "83");
    EXPECT_EQ(state.ValueText, "");
    EXPECT_EQ(state.CPrefix, c.cPrefix);
    EXPECT_EQ(state.AsmPrefix, c.asmPrefix);
    EXPECT_EQ(state.AsmLead, c.asmLead);
    EXPECT_EQ(state.CHeader, "");
    EXPECT_EQ(state.CSeparator, c.cSeparator);
}

// A conversion also settles the strings of the language it does not write. After C the assembler
// prefix is a dot and the lead three spaces even in hexadecimal; after assembler the C prefix and
// separator are empty. The separator is a closing brace only in C with declarations.
INSTANTIATE_TEST_SUITE_P(
    AfterConversion, EndStateTest,
    ::testing::Values(EndStateCase{"c_hex_white", Language::C, NumberBase::Hexadecimal, false,
                                   kWhite, kWhite, 1, 128, 255, "0x", ".", "   ", "};"},
                      EndStateCase{"c_decimal_black", Language::C, NumberBase::Decimal, false,
                                   kBlack, kBlack, 0, 0, 127, "", ".", "   ", "};"},
                      // A grey between the thresholds keeps the bit of the row above: light.
                      EndStateCase{"c_image_only_grey", Language::C, NumberBase::Hexadecimal, true,
                                   50000, 50000, 1, 128, 255, "0x", ".", "   ", ","},
                      EndStateCase{"asm_hex_white", Language::Assembler, NumberBase::Hexadecimal,
                                   false, kWhite, kWhite, 1, 128, 255, "", "0x", "    RETLW   ",
                                   ""},
                      EndStateCase{"asm_decimal_image_only_black", Language::Assembler,
                                   NumberBase::Decimal, true, kBlack, kBlack, 0, 0, 127, "", ".",
                                   "   ", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

std::string ReplacedEverywhere(std::string text, const std::string &from, const std::string &to) {
    // The search goes on after the inserted text, so a replacement that contains the searched word
    // is not replaced again. The searched word must not be empty: an empty string is found at
    // every position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A picture with a different byte in every column of every bank, so that a name or a header in
// the wrong place cannot leave the values where they were.
Picture BusyPicture() {
    // The pattern comes from a fixed formula, so two calls give the same picture and the texts
    // made from them can be compared. At (0, 0) the remainder is 0 and the pixel black, at (1, 0)
    // it is 7 % 5 = 2 and the pixel stays white, at (0, 2) it is 6 % 5 = 1 and black again.
    Picture picture(84, 49, kWhite);
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 84; ++x)
            if ((x * 7 + y * 3 + x * y) % 5 < 2)
                picture.setPixel(x, y, kBlack);
    return picture;
}

// Uses a new bench per call, so two results differ only through the arguments. The style has to be
// set before converting. The result is returned by value because the text it is copied from goes
// away with the bench.
std::string ConvertWithStyle(Language language, NumberBase base, bool invert, bool imageOnly,
                             TableStyle style) {
    Bench bench;
    bench.surface.SetPicture(BusyPicture());
    bench.options.m_language = language;
    bench.options.m_base = base;
    bench.options.m_invert = invert;
    bench.options.m_imageOnly = imageOnly;
    bench.generator.SetTableStyle(std::move(style));
    return bench.convert();
}

// A name changes the six names and nothing else, in every layout; the layouts without
// declarations have no names to change.
TEST(TableStyleTest, ANameReplacesTheDefaultNamesOnly) {
    for (Language language : {Language::C, Language::Assembler}) {
        const bool c = language == Language::C;
        for (NumberBase base : {NumberBase::Hexadecimal, NumberBase::Decimal}) {
            for (bool invert : {false, true}) {
                for (bool imageOnly : {false, true}) {
                    const std::string plain =
                        ConvertWithStyle(language, base, invert, imageOnly, {});
                    // The second value of the style is the page-safe choice, off here so that the
                    // name is the only difference.
                    const std::string named =
                        ConvertWithStyle(language, base, invert, imageOnly, {"logo_v2", false});
                    // Replacing the default stem in the plain text must give the named text
                    // exactly, so a change anywhere else fails. In image-only text the stem does
                    // not occur, nothing is replaced, and the two texts must already be equal.
                    EXPECT_EQ(named,
                              ReplacedEverywhere(plain, c ? "grafico" : "desenho", "logo_v2"))
                        << c << invert << imageOnly;
                    // If the default stem were missing from both texts, the comparison above would
                    // still pass; this shows that the name really reaches the text.
                    if (!imageOnly) {
                        EXPECT_NE(named, plain);
                    }
                }
            }
        }
    }
}

TEST(TableStyleTest, NamesOfEachBank) {
    const std::string c =
        ConvertWithStyle(Language::C, NumberBase::Hexadecimal, false, false, {"logo", false});
    const std::string assembler = ConvertWithStyle(Language::Assembler, NumberBase::Hexadecimal,
                                                   false, false, {"logo", false});
    // From bank 2 on, each head must follow a line end. Bank 1's head opens the text with no line
    // end before it, so the loop proves little for it and the two checks after the loop cover it.
    for (int bank = 1; bank <= 6; ++bank) {
        const std::string number = std::to_string(bank);
        EXPECT_NE(c.find("\r\nchar const logo" + number + "[84]={"),
                  bank == 1 ? 0 : std::string::npos);
        EXPECT_NE(assembler.find("\r\nlogo_" + number + "\r\n    MOVF    coluna,W\r\n"),
                  bank == 1 ? 0 : std::string::npos);
    }
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for how the text begins.
    EXPECT_EQ(c.rfind("char const logo1[84]={", 0), 0u);
    EXPECT_EQ(assembler.rfind("logo_1\r\n", 0), 0u);
}

// The long table head sets PCLATH from the values' own label; the values and the closing
// RETLW 00 stay as they are.
TEST(TableStyleTest, PageSafeTablesComputeTheirPage) {
    // The head adds the column to the 16-bit address of the values. If that address is 0x01F0 and
    // the column 0x20, the low sum is 0x10 with a carry, so PCLATH goes from 1 to 2 and the jump
    // lands at 0x0210. PCLATH has to be complete before PCL is written, because that write
    // performs the jump using both.
    const auto head = [](const std::string &label) {
        return label + "\r\n" + "    MOVLW   HIGH " + label +
               "_dados\r\n"
               "    MOVWF   PCLATH\r\n"
               "    MOVLW   LOW " +
               label +
               "_dados\r\n"
               "    ADDWF   coluna,W\r\n"
               "    BTFSC   STATUS,C\r\n"
               "    INCF    PCLATH,F\r\n"
               "    MOVWF   PCL\r\n"
               "\r\n" +
               label + "_dados\r\n";
    };
    // The default head, which adds the column directly to PCL; each long head is turned back into
    // this one for the comparison.
    const auto shortHead = [](const std::string &label) {
        return label + "\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n";
    };
    // An empty name keeps the default stem desenho, so both ways of naming are tested with the
    // long head.
    for (const std::string name : {"", "logo"}) {
        for (NumberBase base : {NumberBase::Hexadecimal, NumberBase::Decimal}) {
            for (bool invert : {false, true}) {
                const std::string plain =
                    ConvertWithStyle(Language::Assembler, base, invert, false, {name, false});
                std::string safe =
                    ConvertWithStyle(Language::Assembler, base, invert, false, {name, true});
                const std::string stem = name.empty() ? "desenho" : name;
                // The first RETLW must follow the label of the values directly, since column 0
                // jumps to that label with an offset of 0.
                EXPECT_EQ(safe.rfind(head(stem + "_1") + "    RETLW   ", 0), 0u) << name;
                for (int bank = 1; bank <= 6; ++bank) {
                    const std::string label = stem + "_" + std::to_string(bank);
                    // Checked before replacing, because a replacement that finds nothing is
                    // silent; a missing head is then reported under its own label.
                    ASSERT_NE(safe.find(head(label)), std::string::npos) << label;
                    safe = ReplacedEverywhere(safe, head(label), shortHead(label));
                }
                // With all six heads shortened, nothing may be left that differs from the text
                // without page-safe tables.
                EXPECT_EQ(safe, plain) << name << invert;
            }
        }
    }
    // Values alone have no table head.
    EXPECT_EQ(
        ConvertWithStyle(Language::Assembler, NumberBase::Hexadecimal, false, true, {"", true}),
        ConvertWithStyle(Language::Assembler, NumberBase::Hexadecimal, false, true, {}));
}

TEST(TableNamesTest, NamesThatServeBothLanguages) {
    // No value means the name is accepted. The last name has exactly 24 letters, the longest
    // allowed.
    for (const char *good : {"logo", "Logo2", "_x", "a_b_c", "abcdefghijklmnopqrstuvwx"})
        EXPECT_EQ(TableNameProblem(good), std::nullopt) << good;
    const std::string rule = "o nome das tabelas vale em C e em Assembler com até 24 letras sem "
                             "acento, algarismos e _, sem começar com algarismo";
    // An empty name gets a wording of its own, the others are quoted in front of the same rule.
    // The name of 25 letters is one past the limit.
    const struct {
        const char *name;
        std::string problem;
    } bad[] = {
        {"", "o nome está vazio; " + rule},
        {"1logo", "\"1logo\" não serve: " + rule},
        {"meu-logo", "\"meu-logo\" não serve: " + rule},
        {"meu logo", "\"meu logo\" não serve: " + rule},
        {"ação", "\"ação\" não serve: " + rule},
        {"abcdefghijklmnopqrstuvwxy", "\"abcdefghijklmnopqrstuvwxy\" não serve: " + rule},
        {"a;b", "\"a;b\" não serve: " + rule},
    };
    for (const auto &c : bad)
        EXPECT_EQ(TableNameProblem(c.name), c.problem) << c.name;
}

TEST(TableNamesTest, FileNamesBecomeNames) {
    // Folders and the last extension are dropped, so quadro.01.bmp keeps its inner dot as an
    // underscore. A leading digit gets an underscore in front, and 26 letters are cut to 24.
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
        {"logo.bmp", "logo"},     {"fotos/v1.0/logo.png", "logo"},
        {"/tmp/logo", "logo"},    {"minha foto.bmp", "minha_foto"},
        {"ação.bmp", "a__o"},     // one "_" per character, not per byte
        {"\xFF\xFEx.bmp", "__x"}, // and one per byte that is not UTF-8
        {"2024.bmp", "_2024"},    {"quadro.01.bmp", "quadro_01"},
        {".bmp", "_bmp"}, // a hidden file's dot is no extension
        {"-.bmp", "_"},           {"abcdefghijklmnopqrstuvwxyz.bmp", "abcdefghijklmnopqrstuvwx"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TableNameForFile(c.path), c.name) << c.path;
        // Whatever the path, the name made from it must itself pass the rule for names.
        EXPECT_EQ(TableNameProblem(TableNameForFile(c.path)), std::nullopt) << c.path;
    }
}

// What comes from a file's name cannot end the comment, splice the next line into it, or
// reorder what an editor shows.
TEST(TableNamesTest, CommentLinesHoldTheFileNameSafely) {
    // A backslash becomes a slash, since at the end of a C comment it would join the next line to
    // it. Other unwanted characters become one question mark each: CR and LF give two, the three
    // bytes of a direction mark give one. Some strings are split after an escape because a
    // hexadecimal escape takes in all hexadecimal digits that follow, and the letter b would be
    // one of them.
    const struct {
        Language language;
        const char *file;
        const char *line;
    } cases[] = {
        {Language::C, "logo.bmp", "// logo.bmp\r\n"},
        {Language::Assembler, "logo.bmp", "; logo.bmp\r\n"},
        {Language::C, "fotos/ação.bmp", "// fotos/ação.bmp\r\n"},
        {Language::C, "a\nint x;.bmp", "// a?int x;.bmp\r\n"},
        {Language::Assembler, "a\r\n    GOTO 0.bmp", "; a??    GOTO 0.bmp\r\n"},
        {Language::C, "pasta\\", "// pasta/\r\n"},
        {Language::C, "C:\\fotos\\logo.bmp", "// C:/fotos/logo.bmp\r\n"},
        {Language::C,
         "a\xE2\x80\xAE"
         "pmb.bmp",
         "// a?pmb.bmp\r\n"},
        {Language::C,
         "a\xC2\x85"
         "b",
         "// a?b\r\n"},
        {Language::C,
         "a\xFF"
         "b",
         "// a?b\r\n"},
        {Language::C, "a\x1B[2Jb", "// a?[2Jb\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureComment(c.language, c.file), c.line) << c.file;
}

// ---------------------------------------------------------------------------------------------

// The rules every front end relies on, each refusal with its kind: the command line and the page
// word them, so a request they let through must convert.
TEST(ConversionRequestTest, ChoicesThatDoNotGoTogetherAreRefusedByKind) {
    const auto request = [](Language language, bool imageOnly, bool pageSafe, const char *name) {
        ConversionRequest r;
        r.language = language;
        r.imageOnly = imageOnly;
        r.pageSafe = pageSafe;
        r.name = name;
        return r;
    };
    const auto form = [](CodeForm form, const char *name) {
        ConversionRequest r;
        r.form = form;
        r.name = name;
        return r;
    };
    // Takes the request by value and returns the changed copy, so a row of the table can alter a
    // few fields within one expression.
    const auto with = [](ConversionRequest r, auto change) {
        change(r);
        return r;
    };
    // No conflict means that the request is accepted. The keyword int is allowed for the tables
    // and XBM, where the name is only the beginning of an identifier, while lambda in MicroPython
    // and uint8_t in the stdint form are refused. The too long name has 25 characters, one over
    // the limit.
    const struct {
        const char *row;
        ConversionRequest request;
        std::optional<RequestConflict> conflict;
    } cases[] = {
        {"defaults", {}, std::nullopt},
        {"named_c", request(Language::C, false, false, "logo"), std::nullopt},
        {"page_safe_asm", request(Language::Assembler, false, true, "logo"), std::nullopt},
        {"image_only_unnamed", request(Language::Assembler, true, false, ""), std::nullopt},
        {"page_safe_c", request(Language::C, false, true, ""),
         RequestConflict::PageSafeNeedsAssembler},
        {"page_safe_image_only", request(Language::Assembler, true, true, ""),
         RequestConflict::PageSafeWithImageOnly},
        {"named_image_only", request(Language::C, true, false, "logo"),
         RequestConflict::NameWithImageOnly},
        {"name_with_a_hyphen", request(Language::C, false, false, "meu-logo"),
         RequestConflict::UnusableName},
        {"name_too_long", request(Language::C, false, false, "a234567890123456789012345"),
         RequestConflict::UnusableName},
        // Every form but the tables refuses what it has no place for; a name is checked as the
        // form uses it.
        {"gfx_decimal_inverted_lf_named",
         with(form(CodeForm::Gfx, "logo"),
              [](ConversionRequest &r) {
                  r.base = NumberBase::Decimal;
                  r.invert = r.lfLineEnds = true;
              }),
         std::nullopt},
        {"stdint_in_assembler",
         with(form(CodeForm::Stdint, ""),
              [](ConversionRequest &r) { r.language = Language::Assembler; }),
         RequestConflict::AssemblerNeedsTables},
        {"arduino_image_only",
         with(form(CodeForm::Arduino, ""), [](ConversionRequest &r) { r.imageOnly = true; }),
         RequestConflict::ImageOnlyNeedsTables},
        {"stdint_page_safe",
         with(form(CodeForm::Stdint, ""), [](ConversionRequest &r) { r.pageSafe = true; }),
         RequestConflict::PageSafeNeedsAssembler},
        {"xbm_decimal",
         with(form(CodeForm::Xbm, ""), [](ConversionRequest &r) { r.base = NumberBase::Decimal; }),
         RequestConflict::DecimalInForm},
        {"raw_decimal",
         with(form(CodeForm::Raw, ""), [](ConversionRequest &r) { r.base = NumberBase::Decimal; }),
         RequestConflict::DecimalInForm},
        {"raw_named", form(CodeForm::Raw, "logo"), RequestConflict::NameInRaw},
        {"raw_lf", with(form(CodeForm::Raw, ""), [](ConversionRequest &r) { r.lfLineEnds = true; }),
         RequestConflict::LineEndsInRaw},
        {"micropython_keyword", form(CodeForm::MicroPython, "lambda"),
         RequestConflict::UnusableName},
        {"stdint_type_name", form(CodeForm::Stdint, "uint8_t"), RequestConflict::UnusableName},
        {"xbm_keyword_is_only_a_prefix", form(CodeForm::Xbm, "int"), std::nullopt},
        {"tables_keyword_is_only_a_prefix", form(CodeForm::Tables, "int"), std::nullopt},
    };
    for (const auto &c : cases) {
        const auto problem = CheckRequest(c.request);
        // Reduces the answer to its kind, so an accepted request and a refused one are compared in
        // the same way.
        EXPECT_EQ(problem ? std::optional(problem->conflict) : std::nullopt, c.conflict) << c.row;
        // For a bad name the reason must be the very text of the form's own name check, so that a
        // caller can show it as it is.
        if (problem && problem->conflict == RequestConflict::UnusableName) {
            EXPECT_EQ(problem->reason, FormNameProblem(c.request.form, c.request.name)) << c.row;
        }
    }
}

// One pixel at each place a row's packing can go wrong: the first and second column of a byte,
// the first of the next byte, the last column of the last row, whose byte has four unused bits.
TEST(DisplayDescriptionTest, RowsPackEitherWayAndUnpackBack) {
    std::vector<std::uint8_t> bytes(DisplayByteCount(kLph7xxxDisplay));
    const auto set = [&bytes](int x, int y) {
        // Here the rows follow each other without a gap, eight to a byte, unlike the banks of the
        // generator, which skip row 8. Pixel (83, 47) goes to byte 5 * 84 + 83 = 503, bit 7.
        bytes[static_cast<std::size_t>(y / 8 * 84 + x)] |= static_cast<std::uint8_t>(1 << (y % 8));
    };
    set(0, 0);
    set(1, 0);
    set(8, 1);
    set(83, 47);
    const struct {
        RowBitOrder order;
        std::uint8_t first, next, last;
    } cases[] = {
        {RowBitOrder::LeftmostInBit0, 0x03, 0x01, 0x08},
        {RowBitOrder::LeftmostInBit7, 0xC0, 0x80, 0x10},
    };
    for (const auto &c : cases) {
        // A row of 84 pixels needs 11 bytes, the last only half used, and there are 48 rows. Pixel
        // (8, 1) is the first pixel of byte 11 + 1. Pixel (83, 47) is in byte 10 of the last row
        // with 83 % 8 = 3, so it is bit 3, 0x08, in one order and bit 7 - 3 = 4, 0x10, in the
        // other.
        std::vector<std::uint8_t> expected(11 * 48);
        expected[0] = c.first;
        expected[11 + 1] = c.next;
        expected[11 * 47 + 10] = c.last;
        EXPECT_EQ(PackRows(kLph7xxxDisplay, bytes, c.order), expected);
        // Unpacking with the same order must give back the starting bytes, so nothing is lost on
        // the way.
        EXPECT_EQ(UnpackRows(kLph7xxxDisplay, expected, c.order), bytes);
    }
}

// Several pictures in one text: each one's comment line and tables under its own name, with the
// line ends asked for, the comment's too; the request's own name is not used.
TEST(ConversionRequestTest, SeriesNamesEachPictureAndEndsLinesAsAsked) {
    for (const bool lf : {false, true}) {
        ConversionRequest request;
        request.lfLineEnds = lf;
        request.name = "unused";
        // Built while the request still carries the name unused, which must not turn up in the
        // text.
        CodeSeries series(request);
        series.add("um.bmp", "um", Picture(1, 1, kBlack));
        series.add("dois.bmp", "dois", Picture(1, 1, kWhite));
        // From here on the request serves to build the expected text: each picture is converted
        // alone under its own name, and the pieces are joined in the order they were added.
        request.name = "um";
        std::string expected = "// um.bmp\r\n" + Convert(request, Picture(1, 1, kBlack)).code;
        request.name = "dois";
        expected += "// dois.bmp\r\n" + Convert(request, Picture(1, 1, kWhite)).code;
        if (lf)
            expected = WithLfLineEnds(expected);
        EXPECT_EQ(series.text(), expected) << "lf " << lf;
        EXPECT_EQ(series.text().find("unused"), std::string::npos);
        // Holds in both directions: with LF asked for, no carriage return is left, and without it
        // there must be one.
        EXPECT_EQ(series.text().find('\r') == std::string::npos, lf);
    }
}

} // namespace
} // namespace velabrin
