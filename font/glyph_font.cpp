/*
 * Turns inked glyph boxes into a font whose glyphs share one height and baseline, and answers
 * questions about such a font. BuildGlyphFont leaves the glyphs in ascending code order with no
 * code twice, and FindGlyph's binary search relies on that order. FontOfCharacters keeps it by
 * walking the font rather than the requested string.
 */
#include "glyph_font.h"

#include <algorithm>

namespace velabrin {

std::string TameFontName(std::string_view text) {
    std::string tame;
    for (const char c : text) {
        if (tame.size() >= 64)
            break;
        if (c > ' ' && c < 0x7F && std::string_view("*/\\\"'`").find(c) == std::string_view::npos)
            tame += c;
        else if (!tame.empty() && tame.back() != ' ')
            tame += ' ';
    }
    while (!tame.empty() && tame.back() == ' ')
        tame.pop_back();
    return tame;
}

// An empty font counts as fixed width: the predicate never runs, so front() is not reached.
bool IsFixedWidth(const GlyphFont &font) {
    return std::all_of(font.glyphs.begin(), font.glyphs.end(), [&](const Glyph &glyph) {
        return glyph.pixels.width() == font.glyphs.front().pixels.width();
    });
}

int WidestGlyph(const GlyphFont &font) {
    int widest = 0;
    for (const Glyph &glyph : font.glyphs)
        widest = std::max(widest, glyph.pixels.width());
    return widest;
}

const Glyph *FindGlyph(const GlyphFont &font, char32_t code) {
    const auto found =
        std::lower_bound(font.glyphs.begin(), font.glyphs.end(), code,
                         [](const Glyph &glyph, char32_t wanted) { return glyph.code < wanted; });
    return found != font.glyphs.end() && found->code == code ? &*found : nullptr;
}

GlyphFont FontOfCharacters(const GlyphFont &font, const std::u32string &characters) {
    GlyphFont cut{font.name, font.height, font.ascent, {}};
    for (const Glyph &glyph : font.glyphs)
        if (characters.find(glyph.code) != std::u32string::npos)
            cut.glyphs.push_back(glyph);
    return cut;
}

GlyphFont BuildGlyphFont(std::string name, int ascent, int descent, std::vector<GlyphInk> inks) {
    // Blank boxes (a space) say nothing about where ink goes.
    for (const GlyphInk &ink : inks) {
        if (ink.width == 0 || ink.height == 0)
            continue;
        // The given metrics only grow, so each ink box fits between row 0 and the font's height.
        ascent = std::max(ascent, ink.top);
        descent = std::max(descent, ink.height - ink.top);
    }
    std::sort(inks.begin(), inks.end(),
              [](const GlyphInk &a, const GlyphInk &b) { return a.code < b.code; });
    inks.erase(std::unique(inks.begin(), inks.end(),
                           [](const GlyphInk &a, const GlyphInk &b) { return a.code == b.code; }),
               inks.end());

    GlyphFont font;
    font.name = std::move(name);
    font.ascent = std::max(ascent, 0);
    font.height = font.ascent + std::max(descent, 0);
    for (const GlyphInk &ink : inks) {
        // Ink starting left of the origin moves the whole glyph right: left -2, width 5, advance 4
        // give shift 2, width 6 and ink in columns 0 to 4.
        const int shift = std::max(0, -ink.left);
        const int width = std::max(ink.advance, ink.left + ink.width) + shift;
        Glyph glyph{ink.code, DisplayPixels(std::max(width, 0), font.height)};
        for (int y = 0; y < ink.height; ++y)
            for (int x = 0; x < ink.width; ++x)
                if (ink.dark[static_cast<std::size_t>(y) * ink.width + x] != 0)
                    glyph.pixels.setDark(ink.left + shift + x, font.ascent - ink.top + y, true);
        font.glyphs.push_back(std::move(glyph));
    }
    return font;
}

} // namespace velabrin
