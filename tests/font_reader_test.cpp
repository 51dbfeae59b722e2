// Font tables read back: every text form the writer has, in every notation and line end, for
// displays in pages and in rows, gives back the glyphs it was written from; texts whose tables
// disagree, are cut or are hostile are refused with a reason, never half read.

#include "bmp_writer.h"
#include "display_catalog.h"
#include "expected_text.h"
#include "font_code_reader.h"
#include "font_fixtures.h"
#include "font_tables.h"
#include "pixel_rows.h"
#include "text_edits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::FixedFixture;
using testing::PixelRows;
using testing::ProportionalFixture;
using testing::ReplaceAll;
using testing::TallFixture;

// The glyphs as a text, so that a failure shows which one differs and how.
std::string Listing(const GlyphFont &font) {
    // The listing holds the height, then each glyph's code and its pixel rows. The name is not in
    // it, so the tests that care about the name compare it apart.
    std::string text = "altura " + std::to_string(font.height) + "\n";
    for (const Glyph &glyph : font.glyphs)
        text += "U+" + std::to_string(static_cast<unsigned>(glyph.code)) + "\n" +
                PixelRows(glyph.pixels);
    return text;
}

// One way to write the tables. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores, as GoogleTest requires.
struct FormChoiceCase {
    const char *name;
    CodeForm form;
    Language language;
    bool pageSafe;
};

// Assembler appears twice, since the page-safe layout is a different text that the reader must
// also understand. Raw, Xbm and Gfx stay out: the last two are refused for fonts, and the raw form
// has no table text to parse.
const FormChoiceCase kForms[] = {
    {"c", CodeForm::Tables, Language::C, false},
    {"asm", CodeForm::Tables, Language::Assembler, false},
    {"asmPageSafe", CodeForm::Tables, Language::Assembler, true},
    {"stdint", CodeForm::Stdint, Language::C, false},
    {"arduino", CodeForm::Arduino, Language::C, false},
    {"micropython", CodeForm::MicroPython, Language::C, false},
};

struct DisplayCase {
    const char *name;
    DisplayDescription display;
};

// The last display is made from a size instead of a catalogue name, so its description too must
// survive the trip through the text's comment. Its 30 rows are not a multiple of 8, which leaves
// the last page partly used.
const DisplayCase kRoundTripDisplays[] = {
    {"lcd", kLph7xxxDisplay},
    {"ssd1306", *DisplayNamed("ssd1306-128x64")},
    {"st7920", *DisplayNamed("st7920-128x64")},
    {"size100x30", *DisplayOfSize(100, 30, ByteRun::PageColumnsTopBit0).display},
};

struct FontCase {
    const char *name;
    GlyphFont font;
};

using RoundTrip = std::tuple<FormChoiceCase, DisplayCase, FontCase, bool, bool, bool>;

// The tuple's order is fixed in three places: the structured binding in the test, the arguments of
// Combine and the std::get indexes of the name generator. The three trailing bools are decimal,
// invert and LF, and swapping two of them would still compile.
class FontRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(FontRoundTripTest, ReadsBackTheGlyphsItWasWrittenFrom) {
    const auto &[form, display, font, decimal, invert, lf] = GetParam();
    ConversionRequest request;
    request.form = form.form;
    request.language = form.language;
    request.pageSafe = form.pageSafe;
    request.base = decimal ? NumberBase::Decimal : NumberBase::Hexadecimal;
    request.invert = invert;
    request.lfLineEnds = lf;
    request.display = display.display;
    // Combine pairs everything with everything, so a pairing that the font rules refuse is skipped
    // with the rule's own reason instead of counting as a failure of the reader.
    if (CheckFontRequest(request, font.font))
        GTEST_SKIP() << CheckFontRequest(request, font.font)->reason;
    const std::string text = FontTablesText(request, font.font);
    // The recogniser is checked on the same text as the parser: a text that reads back well but is
    // not recognised as font code would still be a failure.
    ASSERT_TRUE(LooksLikeFontCode(text));
    // The display from the text's own comment, as --decode without options reads it.
    const FontReading reading = ReadFontCode(text, std::nullopt, invert);
    // A refusal must end the test here, because the next lines dereference reading.font. The
    // message gives the line and reason the reader reported.
    ASSERT_TRUE(reading.ok()) << reading.line << ": " << reading.reason;
    EXPECT_EQ(Listing(*reading.font), Listing(font.font));
    EXPECT_EQ(reading.font->name, font.font.name);
}

// Six forms, four displays, two fonts and three switches make 6 × 4 × 2 × 8 = 384 tests. A name
// reads like asm_lcd_fixed_decimal_lf; a switch that is off adds nothing, except that hex is
// written out, and the names stay distinct.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, FontRoundTripTest,
    ::testing::Combine(::testing::ValuesIn(kForms), ::testing::ValuesIn(kRoundTripDisplays),
                       ::testing::Values(FontCase{"fixed", FixedFixture()},
                                         FontCase{"proportional", ProportionalFixture()}),
                       ::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
               "_" + std::get<2>(info.param).name +
               (std::get<3>(info.param) ? "_decimal" : "_hex") +
               (std::get<4>(info.param) ? "_inverted" : "") +
               (std::get<5>(info.param) ? "_lf" : "");
    });

// Two banks high, and in the C forms codes past U+FFFF; the name that was cleaned for the comment
// is what comes back.
TEST(FontReaderTest, ReadsATallFontWithWideCodes) {
    // The language is left at the request's default, so the Tables form is covered here without
    // assembler, which refuses codes past Latin-1.
    for (const CodeForm form :
         {CodeForm::Tables, CodeForm::Stdint, CodeForm::Arduino, CodeForm::MicroPython}) {
        ConversionRequest request;
        request.form = form;
        request.display = *DisplayNamed("ssd1306-128x64");
        const FontReading reading =
            ReadFontCode(FontTablesText(request, TallFixture()), std::nullopt, false);
        ASSERT_TRUE(reading.ok()) << reading.line << ": " << reading.reason;
        EXPECT_EQ(Listing(*reading.font), Listing(TallFixture()));
        // The space between the star and the slash keeps the name from closing the C comment it is
        // written in. The reader returns this cleaned spelling and does not try to restore the
        // original.
        EXPECT_EQ(reading.font->name, "alta * /?int x;");
    }
}

// Pictures' code is not font code, and --decode must keep reading it as before.
TEST(FontReaderTest, PictureCodeIsNotFontCode) {
    const fs::path data = VELABRIN_TEST_DATA_DIR;
    for (const char *file : {"sample_c.txt", "sample_asm.txt", "sample_asm_page_safe.txt",
                             "sample_stdint.txt", "sample_arduino.txt", "sample_micropython.txt",
                             "sample_xbm.txt", "sample_gfx.txt", "series_arduino.txt"})
        EXPECT_FALSE(LooksLikeFontCode(testing::ReadText(data / file))) << file;
}

// Display, base, line ends and name keep the request's defaults, so the edits below can rely on
// hexadecimal numbers, CR LF and labels that begin with "fonte".
std::string Written(CodeForm form, const GlyphFont &font, Language language = Language::C) {
    ConversionRequest request;
    request.form = form;
    request.language = language;
    return FontTablesText(request, font);
}

// A case is a whole text with one thing spoiled, and the line where the reader must place the
// blame.
struct BrokenCase {
    const char *name;
    std::string text;
    int line; // 0: the whole text
};

class FontReaderRefusalTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(FontReaderRefusalTest, RefusesWithAReason) {
    const BrokenCase &c = GetParam();
    const FontReading reading = ReadFontCode(c.text, std::nullopt, false);
    // The streamed message is evaluated only when the expectation fails, which means the reading
    // succeeded and has a font to list. On a proper refusal the dereference never happens.
    EXPECT_FALSE(reading.ok()) << Listing(*reading.font);
    EXPECT_FALSE(reading.reason.empty());
    EXPECT_EQ(reading.line, c.line) << reading.reason;
}

// Each case edits a copy of these texts, while LineOf searches the unedited one. An edit that adds
// or removes lines must therefore do so after the line it expects to be blamed.
const std::string kStdint = Written(CodeForm::Stdint, ProportionalFixture());
const std::string kFixedStdint = Written(CodeForm::Stdint, FixedFixture());
const std::string kAsm = Written(CodeForm::Tables, ProportionalFixture(), Language::Assembler);
const std::string kPython = Written(CodeForm::MicroPython, FixedFixture());

// A line's number in the text, from 1.
int LineOf(const std::string &text, const std::string &piece) {
    const std::size_t at = text.find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    // Line feeds before the first occurrence are counted, so CR LF counts once and a piece on the
    // first line gives 1. Line ends inside the piece itself do not matter, as counting stops where
    // it begins.
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) +
           1;
}

// The proportional fixture's widths 5, 2 and 5 make 12 bytes in one bank, starting at 0, 5 and 7.
// A start of 0x70 is 112, past those 12; a height of 16 would need two banks, 24 bytes. The huge
// table has 70001 values, and the huge code has 20 hex digits, 80 bits, more than a 64-bit integer
// holds. The last text passes its length, 29 characters plus the zero, because a std::string built
// without it would stop before the zero.
INSTANTIATE_TEST_SUITE_P(
    Broken, FontReaderRefusalTest,
    ::testing::Values(
        BrokenCase{"codesOutOfOrder", ReplaceAll(kStdint, "0x0041, 0x0069", "0x0069, 0x0041"),
                   LineOf(kStdint, "const uint16_t fonte_codigos")},
        // 'i' said to start a byte late: its bytes no longer make a bank of its width.
        BrokenCase{"startsDisagreeWithWidths",
                   ReplaceAll(kStdint, "0x0000, 0x0005, 0x0007", "0x0000, 0x0006, 0x0007"),
                   LineOf(kStdint, "const uint8_t fonte[")},
        BrokenCase{"startsPastTheBytes",
                   ReplaceAll(kStdint, "0x0000, 0x0005, 0x0007", "0x0000, 0x0005, 0x0070"),
                   LineOf(kStdint, "const uint16_t fonte_inicios")},
        BrokenCase{
            "widthsWithoutStarts",
            ReplaceAll(kStdint, "fonte_inicios[3] = {\r\n    0x0000, 0x0005, 0x0007\r\n};", ""), 0},
        BrokenCase{
            "commentHeightAgainstTheBytes",
            ReplaceAll(kStdint, "têm 8\r\n * pixels de altura", "têm 16\r\n * pixels de altura"),
            LineOf(kStdint, "const uint8_t fonte[")},
        BrokenCase{"fixedCellUnsaid", ReplaceAll(kFixedStdint, "célula de 5 × 8", "célula"), 0},
        BrokenCase{"fixedBytesShort", ReplaceAll(kFixedStdint, "0x78, 0x00\r\n};", "0x78\r\n};"),
                   LineOf(kFixedStdint, "const uint8_t fonte[")},
        BrokenCase{"noCodes", ReplaceAll(kStdint, "fonte_codigos[3]", "fonte_outros[3]"), 0},
        BrokenCase{"aBytePast255", ReplaceAll(kStdint, "0x78, 0x14", "0x178, 0x14"),
                   LineOf(kStdint, "const uint8_t fonte[")},
        BrokenCase{"tableNotClosed", kStdint.substr(0, kStdint.find("};")),
                   LineOf(kStdint, "const uint8_t fonte[")},
        BrokenCase{"wordAmongValues", ReplaceAll(kStdint, "0x0069", "letra"),
                   LineOf(kStdint, "0x0041, 0x0069")},
        BrokenCase{"pythonTupleBroken", ReplaceAll(kPython, "0x0069,", "0x0069 0x00E1,"),
                   LineOf(kPython, "0x0041, 0x0069")},
        BrokenCase{"asmIndexShort",
                   ReplaceAll(kAsm,
                              "fonte_indice\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n   "
                              " RETLW   0xFF\r\n",
                              "fonte_indice\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n"),
                   LineOf(kAsm, "fonte_indice\r\n")},
        BrokenCase{"asmTableShort", ReplaceAll(kAsm, "    RETLW   0x74\r\n", ""),
                   LineOf(kAsm, "fonte_1\r\n")},
        BrokenCase{"asmGlyphNumbersOutOfOrder",
                   testing::ReplaceNth(kAsm, "RETLW   0x0\r\n", 0, "RETLW   0x2\r\n"),
                   LineOf(kAsm, "fonte_indice\r\n")},
        BrokenCase{"hostileHugeTable",
                   "const uint8_t fonte[1] = {" + testing::Repeat("0x00, ", 70000) +
                       "0};\r\n"
                       "const uint16_t fonte_codigos[1] = {0x41};\r\n",
                   1},
        BrokenCase{"hostileHugeCode",
                   "const uint8_t fonte[1] = {0};\r\nconst uint32_t fonte_codigos[1] = "
                   "{0xFFFFFFFFFFFFFFFFFFFF};\r\n",
                   2},
        BrokenCase{"notText", std::string("const uint8_t fonte[1] = {0};\0", 30), 1}),
    [](const auto &info) { return info.param.name; });

} // namespace
} // namespace velabrin
