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

// An outline font's size when none is asked for: a line of text is then one bank of the LCD.
constexpr int kDefaultFontSize = 8;

enum class FontFileFault {
    NotAFont,          // FreeType reads no font in the bytes
    Damaged,           // a font, but a glyph or table FreeType cannot read
    SizeNeeded,        // a bitmap font with several sizes, none asked for
    NoSuchSize,        // a bitmap font without the size asked for
    MissingCharacters, // characters asked for that the font has no glyph for (any, for a font
                       // whose glyphs are not mapped to Unicode)
    TooLarge,          // the file is past kLargestFontFile (inflated too), the size past
                       // kLargestFontSize, the characters more than kLargestCharacterSet, or
                       // the glyphs or what reading them takes past what any display could use
};

struct FontFileProblem {
    FontFileFault fault;
    std::string reason; // Portuguese, one line
};

// The characters' glyphs of a font file that FreeType reads (TrueType, OpenType, BDF, PCF,
// bitmap strikes included), rendered in black and white at `pixelSize` rows to the em (0: a
// bitmap font's only size, or kDefaultFontSize for an outline one; a bitmap font's size is its
// strike's pixels to the em). The cell is the font's ascender above the baseline and descender
// below. Face 0 of a collection; a .gz file is read inflated. Nothing, with the reason, when any
// character has no glyph, or for a file that is no font, is damaged or asks too much.
std::optional<GlyphFont> LoadFontFile(const std::vector<std::uint8_t> &bytes, int pixelSize,
                                      const std::u32string &characters, FontFileProblem &problem);

} // namespace velabrin
