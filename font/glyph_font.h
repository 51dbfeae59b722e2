#pragma once

#include "display_picture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

// One character of a font: its pixels over the font's whole height, dark where it is inked. Its
// width is its advance: the inked columns and the blank ones after them that part it from the
// next character, so that text is the glyphs side by side.
struct Glyph {
    char32_t code = 0;
    DisplayPixels pixels{0, 0};
};

// A font as the tables and the text drawing use it: glyphs of one height, a line of text a row of
// them.
struct GlyphFont {
    std::string name;
    int height = 0;
    int ascent = 0;            // rows above the baseline
    std::vector<Glyph> glyphs; // ascending by code point, each once
};

// A name from a font file, fit for a message and a comment in generated code: printable ASCII
// without the marks that end a comment or a string, spaces folded, at most 64 characters.
std::string TameFontName(std::string_view text);

bool IsFixedWidth(const GlyphFont &font);
int WidestGlyph(const GlyphFont &font);
const Glyph *FindGlyph(const GlyphFont &font, char32_t code);

// The font with the glyphs of `characters` alone, those it has.
GlyphFont FontOfCharacters(const GlyphFont &font, const std::u32string &characters);

// A glyph as a font file draws it, before it takes its place in the font's cell: its inked box
// against the baseline and the pen position.
struct GlyphInk {
    char32_t code = 0;
    int advance = 0;
    int left = 0; // columns from the pen to the box
    int top = 0;  // rows from the box's top row to the baseline: above it when positive
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dark; // width × height, row by row, non-zero where inked
};

// The font whose cell holds every glyph's ink whole: at least `ascent` rows above the baseline and
// `descent` below, more where a glyph reaches further, and each glyph at least its advance wide,
// wider where its ink reaches past it. A box that starts left of the pen moves right with the
// pen's column, as a font file's kerned glyph would overlap the previous one: nothing is cut.
GlyphFont BuildGlyphFont(std::string name, int ascent, int descent, std::vector<GlyphInk> inks);

} // namespace velabrin
