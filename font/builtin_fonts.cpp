#include "builtin_fonts.h"

#include "bdf_font.h"
#include "builtin_font_texts.h"
#include "character_set.h"
#include "inflater.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace velabrin {
namespace {

// Our fonts are ours and checked by the tests: a fault in one is a fault of the build, so what
// could not be read is an empty font rather than a reason to carry to every caller.
GlyphFont Read(const char *word) {
    std::string problem;
    GlyphFont font =
        ReadBdfFont(BuiltinFontText(word), DefaultCharacters(), problem).value_or(GlyphFont{});
    // The tables and the listing name the font as users ask for it, not by its XLFD.
    font.name = word;
    return font;
}

} // namespace

std::string InflateFontText(std::string_view stream, std::size_t size) {
    std::size_t at = 0;
    Inflater inflater(
        [&](std::uint8_t *to, std::size_t room) {
            const std::size_t count = std::min(room, stream.size() - at);
            std::memcpy(to, stream.data() + at, count);
            at += count;
            return count;
        },
        Inflater::Checksum::Ignored);
    std::string text(size, '\0');
    text.resize(inflater.read(reinterpret_cast<std::uint8_t *>(text.data()), size));
    return text;
}

const std::array<BuiltinFontChoice, 2> kBuiltinFonts = {{
    {kSmallFontWord, "Pequena (6 × 8)"},
    {kLargeFontWord, "Grande (7 × 14)"},
}};

const GlyphFont *BuiltinFont(std::string_view word) {
    static const GlyphFont small = Read(kSmallFontWord);
    static const GlyphFont large = Read(kLargeFontWord);
    if (word == kSmallFontWord)
        return &small;
    if (word == kLargeFontWord)
        return &large;
    return nullptr;
}

GlyphFont ScaledFont(const GlyphFont &font, int factor) {
    if (factor <= 1)
        return font;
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
