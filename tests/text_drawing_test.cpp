// Text drawn into a picture: where its lines break and where each line lands in its box.
#include "glyph_font.h"
#include "pixel_rows.h"
#include "text_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velabrin {
namespace {

// Two rows high and of three widths, each letter's ink its own shape, so that a row of pixels
// shows which letter stands where: 'i' a column and a blank, 'o' a 2 × 2 block and a blank, 'v'
// a diagonal and a blank, ' ' one blank column.
GlyphFont FixtureFont() {
    // The second number is the glyph's advance, and the last two before the inner braces are the
    // ink's width and height, its pixels following row by row: 'v' is 2 × 2 with {1, 0, 0, 1}, so
    // "#." over ".#". Each advance is one column more than the ink, which gives the blank column
    // after a letter.
    return BuildGlyphFont("teste", 2, 0,
                          {
                              {U' ', 1, 0, 2, 0, 0, {}},
                              {U'i', 2, 0, 2, 1, 2, {1, 1}},
                              {U'o', 3, 0, 2, 2, 2, {1, 1, 1, 1}},
                              {U'v', 3, 0, 2, 2, 2, {1, 0, 0, 1}},
                          });
}

// Turns a drawn picture into pixels, '#' dark and the rest light. The rows must be of one length
// and each end in '\n', the last one too, since both sizes are worked out from the first line end.
DisplayPixels PixelsOfRows(const std::string &rows) {
    const int width = static_cast<int>(rows.find('\n'));
    // Each row takes width + 1 characters with its line end: two rows of eight are 18 characters,
    // and 18 / 9 = 2.
    const int height = static_cast<int>(rows.size()) / (width + 1);
    DisplayPixels pixels(width, height);
    // The same width + 1 steps over the line ends, so x never lands on one.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setDark(x, y, rows[static_cast<std::size_t>(y) * (width + 1) + x] == '#');
    return pixels;
}

// The box runs from the placement's x and y to the picture's right and bottom edges. Lines are two
// rows high, so three of them start at rows 0, 2 and 4, and a picture of five rows keeps only the
// upper row of the third. Alignment counts whole advances: "io" is 2 + 3 = 5 wide, so in eight
// columns it has 3 to spare and starts at column 3 when right-aligned.
TEST(TextDrawingTest, LinesLandInTheirBoxAsPlaced) {
    constexpr auto kLeft = TextAlignment::Left, kCenter = TextAlignment::Center,
                   kRight = TextAlignment::Right;
    // The whole picture is compared, so after must have the size of before, and stray ink fails a
    // case just as missing ink does.
    const struct {
        const char *row;
        std::u32string text;
        TextPlacement placement;
        const char *before; // the picture drawn over, its size the box's edges
        const char *after;
    } cases[] = {
        {"left at the corner",
         U"iov",
         {0, 0, kLeft, false},
         "........\n"
         "........\n",
         "#.##.#..\n"
         "#.##..#.\n"},
        {"right: the spare columns on the left",
         U"io",
         {0, 0, kRight, false},
         "........\n"
         "........\n",
         "...#.##.\n"
         "...#.##.\n"},
        // Three spare columns: one on the left, two on the right.
        {"centre with an odd spare column",
         U"io",
         {0, 0, kCenter, false},
         "........\n"
         "........\n",
         ".#.##...\n"
         ".#.##...\n"},
        {"offset by x and y",
         U"i",
         {2, 1, kLeft, false},
         "........\n"
         "........\n"
         "........\n",
         "........\n"
         "..#.....\n"
         "..#.....\n"},
        // The box is the four columns from x = 4: two to spare, one each side.
        {"centre in a box that starts at x",
         U"i",
         {4, 0, kCenter, false},
         "........\n"
         "........\n",
         ".....#..\n"
         ".....#..\n"},
        {"a line break, each line aligned alone",
         U"o\ni",
         {0, 0, kRight, false},
         "........\n"
         "........\n"
         "........\n"
         "........\n",
         ".....##.\n"
         ".....##.\n"
         "......#.\n"
         "......#.\n"},
        {"an empty line between lines",
         U"i\n\ni",
         {0, 0, kLeft, false},
         "....\n"
         "....\n"
         "....\n"
         "....\n"
         "....\n"
         "....\n",
         "#...\n"
         "#...\n"
         "....\n"
         "....\n"
         "#...\n"
         "#...\n"},
        {"wrapped at the space that fits",
         U"io io",
         {0, 0, kLeft, true},
         ".......\n"
         ".......\n"
         ".......\n"
         ".......\n",
         "#.##...\n"
         "#.##...\n"
         "#.##...\n"
         "#.##...\n"},
        // Kept spaces would move the right-aligned lines left: the run goes with the break.
        {"several spaces at the break go with it",
         U"io   io",
         {0, 0, kRight, true},
         ".......\n"
         ".......\n"
         ".......\n"
         ".......\n",
         "..#.##.\n"
         "..#.##.\n"
         "..#.##.\n"
         "..#.##.\n"},
        {"spaces inside a line stay",
         U"i  i",
         {0, 0, kLeft, true},
         ".......\n"
         ".......\n",
         "#...#..\n"
         "#...#..\n"},
        {"a word wider than the box cut between letters",
         U"oooo",
         {0, 0, kLeft, true},
         ".......\n"
         ".......\n"
         ".......\n"
         ".......\n",
         "##.##..\n"
         "##.##..\n"
         "##.##..\n"
         "##.##..\n"},
        {"without wrap cut at the right edge",
         U"io io",
         {0, 0, kLeft, false},
         ".......\n"
         ".......\n",
         "#.##..#\n"
         "#.##..#\n"},
        // Right-aligned, this line would start left of the box and lose its first letter.
        {"a line wider than the box starts at x",
         U"ooo",
         {1, 0, kRight, false},
         ".......\n"
         ".......\n",
         ".##.##.\n"
         ".##.##.\n"},
        {"cut at the bottom edge",
         U"o\ni\no",
         {0, 0, kLeft, false},
         "....\n"
         "....\n"
         "....\n"
         "....\n"
         "....\n",
         "##..\n"
         "##..\n"
         "#...\n"
         "#...\n"
         "##..\n"},
        {"dark over the picture, its blank columns leave it",
         U"ii",
         {0, 0, kLeft, false},
         ".#.#\n"
         "....\n",
         "####\n"
         "#.#.\n"},
        {"empty text leaves the picture",
         U"",
         {0, 0, kCenter, true},
         ".#..\n"
         "..#.\n",
         ".#..\n"
         "..#.\n"},
        {"a box past the right edge draws nothing",
         U"io",
         {8, 0, kLeft, true},
         "........\n"
         "........\n",
         "........\n"
         "........\n"},
        {"a box below the bottom draws nothing",
         U"io",
         {0, 2, kLeft, false},
         "........\n"
         "........\n",
         "........\n"
         "........\n"},
    };
    const GlyphFont font = FixtureFont();
    for (const auto &c : cases) {
        // A picture of its own for each case, as DrawText changes the one it is given.
        DisplayPixels pixels = PixelsOfRows(c.before);
        DrawText(pixels, font, c.text, c.placement);
        // A failing case does not stop those after it; c.row tells which one it was.
        EXPECT_EQ(testing::PixelRows(pixels), c.after) << c.row;
    }
}

// x and y below 0 are no box: the front ends refuse them before they draw.

TEST(TextDrawingTest, LinesBreakAtLineEndsAndWhereTheyStopFitting) {
    // A glyph's full advance has to fit, its blank column too: "io io" is 2 + 3 + 1 + 2 + 3 = 11
    // columns, so it stays whole in 11 and breaks in 10. In "oooi io" at 6, two 'o' fill the first
    // line, the rest "oi" takes 5, and the next word would make that 5 + 1 + 5 = 11, so it moves
    // down.
    const struct {
        const char *row;
        std::u32string text;
        // In pixel columns. Without wrap it breaks nothing: "io io", 11 wide, stays one line in a
        // width of 3.
        int width;
        bool wrap;
        // Without the line ends, and without the spaces that a break took.
        std::vector<std::u32string> lines;
    } cases[] = {
        {"empty text is one empty line", U"", 10, true, {U""}},
        {"a line end alone makes two empty lines", U"\n", 10, true, {U"", U""}},
        {"without wrap only line ends break", U"io io\nv", 3, false, {U"io io", U"v"}},
        {"exactly the width fits", U"io io", 11, true, {U"io io"}},
        {"one column short breaks", U"io io", 10, true, {U"io", U"io"}},
        {"the last space that fits", U"i i i i", 5, true, {U"i i", U"i i"}},
        {"the space itself need not fit", U"io i", 5, true, {U"io", U"i"}},
        {"trailing spaces past the width go", U"ooo   ", 9, true, {U"ooo"}},
        {"a cut word's rest wraps on", U"oooi io", 6, true, {U"oo", U"oi", U"io"}},
        {"a glyph wider than the box stands alone", U"oo", 1, true, {U"o", U"o"}},
        {"each paragraph wraps alone", U"io io\nio", 6, true, {U"io", U"io", U"io"}},
    };
    const GlyphFont font = FixtureFont();
    for (const auto &c : cases)
        EXPECT_EQ(TextLines(font, c.text, c.width, c.wrap), c.lines) << c.row;
}

TEST(TextDrawingTest, MissingCharactersAreListedOnceInTheOrderTheyCome) {
    const GlyphFont font = FixtureFont();
    // 'i' and 'o' have glyphs and the line end does not count as missing, which leaves 'x', 'ç'
    // and 'y'; the second 'x' and 'ç' add nothing.
    EXPECT_EQ(MissingCharacters(font, U"xioç\nxyç"), U"xçy");
    EXPECT_EQ(MissingCharacters(font, U"io v\n\n"), U"");
    // Each character is quoted with its code point in hexadecimal, and "e" joins the two.
    EXPECT_EQ(MissingCharactersReason("teste", U"xç"),
              "a fonte teste não tem 'x' (U+0078) e 'ç' (U+00E7)");
}

TEST(TextDrawingTest, WidthIsTheAdvancesSummed) {
    const GlyphFont font = FixtureFont();
    // 2 + 3 + 1 + 3: the last letter's blank column counts, though its ink ends one column
    // earlier.
    EXPECT_EQ(TextWidth(font, U"io v"), 9);
    EXPECT_EQ(TextWidth(font, U""), 0);
}

} // namespace
} // namespace velabrin
