#pragma once

#include "conversion_request.h"
#include "glyph_font.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// The tables' name when none is given, in every form.
constexpr const char *kDefaultFontTableName = "fonte";

enum class FontConflict {
    FormWithoutFont,        // xbm and gfx hold one picture, not a font
    RawNeedsFixedWidth,     // raw bytes carry no table of widths
    ImageOnly,              // the glyphs' values alone lose which glyph is which
    Mounted,                // glyphs are written upright
    GlyphTallerThanDisplay, // a line of text must fit the glass
    GlyphWiderThanDisplay,
    FontTooLarge,        // a glyph's start is a 16-bit number
    AssemblerPastLatin1, // the assembler's index table is by one-byte code
    LabelTooLong,        // MPASM reads 32 characters of a label
    EmptyFont,           // C has no array of no values
};

struct FontProblem {
    FontConflict conflict;
    std::string reason; // Portuguese, one line, without a front end's option names
};

// Nothing when the font can be written as asked; otherwise the first rule it breaks.
std::optional<FontProblem> CheckFontRequest(const ConversionRequest &request,
                                            const GlyphFont &font);

// A glyph's bytes for the display: its cell as a picture of its own size in the display's
// layout (for the LPH7XXX, a bank of column bytes for each 8 rows, the top bank first).
// The display a glyph's bytes are laid out as, for reading them back too: its cell's size, in the
// display's byte run, pixel for pixel, without the controller's quirks, which belong to the glass.
DisplayDescription GlyphDisplay(const DisplayDescription &display, int width, int height);
std::vector<std::uint8_t> GlyphBytes(const DisplayDescription &display, const Glyph &glyph,
                                     bool invert);

// The checked font in the request's form: the glyphs, the code point of each, and for a font
// whose glyphs differ in width their widths and starts. Raw: the bytes themselves.
std::string FontTablesText(const ConversionRequest &request, const GlyphFont &font);

// What --preview shows of a font: each glyph's character, number and width, then its rows, '#'
// inked, '.' blank; LF line ends, a blank line between glyphs.
std::string FontPreviewText(const GlyphFont &font);

// The glyphs as one picture, what --decode writes as a bitmap: rows of kFontSheetColumns cells of
// the widest glyph's width and the font's height, in glyph order, each glyph at its cell's left.
constexpr int kFontSheetColumns = 16;
DisplayPixels FontSheet(const GlyphFont &font);

} // namespace velabrin
