// The font tables in every form, against golden texts compared whole (CR LF included), the rules
// that refuse a font, and the C forms' glyph lookup compiled and run by the compilers a firmware
// is built with.

#include "bmp_writer.h"
#include "character_set.h"
#include "child_process.h"
#include "display_catalog.h"
#include "font_fixtures.h"
#include "font_tables.h"
#include "pixel_rows.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::FixedFixture;
using testing::PixelRows;
using testing::ProportionalFixture;
using testing::TallFixture;

// The expected texts of the golden tests live here. A deliberate change in what the writer
// produces needs the matching files changed with it.
const fs::path kData = fs::path(VELABRIN_TEST_DATA_DIR) / "font";

std::string ReadData(const std::string &name) {
    return testing::ReadText(kData / name);
}

// A word the catalogue lacks is recorded as a failure, then the LCD stands in, so that an empty
// optional is never dereferenced. ASSERT cannot be used here because the function returns a value.
DisplayDescription Display(const char *word) {
    const auto display = DisplayNamed(word);
    EXPECT_TRUE(display) << word;
    return display.value_or(kLph7xxxDisplay);
}

// A glyph drawn as rows of '#' and '.', its width the rows'.
Glyph DrawnGlyph(char32_t code, const std::vector<std::string> &rows) {
    // The first row sets the width, so there must be at least one row and the others must be as
    // long as it is; a longer one would set pixels outside the glyph.
    Glyph glyph{
        code, DisplayPixels(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()))};
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            glyph.pixels.setDark(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '#');
    return glyph;
}

// A layout case: the same glyph goes to every display, so the expected bytes differ only by bit
// order, direction and polarity.
struct GlyphBytesCase {
    const char *name;
    DisplayDescription display;
    bool invert;
    std::vector<std::uint8_t> expected;
};

// A 3 × 10 glyph: a bar down the left column, the top right corner, the bottom middle.
const Glyph kTallGlyph =
    DrawnGlyph('L', {"#.#", "#..", "#..", "#..", "#..", "#..", "#..", "#..", "#..", "##."});

// Calls GlyphBytes directly, without any text form around it, so a failure here points to the bit
// layout and not to number formatting or tables.
class GlyphBytesTest : public ::testing::TestWithParam<GlyphBytesCase> {};

TEST_P(GlyphBytesTest, LaysTheGlyphOutAsTheDisplayDoesAPictureOfItsSize) {
    const GlyphBytesCase &c = GetParam();
    EXPECT_EQ(GlyphBytes(c.display, kTallGlyph, c.invert), c.expected);
}

// On the LCD the left column's rows 0 to 7 give 0xFF and the right column's top pixel gives 0x01.
// In the second bank rows 8 and 9 are bits 0 and 1: left 0x03, middle 0x02. Inverting touches
// those two bits alone, so 0x02 becomes 0x01 and not 0xFD. With bit 7 on top the same columns read
// 0xC0 and 0x40. In rows "#.#" is 0xA0, and inverted within its three columns 0x40. Pages take 3 ×
// 2 = 6 bytes, rows 10.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GlyphBytesTest,
    ::testing::Values(
        // Two banks: the second holds rows 8 and 9, its other bits 0 even inverted.
        GlyphBytesCase{
            "lcdTwoBanksBit0OnTop", kLph7xxxDisplay, false, {0xFF, 0x00, 0x01, 0x03, 0x02, 0x00}},
        GlyphBytesCase{"lcdInverted", kLph7xxxDisplay, true, {0x00, 0xFF, 0xFE, 0x00, 0x01, 0x03}},
        GlyphBytesCase{"pagesBit7OnTop",
                       *DisplayOfSize(84, 48, ByteRun::PageColumnsTopBit7).display,
                       false,
                       {0xFF, 0x00, 0x80, 0xC0, 0x40, 0x00}},
        // The SH1106's 132 memory columns and the KS0108's halves belong to the glass alone.
        GlyphBytesCase{"memoryColumnsIgnored",
                       Display("sh1106-128x64"),
                       false,
                       {0xFF, 0x00, 0x01, 0x03, 0x02, 0x00}},
        GlyphBytesCase{
            "halvesIgnored", Display("ks0108-128x64"), false, {0xFF, 0x00, 0x01, 0x03, 0x02, 0x00}},
        GlyphBytesCase{"rowsLeftmostBit7",
                       Display("st7920-128x64"),
                       false,
                       {0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xC0}},
        GlyphBytesCase{"rowsInvertedPaddingStaysZero",
                       Display("st7920-128x64"),
                       true,
                       {0x40, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x20}},
        // On e-paper a 1 bit is white: the ink is the 0 bits.
        GlyphBytesCase{"epaperInkIsZero",
                       Display("epaper-122x250"),
                       false,
                       {0x40, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x20}}),
    [](const auto &info) { return info.param.name; });

// A request and a font with the name of the file that holds the exact result. The raw form uses
// the same path, its bytes compared as a string.
struct GoldenCase {
    const char *name;
    ConversionRequest request;
    GlyphFont font;
    const char *file;
};

ConversionRequest Request(CodeForm form, Language language = Language::C) {
    ConversionRequest request;
    request.form = form;
    request.language = language;
    return request;
}

// Lets a case in a Values list change further options in place: the lambda receives the request by
// reference, after the form and language are set and before the request is copied into the case.
// The language must be named to reach this overload.
template <typename Edit> ConversionRequest Request(CodeForm form, Language language, Edit edit) {
    ConversionRequest request = Request(form, language);
    edit(request);
    return request;
}

class FontGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(FontGoldenTest, WritesTheWholeText) {
    const GoldenCase &c = GetParam();
    // Both checks return a problem or nothing. The general rules and the font rules must both
    // accept the request first, so that no golden file records the output of a combination that
    // would be refused.
    ASSERT_FALSE(CheckRequest(c.request));
    ASSERT_FALSE(CheckFontRequest(c.request, c.font))
        << CheckFontRequest(c.request, c.font)->reason;
    EXPECT_EQ(FontTablesText(c.request, c.font), ReadData(c.file));
}

// Both fixtures go through the LCD's main forms because they produce different tables: the
// proportional font needs starts and widths, the fixed one states its cell once. The remaining
// cases vary the options and the display.
INSTANTIATE_TEST_SUITE_P(
    Forms, FontGoldenTest,
    ::testing::Values(
        GoldenCase{"lcdCProportional", Request(CodeForm::Tables), ProportionalFixture(),
                   "lcd_c_proportional.txt"},
        GoldenCase{"lcdCFixed", Request(CodeForm::Tables), FixedFixture(), "lcd_c_fixed.txt"},
        GoldenCase{"lcdAsmProportional", Request(CodeForm::Tables, Language::Assembler),
                   ProportionalFixture(), "lcd_asm_proportional.txt"},
        GoldenCase{"lcdAsmPageSafeFixedDecimal",
                   Request(CodeForm::Tables, Language::Assembler,
                           [](ConversionRequest &r) {
                               // Page-safe layout and decimal numbers are combined in one golden,
                               // so a difference in this file can come from either option.
                               r.pageSafe = true;
                               r.base = NumberBase::Decimal;
                           }),
                   FixedFixture(), "lcd_asm_page_safe_fixed_decimal.txt"},
        GoldenCase{"lcdStdintProportional", Request(CodeForm::Stdint), ProportionalFixture(),
                   "lcd_stdint_proportional.txt"},
        GoldenCase{"lcdStdintFixed", Request(CodeForm::Stdint), FixedFixture(),
                   "lcd_stdint_fixed.txt"},
        GoldenCase{"lcdStdintDecimalInvertedLfNamed",
                   Request(CodeForm::Stdint, Language::C,
                           [](ConversionRequest &r) {
                               // Four options change together here: decimal values, inverted bits,
                               // LF line ends and a chosen name. The golden file must itself keep
                               // bare line feeds, so a tool that converts line ends would break
                               // this case.
                               r.base = NumberBase::Decimal;
                               r.invert = true;
                               r.lfLineEnds = true;
                               // Replaces the default "fonte" as the stem of the labels.
                               r.name = "letras";
                           }),
                   FixedFixture(), "lcd_stdint_decimal_inverted_lf_named.txt"},
        GoldenCase{"lcdArduinoProportional", Request(CodeForm::Arduino), ProportionalFixture(),
                   "lcd_arduino_proportional.txt"},
        GoldenCase{"lcdMicroPythonProportional", Request(CodeForm::MicroPython),
                   ProportionalFixture(), "lcd_micropython_proportional.txt"},
        GoldenCase{"lcdMicroPythonFixed", Request(CodeForm::MicroPython), FixedFixture(),
                   "lcd_micropython_fixed.txt"},
        GoldenCase{"lcdRawFixed", Request(CodeForm::Raw), FixedFixture(), "lcd_raw_fixed.bin"},
        GoldenCase{"st7920StdintProportional",
                   Request(CodeForm::Stdint, Language::C,
                           [](ConversionRequest &r) { r.display = Display("st7920-128x64"); }),
                   ProportionalFixture(), "st7920_stdint_proportional.txt"},
        // Two banks high, past U+FFFF: 32-bit codes, and the name from a file kept inside its
        // comment.
        GoldenCase{"ssd1306ArduinoTallWideCodes",
                   Request(CodeForm::Arduino, Language::C,
                           [](ConversionRequest &r) { r.display = Display("ssd1306-128x64"); }),
                   TallFixture(), "ssd1306_arduino_tall_wide_codes.txt"}),
    [](const auto &info) { return info.param.name; });

// A font of `count` blank glyphs `width` × `height`, from U+0020 on, and any `extra` codes.
GlyphFont BlankFont(int count, int width, int height, std::vector<char32_t> extra = {}) {
    // The height is given for both numeric fields of the font, which is enough for tests that look
    // at sizes and counts and not at drawn pixels.
    GlyphFont font{"branca", height, height, {}};
    // Codes are consecutive: 3 glyphs are U+0020 to U+0022, and 224 glyphs reach U+00FF exactly,
    // the end of Latin-1.
    for (int i = 0; i < count; ++i)
        font.glyphs.push_back({static_cast<char32_t>(0x20 + i), DisplayPixels(width, height)});
    // Extra codes are appended as given, without sorting or a check for duplicates, so the caller
    // decides the order.
    for (const char32_t code : extra)
        font.glyphs.push_back({code, DisplayPixels(width, height)});
    return font;
}

// 255 rows of 8 glyphs of 32 bytes and one of `lastWidth` columns: 65535 bytes in rows when it is
// at most 8 columns wide, 255 more past that.
GlyphFont SixteenBitFont(int lastWidth) {
    // In rows, 255 columns take 32 bytes, so eight glyphs make 8 × 32 × 255 = 65280. A last glyph
    // of 8 columns adds 255 and lands on 65535, the largest 16-bit value; 9 columns need two bytes
    // a row and give 65790.
    GlyphFont font = BlankFont(8, 255, 255);
    // The code 'z' lies above the eight codes from U+0020 to U+0027, so the glyphs stay in
    // ascending order.
    font.glyphs.push_back({'z', DisplayPixels(lastWidth, 255)});
    return font;
}

// A request that must be turned down, with the rule that must be named as the cause.
struct RefusalCase {
    const char *name;
    ConversionRequest request;
    GlyphFont font;
    FontConflict conflict;
};

class FontRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FontRefusalTest, NamesTheRuleBroken) {
    const RefusalCase &c = GetParam();
    const auto problem = CheckFontRequest(c.request, c.font);
    // The problem is dereferenced below, so a request wrongly accepted has to stop the test here.
    ASSERT_TRUE(problem);
    // Comparing the rule and not just the refusal catches a case that is turned down for some
    // other reason than the one it was built for.
    EXPECT_EQ(problem->conflict, c.conflict) << problem->reason;
    EXPECT_FALSE(problem->reason.empty());
    // The reason must fit on one line.
    EXPECT_EQ(problem->reason.find('\n'), std::string::npos);
    // A reason must not contain a double hyphen, the way command line options such as --decode are
    // spelled, so the rules speak without naming options.
    EXPECT_EQ(problem->reason.find("--"), std::string::npos) << problem->reason;
}

// For the rules that depend on the display's size or byte layout; the other cases keep the default
// LCD.
ConversionRequest OnDisplay(CodeForm form, DisplayDescription display) {
    ConversionRequest request = Request(form);
    request.display = display;
    return request;
}

// Label length depends on the name, on the page-safe layout and on which tables the font needs, so
// the first two are parameters and the font is chosen by the case.
ConversionRequest Assembler(std::string name = {}, bool pageSafe = false) {
    ConversionRequest request = Request(CodeForm::Tables, Language::Assembler);
    request.name = std::move(name);
    request.pageSafe = pageSafe;
    return request;
}

// Sizes sit one past a limit: 49 rows on a 48-row LCD, 65 columns on 64, 257 glyphs, a width of
// 256 that one byte cannot hold. That last font goes on a 400-column display so that the display's
// own width is not what refuses it. The page-safe name has 20 characters. The other long name has
// 24 and fails only with the proportional font, which needs a further label for its widths; with
// the fixed font it is accepted below.
INSTANTIATE_TEST_SUITE_P(
    Rules, FontRefusalTest,
    ::testing::Values(
        RefusalCase{"xbm", Request(CodeForm::Xbm), FixedFixture(), FontConflict::FormWithoutFont},
        RefusalCase{"gfx", Request(CodeForm::Gfx), FixedFixture(), FontConflict::FormWithoutFont},
        RefusalCase{"rawProportional", Request(CodeForm::Raw), ProportionalFixture(),
                    FontConflict::RawNeedsFixedWidth},
        RefusalCase{"imageOnly",
                    Request(CodeForm::Tables, Language::C,
                            [](ConversionRequest &r) { r.imageOnly = true; }),
                    FixedFixture(), FontConflict::ImageOnly},
        RefusalCase{"flipped",
                    Request(CodeForm::Stdint, Language::C,
                            [](ConversionRequest &r) { r.mounting.flipHorizontal = true; }),
                    FixedFixture(), FontConflict::Mounted},
        RefusalCase{"turned",
                    Request(CodeForm::Stdint, Language::C,
                            [](ConversionRequest &r) { r.mounting.rotation = 180; }),
                    FixedFixture(), FontConflict::Mounted},
        RefusalCase{"noGlyphs", Request(CodeForm::Stdint), BlankFont(0, 6, 8),
                    FontConflict::EmptyFont},
        RefusalCase{"tallerThanTheLcd", Request(CodeForm::Stdint), BlankFont(3, 6, 49),
                    FontConflict::GlyphTallerThanDisplay},
        RefusalCase{"widerThanTheSsd1306",
                    OnDisplay(CodeForm::Stdint, *DisplayNamed("ssd1306-64x48")),
                    BlankFont(3, 65, 8), FontConflict::GlyphWiderThanDisplay},
        RefusalCase{"widerThanTheWidthsTable",
                    OnDisplay(CodeForm::Stdint, *DisplayNamed("epaper-400x300")),
                    BlankFont(3, 256, 8), FontConflict::FontTooLarge},
        RefusalCase{"moreThan256Glyphs", Request(CodeForm::Stdint), BlankFont(257, 6, 8),
                    FontConflict::FontTooLarge},
        RefusalCase{"bytesPast16Bits", OnDisplay(CodeForm::Stdint, *DisplayNamed("epaper-400x300")),
                    SixteenBitFont(9), FontConflict::FontTooLarge},
        RefusalCase{"asmPastLatin1", Assembler(), BlankFont(3, 6, 8, {0x100}),
                    FontConflict::AssemblerPastLatin1},
        // 0xFF is the index table's "missing": 256 glyphs would give it a glyph.
        RefusalCase{"asm256Glyphs", Assembler(),
                    BlankFont(224, 6, 8,
                              [] {
                                  // The 32 codes below U+0020 join the 224 from U+0020 to U+00FF.
                                  // All 256 are within Latin-1, so it is their number that breaks
                                  // the rule and no single code.
                                  std::vector<char32_t> low;
                                  for (char32_t code = 0; code < 0x20; ++code)
                                      low.push_back(code);
                                  return low;
                              }()),
                    FontConflict::AssemblerPastLatin1},
        RefusalCase{"asmIndexLabelPageSafe", Assembler("nome_de_vinte_chars_", true),
                    FixedFixture(), FontConflict::LabelTooLong},
        RefusalCase{"asmWidthsLabel", Assembler("nome_com_vinte_e_quatro_"), ProportionalFixture(),
                    FontConflict::LabelTooLong}),
    [](const auto &info) { return info.param.name; });

// Right at the limits nothing is refused: the rules must not be one off.
TEST(FontRequestTest, TakesWhatIsJustWithinTheLimits) {
    // A large display is used so that its own width and height do not get in the way of the limits
    // on table sizes.
    ConversionRequest epaper = OnDisplay(CodeForm::Stdint, *DisplayNamed("epaper-400x300"));
    // 255 is the widest glyph whose width fits in a byte.
    EXPECT_FALSE(CheckFontRequest(epaper, BlankFont(3, 255, 8)));
    // Exactly 65535 bytes, against 65790 in the refused case.
    EXPECT_FALSE(CheckFontRequest(epaper, SixteenBitFont(8)));
    // Two limits at once: 256 glyphs, and 48 rows, the full height of the default LCD. The data
    // stays small, 256 × 6 columns × 6 banks = 9216 bytes, so the 16-bit limit plays no part.
    EXPECT_FALSE(CheckFontRequest(Request(CodeForm::Stdint), BlankFont(256, 6, 48)));
    EXPECT_FALSE(CheckFontRequest(Assembler(), BlankFont(224, 6, 8, {0xFF})));
    // The same 24-character name is refused with the proportional fixture, so the two cases
    // together pin down the label that makes the difference.
    EXPECT_FALSE(CheckFontRequest(Assembler("nome_com_vinte_e_quatro_"), FixedFixture()));
    // 19 characters, one fewer than the refused page-safe name.
    EXPECT_FALSE(CheckFontRequest(Assembler("nome_de_dezenove_ch", true), FixedFixture()));
    // Glyphs as large as the whole display are still allowed.
    EXPECT_FALSE(CheckFontRequest(OnDisplay(CodeForm::Stdint, *DisplayNamed("ssd1306-64x48")),
                                  BlankFont(3, 64, 48)));
}

TEST(FontPreviewTest, ListsEachGlyphWithItsNumberAndWidth) {
    // Glyph numbers start at 0, the same numbering the generated lookup returns. Each glyph keeps
    // its own width, and a blank line separates glyphs without following the last one.
    EXPECT_EQ(FontPreviewText(ProportionalFixture()), "'A' (U+0041): glifo 0, largura 5\n"
                                                      ".....\n"
                                                      ".....\n"
                                                      ".##..\n"
                                                      "#..#.\n"
                                                      "####.\n"
                                                      "#..#.\n"
                                                      "#..#.\n"
                                                      ".....\n"
                                                      "\n"
                                                      "'i' (U+0069): glifo 1, largura 2\n"
                                                      "..\n"
                                                      "..\n"
                                                      "#.\n"
                                                      "..\n"
                                                      "#.\n"
                                                      "#.\n"
                                                      "#.\n"
                                                      "..\n"
                                                      "\n"
                                                      "'á' (U+00E1): glifo 2, largura 5\n"
                                                      "..#..\n"
                                                      ".#...\n"
                                                      ".##..\n"
                                                      "...#.\n"
                                                      ".###.\n"
                                                      "#..#.\n"
                                                      ".###.\n"
                                                      ".....\n");
}

TEST(FontSheetTest, PutsTheGlyphsAtTheLeftOfCellsOfTheWidestGlyph) {
    // The widest glyph has 5 columns, so three cells make 15. The 'i' fills columns 5 and 6 of its
    // cell and leaves 7 to 9 blank; 'á' starts at column 10, which puts the top of its accent at
    // column 12.
    EXPECT_EQ(PixelRows(FontSheet(ProportionalFixture())), "............#..\n"
                                                           "...........#...\n"
                                                           ".##..#.....##..\n"
                                                           "#..#.........#.\n"
                                                           "####.#.....###.\n"
                                                           "#..#.#....#..#.\n"
                                                           "#..#.#.....###.\n"
                                                           "...............\n");
}

TEST(FontSheetTest, StartsANewRowAfterSixteenGlyphs) {
    // Seventeen is the smallest count that needs a second row. Marking one pixel in the first,
    // sixteenth and seventeenth glyphs shows where the cells around the wrap land.
    GlyphFont font = BlankFont(17, 2, 3);
    font.glyphs[0].pixels.setDark(0, 0, true);
    font.glyphs[15].pixels.setDark(1, 2, true);
    font.glyphs[16].pixels.setDark(1, 1, true);
    const DisplayPixels sheet = FontSheet(font);
    // The size is asserted first: 16 cells of 2 columns, and 2 rows of 3 lines.
    ASSERT_EQ(sheet.width(), 32);
    ASSERT_EQ(sheet.height(), 6);
    std::string expected = PixelRows(DisplayPixels(32, 6));
    // Each line of the text is 32 pixels and a line feed, hence 33 characters to a row.
    const auto mark = [&](int x, int y) { expected[static_cast<std::size_t>(y * 33 + x)] = '#'; };
    mark(0, 0);
    // The sixteenth glyph begins at column 15 × 2 = 30, so its pixel (1, 2) is at (31, 2).
    mark(31, 2);
    // The seventeenth glyph is back at column 0, one cell of 3 lines down: (1, 1) becomes (1, 4).
    mark(1, 4);
    EXPECT_EQ(PixelRows(sheet), expected);
}

// DefaultCharacters() with blank glyphs, and where asked U+1F600 after them: 124 glyphs, 'ª' the
// 96th, 'á' the 113th, 'ç' the 116th.
GlyphFont LookupFont(bool withEmoji) {
    GlyphFont font{"busca", 8, 7, {}};
    // The glyph numbers expected further down follow the order of DefaultCharacters(), so a change
    // to that set changes the expected output too.
    for (const char32_t code : DefaultCharacters())
        font.glyphs.push_back({code, DisplayPixels(6, 8)});
    // One code past U+FFFF is what makes the writer switch to 32-bit codes. The glyph is also 8
    // columns wide against 6 for the rest, so the font no longer has a single width.
    if (withEmoji)
        font.glyphs.push_back({U'\U0001F600', DisplayPixels(8, 8)});
    return font;
}

// Walks the string as a firmware prints it, a glyph number for each character; a truncated
// sequence at the very end must stop at the string's zero and never read past it.
const char *const kWalk =
    "#include <stdio.h>\n"
    "int main(void)\n"
    "{\n"
    "    const char *texto = \"Ol\\xC3\\xA1, a\\xC3\\xA7\\xC3\\xA3o! "
    "\\xC2\\xBA\\xC2\\xB0\\xC2\\xAA\\xF0\\x9F\\x98\\x80\\xE9x\\xED\\xA0\\x80\\xC3\";\n"
    "    while (*texto)\n"
    "        printf(\"%d \", fonte_glifo(&texto));\n"
    "    return 0;\n"
    "}\n";

// The two cases differ in the width of the code table. The expected text is what the compiled
// program prints, one number and a space for each step of the walk.
struct LookupCase {
    const char *name;
    bool withEmoji;
    const char *expected;
};

// The folder fixture already supplies the GoogleTest base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second one.
class GlyphLookupTest : public testing::FolderTest,
                        public ::testing::WithParamInterface<LookupCase> {
protected:
    GlyphLookupTest() : FolderTest("velabrin_font_lookup") {}
};

TEST_P(GlyphLookupTest, TheStdintFormFindsEachUtf8CharactersGlyph) {
    // An empty compiler path means none was found when the build was configured, and the test is
    // skipped so that the rest of the suite still runs.
    if (*VELABRIN_CC == '\0')
        GTEST_SKIP() << "no C compiler (gcc)";
    const LookupCase &c = GetParam();
    // The stream is a temporary that closes at the end of this statement, so the source is
    // complete on disk before the compiler starts. Binary mode keeps the CR LF of the generated
    // text as written.
    std::ofstream(m_folder / "busca.c", std::ios::binary)
        << FontTablesText(Request(CodeForm::Stdint), LookupFont(c.withEmoji)) << kWalk;
    // Warnings are errors, so the generated code has to be strict C99 that a firmware project can
    // include without noise. A failed build stops the test, since there would be no program to
    // run.
    const auto built = testing::RunIn(m_folder, {VELABRIN_CC, "-std=c99", "-pedantic", "-Wall",
                                                 "-Wextra", "-Werror", "busca.c", "-o", "busca"});
    ASSERT_EQ(built.status, 0) << built.err << built.out;
    const auto run = testing::RunIn(m_folder, {(m_folder / "busca").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The lookup itself advances the pointer it is given, by a whole sequence or by one byte when
    // the bytes are not valid, so this also checks how far each call moves. For example 0xE9 gives
    // -1 and moves one byte, and the 'x' after it is still found as 0x78 - 0x20 = 88.
    EXPECT_EQ(run.out, c.expected);
}

// O l á , ' ' a ç ã o ! ' ' º ° ª, then U+1F600; 0xE9 cut short by 'x', taken alone; an encoded
// surrogate (ED A0 80), three bytes each alone; 0xC3 cut short by the string's end.
INSTANTIATE_TEST_SUITE_P(
    Codes, GlyphLookupTest,
    ::testing::Values(LookupCase{"sixteenBit", false,
                                 "47 76 112 12 0 65 115 114 79 1 0 97 96 95 -1 -1 88 -1 -1 -1 -1 "},
                      LookupCase{
                          "thirtyTwoBit", true,
                          "47 76 112 12 0 65 115 114 79 1 0 97 96 95 124 -1 88 -1 -1 -1 -1 "}),
    [](const auto &info) { return info.param.name; });

// Takes the same cases as the lookup test but only compiles: the object is for a microcontroller
// and cannot run on the host.
class ArduinoCompileTest : public testing::FolderTest,
                           public ::testing::WithParamInterface<LookupCase> {
protected:
    ArduinoCompileTest() : FolderTest("velabrin_font_avr") {}
};

// What a sketch includes: avr-libc's pgm_read_word and pgm_read_dword, no warning.
TEST_P(ArduinoCompileTest, AvrGccCompilesItWithoutAWarning) {
    if (*VELABRIN_AVR_GCC == '\0')
        GTEST_SKIP() << "avr-gcc not found (Debian package gcc-avr)";
    // The added function has external linkage and calls the lookup, so the compiler must generate
    // code for it even though there is no main.
    std::ofstream(m_folder / "fonte.c", std::ios::binary)
        << FontTablesText(Request(CodeForm::Arduino), LookupFont(GetParam().withEmoji))
        << "int primeiro(const char *texto) { return fonte_glifo(&texto); }\n";
    // With -c nothing is linked, so the check covers the headers, the types and the program-memory
    // reads but not the results, which the host test covers for the stdint form.
    const auto built = testing::RunIn(m_folder, {VELABRIN_AVR_GCC, "-mmcu=atmega328p", "-Os",
                                                 "-std=c99", "-pedantic", "-Wall", "-Wextra",
                                                 "-Werror", "-c", "fonte.c", "-o", "fonte.o"});
    EXPECT_EQ(built.status, 0) << built.err << built.out;
}

// The expected output is left empty because this test never reads it; only the choice of 16-bit or
// 32-bit codes matters.
INSTANTIATE_TEST_SUITE_P(Codes, ArduinoCompileTest,
                         ::testing::Values(LookupCase{"sixteenBit", false, ""},
                                           LookupCase{"thirtyTwoBit", true, ""}),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace velabrin
