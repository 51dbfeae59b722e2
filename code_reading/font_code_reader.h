#pragma once

#include "display_description.h"
#include "glyph_font.h"

#include <optional>
#include <string>
#include <string_view>

namespace velabrin {

// A font read back from the tables the conversion writes for it, in every text form (the
// program's C tables, stdint, Arduino, MicroPython, assembler with or without page-safe tables),
// hexadecimal or decimal, CR LF or LF. The glyphs' codes come from the codes' table (assembler:
// the index), their widths from the widths' table or the fixed cell, the height from the bytes
// and, within a bank, from the comment: where the two disagree, or the tables among themselves,
// the text is refused with the reason. Never a partial font.
struct FontReading {
    std::optional<GlyphFont> font;
    int line = 0;         // from 1, where the text stops being font tables; 0 for the whole text
    std::string reason;   // a Portuguese phrase, without the file's name or line
    bool notText = false; // the text holds a zero byte

    bool ok() const { return font.has_value(); }
};

// `display`, when not given, is the one the text's comment names (DisplayNamedInCode), else the
// LPH7XXX. `invert` reads the bytes as an inverted conversion wrote them.
FontReading ReadFontCode(std::string_view text, std::optional<DisplayDescription> display,
                         bool invert);

// Whether a text is font tables rather than a picture's code: a codes' table in C or Python, or
// an assembler index table. Cheap: it reads no values, and says nothing of whether they are sound.
bool LooksLikeFontCode(std::string_view text);

} // namespace velabrin
