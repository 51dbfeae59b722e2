#pragma once

#include "glyph_font.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// The largest font file read: far past any font a display's text needs, and a bound on what a
// hostile file can make FreeType read.
constexpr std::size_t kLargestFontFile = 32 * 1024 * 1024;

// The largest pixel size asked of an outline font: a glyph is at most as tall as a display.
constexpr int kLargestFontSize = 480;

enum class FontFileFault {
    NotAFont,          // FreeType reads no font in the bytes
    Damaged,           // a font, but a glyph or table FreeType cannot read
    SizeNeeded,        // a bitmap font with several sizes, none asked for
    NoSuchSize,        // a bitmap font without the size asked for
    MissingCharacters, // characters asked for that the font has no glyph for
    TooLarge,          // the file is past kLargestFontFile, or the size past kLargestFontSize
};

struct FontFileProblem {
    FontFileFault fault;
    std::string reason; // Portuguese, one line
};

// The characters' glyphs of a font file that FreeType reads (TrueType, OpenType, BDF, PCF,
// bitmap strikes included), rendered in black and white at `pixelSize` rows to the em (0: a
// bitmap font's only size, or 8 for an outline one). The cell is the font's ascender above the
// baseline and descender below. Nothing, with the reason, when any character has no glyph.
std::optional<GlyphFont> LoadFontFile(const std::vector<std::uint8_t> &bytes, int pixelSize,
                                      const std::u32string &characters, FontFileProblem &problem);

} // namespace velabrin
