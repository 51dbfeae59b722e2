#pragma once

#include "glyph_font.h"

#include <optional>
#include <string>
#include <string_view>

namespace velabrin {

// The largest glyph box a BDF font may declare, far past any display: a box is allocated before
// its rows are read.
constexpr int kLargestBdfGlyphSide = 1024;

// The glyphs of `characters` that a BDF font (Glyph Bitmap Distribution Format 2.1) has, read by
// the format's own rules without FreeType: the fonts of our own are kept in it, and it is how a
// font's bitmaps are checked apart from FreeType's rendering. The cell is FONT_ASCENT above the
// baseline and FONT_DESCENT below (FONTBOUNDINGBOX's where they are missing), each glyph DWIDTH
// wide. Characters the font lacks are left out; nothing, with the reason in `problem`, for a file
// that is no BDF font or breaks its rules.
std::optional<GlyphFont> ReadBdfFont(std::string_view text, const std::u32string &characters,
                                     std::string &problem);

// The name FreeType gives a BDF font, and so velabrin-convert's tables of it, for the page to
// name the same font the same way: its family (FAMILY_NAME), its style from ADD_STYLE_NAME,
// WEIGHT_NAME, SLANT and SETWIDTH_NAME in that order ("Regular" for none), and its pixels to the
// em (PIXEL_SIZE, else POINT_SIZE at RESOLUTION_Y, else the cell's `height`), made fit for a
// comment by TameFontName.
std::string BdfFontTitle(std::string_view text, int height);

} // namespace velabrin
