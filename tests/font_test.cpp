/*
 * Checks the built-in fonts, the scaling of a font, the reading of BDF text and the character sets
 * that say which glyphs to ask for. The tests are mainly tables: a struct describes one case, a
 * fixture takes it as its parameter, and an INSTANTIATE_TEST_SUITE_P lists the rows. Glyphs are
 * compared as text drawn by Art and FontText, so that a failure shows both pictures. Apart from
 * the empty one, the BDF cases edit a single good font, kGoodBdf, by text replacement, so changing
 * that text can shift the line numbers and strings they depend on.
 */
#include "bdf_font.h"
#include "builtin_fonts.h"
#include "character_set.h"
#include "glyph_font.h"
#include "text_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {
namespace {

using testing::ReplaceAll;
using testing::ReplaceNth;

// Each table's rows are named by their `name`.
const auto CaseName = [](const auto &info) { return std::string(info.param.name); };

// At least four digits, and more where the code needs them: U'A' gives U+0041, while U+1F600 keeps
// its five. The cast gives %X the unsigned it expects, and sixteen bytes hold the prefix, eight
// digits and the terminator.
std::string Hex(char32_t code) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    return number;
}

// A glyph's rows, '#' inked.
std::vector<std::string> Art(const Glyph &glyph) {
    // Rows run from the top down and each is as long as the glyph is wide, so comparing two of
    // these vectors checks width and height along with the ink.
    std::vector<std::string> rows;
    for (int y = 0; y < glyph.pixels.height(); ++y) {
        std::string row;
        for (int x = 0; x < glyph.pixels.width(); ++x)
            row += glyph.pixels.dark(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The whole font as text, so that a difference shows where it is.
std::string FontText(const GlyphFont &font) {
    // The heading carries the metrics and each code stands above its rows, so one string
    // comparison covers name, height, ascent, glyph order, widths and ink. Every line ends in a
    // newline, the last one too, and the expected texts have to match that.
    std::string text = font.name + ": " + std::to_string(font.height) + " rows, " +
                       std::to_string(font.ascent) + " above the baseline\n";
    for (const Glyph &glyph : font.glyphs) {
        text += Hex(glyph.code) + "\n";
        for (const std::string &row : Art(glyph))
            text += row + "\n";
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Our own fonts

struct BuiltinCase {
    // Both the word given to BuiltinFont and the name the font must carry.
    const char *word;
    int width;
    int height;
    // The cell size as the font's title in kBuiltinFonts writes it, so that the title cannot drift
    // from the real width and height.
    const char *titleCell;
};

// The parameterised cases are registered under the prefix Fonts/, which keeps them apart from the
// plain TESTs that use the same suite name. Without it GoogleTest would object, since all tests of
// one suite must share a fixture class.
class BuiltinFontTest : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(BuiltinFontTest, HasEveryDefaultCharacterInOneFixedCell) {
    const BuiltinCase &c = GetParam();
    const GlyphFont *font = BuiltinFont(c.word);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, c.word);
    // The codes are joined in the order the font stores them, so the comparison catches a missing,
    // extra or repeated glyph and also one out of order.
    std::u32string codes;
    for (const Glyph &glyph : font->glyphs)
        codes += glyph.code;
    EXPECT_EQ(codes, DefaultCharacters());
    // A fixed width says only that the glyphs agree with each other; the widest glyph then pins
    // the number, 6 or 7.
    EXPECT_TRUE(IsFixedWidth(*font));
    EXPECT_EQ(WidestGlyph(*font), c.width);
    EXPECT_EQ(font->height, c.height);
    // Two banks of the LCD at most.
    EXPECT_LE(font->height, 16);
    // Compares addresses, not contents: the second call must hand back the same object, which a
    // font built anew on each call would fail.
    EXPECT_EQ(BuiltinFont(c.word), font) << "read once";

    // The string_view makes this a comparison of characters; two plain char pointers would be
    // compared by address.
    const auto choice =
        std::find_if(kBuiltinFonts.begin(), kBuiltinFonts.end(),
                     [&](const auto &choice) { return std::string_view(choice.word) == c.word; });
    // Has to stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(choice, kBuiltinFonts.end());
    EXPECT_NE(std::string(choice->title).find(c.titleCell), std::string::npos) << choice->title;
}

// BuiltinCase has no `name`, so CaseName does not fit and the font's word names the test. A word
// must therefore keep to letters, digits and underscores, as GoogleTest asks of a parameter's
// name.
INSTANTIATE_TEST_SUITE_P(Fonts, BuiltinFontTest,
                         ::testing::Values(BuiltinCase{kSmallFontWord, 6, 8, "(6 × 8)"},
                                           BuiltinCase{kLargeFontWord, 7, 14, "(7 × 14)"}),
                         [](const auto &info) { return std::string(info.param.word); });

// An unknown word gives null, not some default font, so a caller must check the pointer before
// using it.
TEST(BuiltinFontTest, OtherWordsHaveNoFont) {
    EXPECT_EQ(BuiltinFont("media"), nullptr);
    EXPECT_EQ(BuiltinFont(""), nullptr);
    EXPECT_EQ(BuiltinFont("Pequena"), nullptr);
}

// The small font's 6th column is blank in every glyph: it parts letters in a line of text.
TEST(BuiltinFontTest, SmallGlyphsLeaveTheirLastColumnBlank) {
    // Column 5 is the sixth, counted from 0, and exists because the small cell is 6 wide. EXPECT
    // lets one run list every glyph and row that breaks the rule, where ASSERT would stop at the
    // first.
    for (const Glyph &glyph : BuiltinFont(kSmallFontWord)->glyphs)
        for (int y = 0; y < glyph.pixels.height(); ++y)
            EXPECT_FALSE(glyph.pixels.dark(5, y)) << Hex(glyph.code) << " row " << y;
}

// Our fonts have one size each: larger text is every pixel made a block, the baseline with it.
TEST(ScaledFontTest, MakesEveryPixelABlock) {
    // The third column of the glyph stays blank on purpose: it has to widen like the others though
    // it holds no ink.
    GlyphFont font{"xadrez", 2, 1, {}};
    Glyph glyph{U'x', DisplayPixels(3, 2)};
    glyph.pixels.setDark(0, 0, true);
    glyph.pixels.setDark(1, 1, true);
    font.glyphs.push_back(glyph);

    // With a factor of 2 the height goes from 2 to 4, the ascent from 1 to 2 and the width from 3
    // to 6. Pixel (1, 1) becomes columns 2 and 3 of rows 2 and 3. The name and the code must come
    // through unchanged.
    const GlyphFont scaled = ScaledFont(font, 2);
    EXPECT_EQ(scaled.name, "xadrez");
    EXPECT_EQ(scaled.height, 4);
    EXPECT_EQ(scaled.ascent, 2);
    ASSERT_EQ(scaled.glyphs.size(), 1u);
    EXPECT_EQ(scaled.glyphs[0].code, U'x');
    EXPECT_EQ(Art(scaled.glyphs[0]),
              (std::vector<std::string>{"##....", "##....", "..##..", "..##.."}));
}

struct GlyphCase {
    const char *name;
    const char *word;
    char32_t code;
    // The whole cell, blank rows and columns included: 8 rows of 6 for the small font, 14 rows of
    // 7 for the large one. Leaving out a blank row fails the case even if the ink is right.
    std::vector<std::string> rows;
};

class BuiltinGlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(BuiltinGlyphTest, IsDrawnAsExpected) {
    const GlyphCase &c = GetParam();
    const Glyph *glyph = FindGlyph(*BuiltinFont(c.word), c.code);
    // FindGlyph returns null for a character that the font lacks, so the test must stop before
    // drawing it.
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(Art(*glyph), c.rows);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Glyphs, BuiltinGlyphTest,
    ::testing::Values(
        GlyphCase{"small_A", kSmallFontWord, U'A', {
            ".###..",
            "#...#.",
            "#...#.",
            "#####.",
            "#...#.",
            "#...#.",
            "#...#.",
            "......"}},
        // The cedilla in the row below the baseline.
        GlyphCase{"small_c_cedilla", kSmallFontWord, U'ç', {
            "......",
            "......",
            ".###..",
            "#.....",
            "#.....",
            "#...#.",
            ".###..",
            "..##.."}},
        // A capital shortened to rows 2-6 under its accent.
        GlyphCase{"small_A_tilde", kSmallFontWord, U'Ã', {
            ".##.#.",
            "#..#..",
            ".###..",
            "#...#.",
            "#####.",
            "#...#.",
            "#...#.",
            "......"}},
        GlyphCase{"small_g", kSmallFontWord, U'g', {
            "......",
            "......",
            ".####.",
            "#...#.",
            "#...#.",
            ".####.",
            "....#.",
            ".###.."}},
        GlyphCase{"small_degree", kSmallFontWord, U'°', {
            ".##...",
            "#..#..",
            "#..#..",
            ".##...",
            "......",
            "......",
            "......",
            "......"}},
        GlyphCase{"large_A", kLargeFontWord, U'A', {
            ".......",
            ".......",
            "..##...",
            ".#..#..",
            "#....#.",
            "#....#.",
            "#....#.",
            "######.",
            "#....#.",
            "#....#.",
            "#....#.",
            "#....#.",
            ".......",
            "......."}},
        GlyphCase{"large_c_cedilla", kLargeFontWord, U'ç', {
            ".......",
            ".......",
            ".......",
            ".......",
            ".......",
            ".####..",
            "#....#.",
            "#......",
            "#......",
            "#......",
            "#....#.",
            ".####..",
            "...#...",
            "..#...."}},
        GlyphCase{"large_A_tilde", kLargeFontWord, U'Ã', {
            ".##..#.",
            "#..##..",
            ".......",
            "..##...",
            ".#..#..",
            "#....#.",
            "#....#.",
            "######.",
            "#....#.",
            "#....#.",
            "#....#.",
            "#....#.",
            ".......",
            "......."}},
        GlyphCase{"large_g", kLargeFontWord, U'g', {
            ".......",
            ".......",
            ".......",
            ".......",
            ".......",
            ".###.#.",
            "#...#..",
            "#...#..",
            "#...#..",
            ".###...",
            ".#.....",
            "#.###..",
            "#....#.",
            ".####.."}},
        GlyphCase{"large_degree", kLargeFontWord, U'°', {
            ".......",
            "..##...",
            ".#..#..",
            ".#..#..",
            "..##...",
            ".......",
            ".......",
            ".......",
            ".......",
            ".......",
            ".......",
            ".......",
            ".......",
            "......."}}),
    CaseName);
// clang-format on

// ---------------------------------------------------------------------------------------------
// ReadBdfFont

// Line numbers matter to the broken cases' reasons: 'A''s BBX is line 15, its BITMAP line 16.
constexpr const char *kGoodBdf = R"(STARTFONT 2.1
COMMENT A font of a few glyphs, each showing one rule.
FONT Miuda
SIZE 4 75 75
FONTBOUNDINGBOX 4 4 -1 -2
STARTPROPERTIES 2
FONT_ASCENT 3
FONT_DESCENT 2
ENDPROPERTIES
CHARS 6
STARTCHAR A
ENCODING 65
SWIDTH 1000 0
DWIDTH 5 0
BBX 3 2 1 0
BITMAP
40
A0
ENDCHAR
STARTCHAR narrower_advance
ENCODING 66
DWIDTH 2 0
BBX 4 1 0 2
BITMAP
F0
ENDCHAR
STARTCHAR left_of_the_pen
ENCODING 67
DWIDTH 3 0
BBX 2 1 -1 1
BITMAP
C0
ENDCHAR
STARTCHAR g
ENCODING 103
DWIDTH 3 0
BBX 2 3 0 -2
BITMAP
C0
40
80
ENDCHAR
STARTCHAR not_asked
ENCODING 90
DWIDTH 3 0
BBX 1 1 0 0
BITMAP
80
ENDCHAR
STARTCHAR unencoded
ENCODING -1
DWIDTH 3 0
BBX 1 1 0 0
BITMAP
80
ENDCHAR
ENDFONT
)";

// What kGoodBdf holds of A, B, C, g and é (which it lacks).
constexpr const char *kGoodFont = R"(Miuda: 5 rows, 3 above the baseline
U+0041
.....
..#..
.#.#.
.....
.....
U+0042
####
....
....
....
....
U+0043
....
##..
....
....
....
U+0067
...
...
##.
.#.
#..
)";

// é is asked for although kGoodBdf lacks it, because a missing character is left out without a
// refusal. The font's glyph 90 and its unencoded one are not asked for and must not appear in the
// result.
const std::u32string kAsked = U"ABCgé";

// With the block gone, FONTBOUNDINGBOX is the only source left for ascent and descent. The removed
// text must match kGoodBdf to the character, so a change to the properties there has to be
// repeated here.
std::string WithoutProperties(const std::string &bdf) {
    return ReplaceAll(bdf, "STARTPROPERTIES 2\nFONT_ASCENT 3\nFONT_DESCENT 2\nENDPROPERTIES\n", "");
}

// The font with `copies` more glyphs for 'A', each inked elsewhere, after the first.
std::string WithRepeatedA(const std::string &bdf, int copies) {
    // A copy is one pixel at the pen, just above the baseline: if it won over the first 'A', the
    // third row would read "#...." and not ".#.#.". CHARS still says 6 while twenty copies make 26
    // glyphs, and the text must be read all the same, so the reader cannot hold a font to that
    // count.
    std::string glyphs;
    for (int i = 0; i < copies; ++i)
        glyphs += "STARTCHAR A.copy\nENCODING 65\nDWIDTH 5 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n";
    return ReplaceAll(bdf, "ENDFONT\n", glyphs + "ENDFONT\n");
}

struct GoodCase {
    const char *name;
    std::string bdf;
    std::u32string characters;
    // The expected result in the form FontText writes, metrics line first.
    std::string font;
};

class BdfReadTest : public ::testing::TestWithParam<GoodCase> {};

// A glyph's rows are placed by its BBX. 'A' has a 3 by 2 box at offset 1, 0 and an advance of 5;
// with 3 rows above the baseline it lands in rows 1 and 2, counted from 0, where 40 and A0 give
// "..#.." and ".#.#.". The cell grows when ink leaves the advance: 'B' advances 2 but is 4 wide,
// so its cell is 4. 'C' starts one column left of the pen, so it moves right by 1 and its cell is
// 1 + 3 = 4.
TEST_P(BdfReadTest, ReadsTheAskedGlyphsInTheirCell) {
    const GoodCase &c = GetParam();
    // Starts with old text to prove that a successful read clears it, where an empty string would
    // pass even if the reader never touched it.
    std::string problem = "left from before";
    const std::optional<GlyphFont> font = ReadBdfFont(c.bdf, c.characters, problem);
    ASSERT_TRUE(font) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_EQ(FontText(*font), c.font);
}

// Asking only for characters that the font lacks is no error: the metrics come back without
// glyphs. With CR LF the expected text is the same as with LF, so the carriage return must not end
// up in the name or count as a digit of a row. A font name keeps its inner spaces.
INSTANTIATE_TEST_SUITE_P(
    Good, BdfReadTest,
    ::testing::Values(
        GoodCase{"offsets_advances_and_left_out_glyphs", kGoodBdf, kAsked, kGoodFont},
        GoodCase{"crlf_line_ends", ReplaceAll(kGoodBdf, "\n", "\r\n"), kAsked, kGoodFont},
        GoodCase{"only_the_asked", kGoodBdf, U"g", R"(Miuda: 5 rows, 3 above the baseline
U+0067
...
...
##.
.#.
#..
)"},
        GoodCase{"none_asked_is_an_empty_font", kGoodBdf, U"xyz",
                 "Miuda: 5 rows, 3 above the baseline\n"},
        // FONTBOUNDINGBOX 4 6 -1 -2: 4 rows above the baseline and 2 below.
        GoodCase{
            "metrics_missing_taken_from_the_bounding_box",
            ReplaceAll(WithoutProperties(kGoodBdf), "FONTBOUNDINGBOX 4 4", "FONTBOUNDINGBOX 4 6"),
            U"Ag", R"(Miuda: 6 rows, 4 above the baseline
U+0041
.....
.....
..#..
.#.#.
.....
.....
U+0067
...
...
...
##.
.#.
#..
)"},
        // The stated ascent stands; only the descent comes from the box.
        GoodCase{"descent_missing_taken_from_the_bounding_box",
                 ReplaceAll(ReplaceAll(kGoodBdf, "FONT_DESCENT 2\n", ""), "FONTBOUNDINGBOX 4 4",
                            "FONTBOUNDINGBOX 4 6"),
                 U"g", R"(Miuda: 5 rows, 3 above the baseline
U+0067
...
...
##.
.#.
#..
)"},
        // Enough copies that sorting the glyphs would not keep their order.
        GoodCase{"repeated_encoding_keeps_the_first", WithRepeatedA(kGoodBdf, 20), kAsked,
                 kGoodFont},
        GoodCase{"font_name_that_starts_like_the_keyword",
                 ReplaceAll(kGoodBdf, "FONT Miuda", "FONT F o n t"), U"B",
                 R"(F o n t: 5 rows, 3 above the baseline
U+0042
####
....
....
....
....
)"}),
    CaseName);

struct BrokenCase {
    const char *name;
    std::string bdf;
    // Only a piece of the reason has to be found, so a case gives the line number just where that
    // number is part of what it checks.
    const char *reasonPart;
};

class BdfRefusalTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BdfRefusalTest, RefusedWithTheReason) {
    const BrokenCase &c = GetParam();
    std::string problem;
    // A refusal gives no font at all, not the glyphs read before the broken line.
    EXPECT_FALSE(ReadBdfFont(c.bdf, kAsked, problem));
    EXPECT_NE(problem.find(c.reasonPart), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Broken, BdfRefusalTest,
    ::testing::Values(
        BrokenCase{"empty", "", "não começa com STARTFONT"},
        BrokenCase{"no_startfont", ReplaceAll(kGoodBdf, "STARTFONT 2.1\n", ""),
                   "não começa com STARTFONT"},
        BrokenCase{"bitmap_before_bbx",
                   ReplaceAll(kGoodBdf, "BBX 3 2 1 0\nBITMAP\n", "BITMAP\nBBX 3 2 1 0\n"),
                   "linha 15: BITMAP antes de BBX"},
        BrokenCase{"row_shorter_than_the_box", ReplaceAll(kGoodBdf, "BBX 4 1 0 2", "BBX 12 1 0 2"),
                   "deve ter 4 algarismos hexadecimais"},
        BrokenCase{"row_of_odd_length", ReplaceAll(kGoodBdf, "\nF0\n", "\nF00\n"),
                   "algarismos hexadecimais"},
        BrokenCase{"row_not_hexadecimal", ReplaceAll(kGoodBdf, "\nA0\n", "\nAG\n"),
                   "linha 18: uma linha do BITMAP deve ter 2 algarismos hexadecimais"},
        BrokenCase{"fewer_rows_than_the_box", ReplaceAll(kGoodBdf, "40\nA0\n", "40\n"),
                   "linha 18: o BITMAP tem 1 linha, e o BBX pede 2"},
        BrokenCase{"box_too_tall", ReplaceAll(kGoodBdf, "BBX 3 2 1 0", "BBX 3 1025 1 0"),
                   "linha 15: BBX deve ter largura e altura de 0 a 1024"},
        BrokenCase{"box_negative_width", ReplaceAll(kGoodBdf, "BBX 3 2 1 0", "BBX -3 2 1 0"),
                   "BBX deve ter"},
        BrokenCase{"box_short_of_numbers", ReplaceAll(kGoodBdf, "BBX 3 2 1 0", "BBX 3 2 1"),
                   "BBX deve ter"},
        BrokenCase{"glyph_without_bbx", ReplaceAll(kGoodBdf, "BBX 3 2 1 0\nBITMAP\n40\nA0\n", ""),
                   "sem ENCODING ou sem BBX"},
        BrokenCase{"encoding_not_a_number", ReplaceAll(kGoodBdf, "ENCODING 65", "ENCODING A"),
                   "linha 12: ENCODING deve ser um número"},
        BrokenCase{"advance_negative", ReplaceAll(kGoodBdf, "DWIDTH 5 0", "DWIDTH -5 0"),
                   "DWIDTH deve ter uma largura de 0 a 1024"},
        BrokenCase{"ascent_too_large", ReplaceAll(kGoodBdf, "FONT_ASCENT 3", "FONT_ASCENT 5000"),
                   "FONT_ASCENT deve ser um número de 0 a 1024"},
        BrokenCase{"endchar_missing_before_the_next_glyph",
                   ReplaceNth(kGoodBdf, "ENDCHAR\n", 0, ""), "linha 19: um caractere sem ENDCHAR"},
        BrokenCase{"endchar_missing_before_endfont", ReplaceNth(kGoodBdf, "ENDCHAR\n", 5, ""),
                   "um caractere sem ENDCHAR"},
        BrokenCase{"ends_without_endfont", ReplaceAll(kGoodBdf, "ENDFONT\n", ""),
                   "termina antes de ENDFONT"},
        BrokenCase{"ends_inside_a_glyph",
                   std::string(kGoodBdf).substr(0, std::string(kGoodBdf).find("BITMAP")),
                   "um caractere sem ENDCHAR"},
        BrokenCase{"ends_inside_a_bitmap",
                   std::string(kGoodBdf).substr(0, std::string(kGoodBdf).find("A0")),
                   "termina dentro de um BITMAP"},
        BrokenCase{"no_metrics_at_all",
                   ReplaceAll(WithoutProperties(kGoodBdf), "FONTBOUNDINGBOX 4 4 -1 -2\n", ""),
                   "faltam FONT_ASCENT e FONT_DESCENT, e FONTBOUNDINGBOX"},
        BrokenCase{"bounding_box_short_of_numbers",
                   ReplaceAll(kGoodBdf, "FONTBOUNDINGBOX 4 4 -1 -2", "FONTBOUNDINGBOX 4 4 -1"),
                   "FONTBOUNDINGBOX deve ter largura e altura de 0 a 1024"},
        // Its height and offset added would overflow before the metrics were taken from them.
        BrokenCase{"bounding_box_too_large",
                   ReplaceAll(WithoutProperties(kGoodBdf), "FONTBOUNDINGBOX 4 4 -1 -2",
                              "FONTBOUNDINGBOX 4 2000000000 -1 2000000000"),
                   "linha 5: FONTBOUNDINGBOX deve ter largura e altura de 0 a 1024"}),
    CaseName);

// ---------------------------------------------------------------------------------------------
// Character sets

std::u32string Codes(char32_t first, char32_t last) {
    // Both ends are included, so 0x100 to 0x1FF gives 256 codes. `last` must stay below the
    // largest char32_t, or the counter would wrap and the loop would not end.
    std::u32string codes;
    for (char32_t code = first; code <= last; ++code)
        codes += code;
    return codes;
}

// The UTF-8 of every character from `first` to `last`.
std::string Utf8Text(char32_t first, char32_t last) {
    // Writes two-byte and three-byte sequences only, so `first` must be at least 0x80 and `last`
    // at most 0xFFFF. U+0100, for example, becomes 0xC4 0x80.
    std::string text;
    for (char32_t code = first; code <= last; ++code) {
        // Eleven bits fit in two bytes, five in the lead and six in the last. From 0x800 on a code
        // needs sixteen, so the lead carries four and a middle byte six more.
        if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
        } else {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        }
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

// Picks the function under test. One table serves both, as they share the limit of 256 and the
// refusal of control characters.
enum class Source { Text, Range };

struct SetCase {
    const char *name;
    Source source;
    std::string input;
    // Null where the input must be refused; reasonPart then holds a piece of the expected reason.
    std::optional<std::u32string> codes;
    const char *reasonPart = "";
};

class CharacterSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(CharacterSetTest, GivesTheCharactersOrTheReason) {
    const SetCase &c = GetParam();
    std::string problem;
    const std::optional<std::u32string> codes = c.source == Source::Text
                                                    ? CharactersOfText(c.input, problem)
                                                    : CharactersInRange(c.input, problem);
    // Comparing the optionals themselves fails both on characters where a refusal is due and on a
    // refusal where characters are due, with no need to dereference either.
    EXPECT_EQ(codes, c.codes);
    EXPECT_NE(problem.find(c.reasonPart), std::string::npos) << problem;
}

// Bad digits, missing ends, reversed ends and ends outside Unicode all get this one reason, which
// shows the form to write.
const char *kRangeForm = "deve ser PRIMEIRO-ÚLTIMO";

// Text comes back sorted by code without repeats: "ba ab" gives space, a, b. Each end of a range
// has its own base, so 65-0x43 is 65 to 67, and digits without a prefix are decimal, which is why
// 20-7E is refused. The first control met is the one named: 0x7F-0xA0 reports U+007F. The emoji's
// literal is split before "A" because a hexadecimal escape would otherwise swallow that letter as
// one more digit.
INSTANTIATE_TEST_SUITE_P(
    Sets, CharacterSetTest,
    ::testing::Values(
        SetCase{"text_ascending_each_once", Source::Text, "ba ab", U" ab"},
        SetCase{"text_portuguese", Source::Text, "ção", U"oãç"},
        SetCase{"text_past_the_basic_plane", Source::Text,
                "\xF0\x9F\x98\x80"
                "A",
                U"A\U0001F600"},
        SetCase{"text_of_256", Source::Text, Utf8Text(0x100, 0x1FF), Codes(0x100, 0x1FF)},
        SetCase{"text_of_257", Source::Text, Utf8Text(0x100, 0x200), std::nullopt,
                "o conjunto tem 257 caracteres; uma fonte tem no máximo 256"},
        SetCase{"text_empty", Source::Text, "", std::nullopt, "vazio"},
        SetCase{"text_tab", Source::Text, "a\tb", std::nullopt, "controle, U+0009,"},
        SetCase{"text_c1_control", Source::Text, "a\xC2\x85", std::nullopt, "U+0085"},
        SetCase{"text_delete", Source::Text, "a\x7F", std::nullopt, "U+007F"},
        SetCase{"text_malformed_utf8", Source::Text, "a\xC3(", std::nullopt, "UTF-8"},
        SetCase{"text_overlong_utf8", Source::Text, "\xC0\xAF", std::nullopt, "UTF-8"},
        SetCase{"text_encoded_surrogate", Source::Text, "\xED\xA0\x80", std::nullopt, "UTF-8"},
        SetCase{"range_decimal", Source::Range, "32-126", Codes(0x20, 0x7E)},
        SetCase{"range_0x", Source::Range, "0x20-0X7e", Codes(0x20, 0x7E)},
        SetCase{"range_u_plus", Source::Range, "U+00C0-u+00FF", Codes(0xC0, 0xFF)},
        SetCase{"range_of_one", Source::Range, "65-65", U"A"},
        SetCase{"range_mixed_bases", Source::Range, "65-0x43", U"ABC"},
        SetCase{"range_of_256", Source::Range, "0x100-0x1FF", Codes(0x100, 0x1FF)},
        SetCase{"range_of_257", Source::Range, "0x100-0x200", std::nullopt,
                "a faixa tem 257 caracteres; uma fonte tem no máximo 256"},
        SetCase{"range_reversed", Source::Range, "126-32", std::nullopt, kRangeForm},
        SetCase{"range_without_dash", Source::Range, "32", std::nullopt, kRangeForm},
        SetCase{"range_missing_end", Source::Range, "32-", std::nullopt, kRangeForm},
        SetCase{"range_negative", Source::Range, "-5-10", std::nullopt, kRangeForm},
        SetCase{"range_prefix_alone", Source::Range, "0x-0x7E", std::nullopt, kRangeForm},
        SetCase{"range_bad_digit", Source::Range, "0x2G-0x7E", std::nullopt, kRangeForm},
        SetCase{"range_hexadecimal_without_prefix", Source::Range, "20-7E", std::nullopt,
                kRangeForm},
        SetCase{"range_spaces", Source::Range, "32 - 126", std::nullopt, kRangeForm},
        SetCase{"range_surrogate_end", Source::Range, "U+D800-U+D8FF", std::nullopt, kRangeForm},
        SetCase{"range_past_unicode", Source::Range, "U+10FFFF-U+110000", std::nullopt, kRangeForm},
        SetCase{"range_controls", Source::Range, "0-31", std::nullopt, "controle, U+0000,"},
        SetCase{"range_c1_controls", Source::Range, "0x7F-0xA0", std::nullopt, "U+007F"}),
    CaseName);

struct ListCase {
    const char *name;
    std::u32string codes;
    const char *list;
};

class CharacterListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(CharacterListTest, NamesTheCharacters) {
    EXPECT_EQ(CharacterList(GetParam().codes), GetParam().list);
}

// Up to eight characters are named and the rest only counted: ten letters give eight names and "e
// mais 2". The word "e" stands before the last item, be it a name or that count, and commas part
// the others. The apostrophe goes by number, since names are quoted with it.
INSTANTIATE_TEST_SUITE_P(
    Lists, CharacterListTest,
    ::testing::Values(
        ListCase{"one", U"á", "'á' (U+00E1)"},
        ListCase{"three", U"áãç", "'á' (U+00E1), 'ã' (U+00E3) e 'ç' (U+00E7)"},
        // What would move, hide or end the rest of a message goes by its number alone.
        ListCase{"unshown_by_number", U"\t'\u202E\u200B\u00AD",
                 "U+0009, U+0027, U+202E, U+200B e U+00AD"},
        ListCase{"past_the_basic_plane", U"\U0001F600", "'\U0001F600' (U+1F600)"},
        ListCase{"eight_in_full", U"ABCDEFGH",
                 "'A' (U+0041), 'B' (U+0042), 'C' (U+0043), 'D' (U+0044), 'E' (U+0045), "
                 "'F' (U+0046), 'G' (U+0047) e 'H' (U+0048)"},
        ListCase{"more_than_eight", U"ABCDEFGHIJ",
                 "'A' (U+0041), 'B' (U+0042), 'C' (U+0043), 'D' (U+0044), 'E' (U+0045), "
                 "'F' (U+0046), 'G' (U+0047), 'H' (U+0048) e mais 2"}),
    CaseName);

} // namespace
} // namespace velabrin
