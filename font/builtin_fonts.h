#pragma once

#include "glyph_font.h"

#include <array>
#include <string_view>

namespace velabrin {

// The fonts the program brings, each with every character of DefaultCharacters(): what --font
// without a file, the page's text tool and the demo firmware use.
struct BuiltinFontChoice {
    const char *word;  // --font's word for it
    const char *title; // how the page and the help name it
};
extern const std::array<BuiltinFontChoice, 2> kBuiltinFonts;

// "pequena": 5 × 7 letters in a 6 × 8 cell, fixed width: a line of text is one bank of the
// LPH7XXX, 14 characters across its 84 columns.
constexpr const char *kSmallFontWord = "pequena";
// "grande": the X11 misc-fixed 7 × 14 font, fixed width, two banks high.
constexpr const char *kLargeFontWord = "grande";

// The font of that word, or nothing. Read once, on first use.
const GlyphFont *BuiltinFont(std::string_view word);

// The font drawn `factor` times larger, every pixel a factor × factor block: our bitmap fonts
// have no other sizes. A factor of 1 (or less) is the font as it is.
GlyphFont ScaledFont(const GlyphFont &font, int factor);

} // namespace velabrin
