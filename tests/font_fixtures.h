#pragma once

// Small fonts for the font tables' tests, built as a font file's glyphs are: a few glyphs of
// different widths, so that the goldens do not change when our own fonts are redrawn.

#include "glyph_font.h"

#include <string>
#include <vector>

namespace velabrin::testing {

// An ink box from rows of '#' and '.', its top `top` rows above the baseline.
inline GlyphInk Ink(char32_t code, int advance, int top, const std::vector<std::string> &rows) {
    GlyphInk ink{
        code, advance, 0, top, static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
        {}};
    for (const std::string &row : rows)
        for (const char c : row)
            ink.dark.push_back(c == '#');
    return ink;
}

// 'A', 'i' and 'á' in a cell of 8 rows, 7 above the baseline.
inline std::vector<GlyphInk> FixtureInks(int advanceA, int advanceI, int advanceAcute) {
    return {
        Ink('A', advanceA, 5, {".##.", "#..#", "####", "#..#", "#..#"}),
        Ink('i', advanceI, 5, {"#", ".", "#", "#", "#"}),
        Ink(U'\u00E1', advanceAcute, 7, {"..#.", ".#..", ".##.", "...#", ".###", "#..#", ".###"}),
    };
}

// Widths 5, 2 and 5.
inline GlyphFont ProportionalFixture() {
    return BuildGlyphFont("prova", 7, 1, FixtureInks(5, 2, 5));
}

// Every glyph 5 wide.
inline GlyphFont FixedFixture() {
    return BuildGlyphFont("prova fixa", 7, 1, FixtureInks(5, 5, 5));
}

// Two banks high with a descender, a character past U+FFFF, and a name, as a file could hold
// it, that would end a C comment and start a line of code.
inline GlyphFont TallFixture() {
    std::vector<GlyphInk> inks = FixtureInks(5, 3, 6);
    inks.push_back(Ink('g', 5, 3, {".###", "#..#", "#..#", ".###", "...#", "...#", ".##."}));
    inks.push_back(Ink(U'\U0001F600', 7, 6,
                       {".####.", "#....#", "#.##.#", "#....#", "#.##.#", "#....#", ".####."}));
    return BuildGlyphFont("alta */\nint x;", 9, 3, inks);
}

} // namespace velabrin::testing
