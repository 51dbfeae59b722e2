// libFuzzer entry point for font files through FreeType: any byte string, at any size up to 40
// pixels, must give either a whole font of the characters asked for or a reason, never a crash,
// a sanitizer report, a hang or a runaway allocation.

#include "bdf_font.h"
#include "character_set.h"
#include "display_catalog.h"
#include "font_file.h"
#include "font_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using velabrin::FontFileFault;
using velabrin::FontFileProblem;
using velabrin::GlyphFont;

void Require(bool holds, const char *promise) {
    if (!holds) {
        std::fprintf(stderr, "font_file_fuzzer: broken promise: %s\n", promise);
        std::abort();
    }
}

// Touches every pixel of every glyph, and lays each out for every display.
void CheckFont(const GlyphFont &font, const std::u32string &characters) {
    Require(font.height >= 0 && font.ascent >= 0 && font.ascent <= font.height,
            "the ascent lies within the cell");
    Require(font.glyphs.size() == characters.size(), "a font has every character asked for");
    Require(!font.name.empty() && font.name.find('\n') == std::string::npos &&
                font.name.find("*/") == std::string::npos,
            "the name fits a message and a comment");
    int inked = 0;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const velabrin::Glyph &glyph = font.glyphs[i];
        Require(glyph.code == characters[i], "the glyphs ascend by code point");
        Require(glyph.pixels.height() == font.height, "every glyph is as tall as the font");
        Require(velabrin::FindGlyph(font, glyph.code) == &glyph, "each glyph is found");
        for (int y = 0; y < glyph.pixels.height(); ++y)
            for (int x = 0; x < glyph.pixels.width(); ++x)
                inked += glyph.pixels.dark(x, y);
        for (const velabrin::DisplayDescription &display : velabrin::kDisplays)
            velabrin::GlyphBytes(display, glyph, i % 2 == 1);
    }
    Require(velabrin::WidestGlyph(font) >= 0 && inked >= 0, "widths are never negative");
    velabrin::IsFixedWidth(font);
}

// Loads twice, so that pixels that depend on uninitialised memory rather than on the file show.
void Load(const std::vector<std::uint8_t> &bytes, int size, const std::u32string &characters,
          FontFileProblem &problem) {
    const std::optional<GlyphFont> font = velabrin::LoadFontFile(bytes, size, characters, problem);
    if (!font) {
        Require(!problem.reason.empty() && problem.reason.find('\n') == std::string::npos,
                "a refused file comes with a reason of one line");
        return;
    }
    CheckFont(*font, characters);
    FontFileProblem again{};
    const std::optional<GlyphFont> second = velabrin::LoadFontFile(bytes, size, characters, again);
    Require(second && second->name == font->name && second->height == font->height,
            "a font loads alike twice");
    for (std::size_t i = 0; i < font->glyphs.size(); ++i)
        Require(second->glyphs[i].pixels == font->glyphs[i].pixels, "a glyph loads alike twice");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const int pixelSize = data[0] % 41;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    FontFileProblem problem{};
    Load(bytes, pixelSize, velabrin::DefaultCharacters(), problem);
    // Most small fonts lack some of the default characters; the few the seeds carry take the
    // search on into the glyphs.
    if (problem.fault == FontFileFault::MissingCharacters)
        Load(bytes, pixelSize, U" Aaã", problem);
    // The page reads BDF files with our own reader alone, and names them from their properties.
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string bdfProblem;
    if (const auto font = velabrin::ReadBdfFont(text, velabrin::DefaultCharacters(), bdfProblem))
        if (velabrin::BdfFontTitle(text, font->height).empty())
            std::abort();
    return 0;
}
