#include "builtin_fonts.h"

#include "bdf_font.h"
#include "character_set.h"

#include <string>

namespace velabrin {
namespace {

// Placeholder glyphs until the fonts are drawn: a space and an 'A' in the small cell.
constexpr const char *kSmallFontBdf = R"(STARTFONT 2.1
FONT velabrin-6x8
SIZE 8 75 75
FONTBOUNDINGBOX 6 8 0 -1
STARTPROPERTIES 2
FONT_ASCENT 7
FONT_DESCENT 1
ENDPROPERTIES
CHARS 2
STARTCHAR space
ENCODING 32
DWIDTH 6 0
BBX 6 8 0 -1
BITMAP
00
00
00
00
00
00
00
00
ENDCHAR
STARTCHAR A
ENCODING 65
DWIDTH 6 0
BBX 6 8 0 -1
BITMAP
70
88
88
F8
88
88
88
00
ENDCHAR
ENDFONT
)";

GlyphFont Read(const char *bdf) {
    std::string problem;
    return ReadBdfFont(bdf, DefaultCharacters(), problem).value_or(GlyphFont{});
}

} // namespace

const std::array<BuiltinFontChoice, 2> kBuiltinFonts = {{
    {"pequena", "Pequena (6 × 8)"},
    {"grande", "Grande"},
}};

const GlyphFont *BuiltinFont(std::string_view word) {
    static const GlyphFont small = Read(kSmallFontBdf);
    if (word == kSmallFontWord)
        return &small;
    return nullptr;
}

GlyphFont ScaledFont(const GlyphFont &font, int factor) {
    GlyphFont scaled{font.name, font.height * factor, font.ascent * factor, {}};
    for (const Glyph &glyph : font.glyphs) {
        Glyph big{glyph.code, DisplayPixels(glyph.pixels.width() * factor, scaled.height)};
        for (int y = 0; y < scaled.height; ++y)
            for (int x = 0; x < big.pixels.width(); ++x)
                big.pixels.setDark(x, y, glyph.pixels.dark(x / factor, y / factor));
        scaled.glyphs.push_back(std::move(big));
    }
    return scaled;
}

} // namespace velabrin
