#pragma once

#include "display_picture.h"
#include "glyph_font.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

enum class TextAlignment { Left, Center, Right };

// Where text goes: its box runs from (x, y) to the picture's right and bottom edges; each line is
// aligned in the box's width (centred: the odd spare column on the right), and with `wrap` broken
// to fit it. A line wider than the box starts at x whatever the alignment. x and y are at least 0:
// the front ends refuse others before they draw.
struct TextPlacement {
    int x = 0;
    int y = 0;
    TextAlignment alignment = TextAlignment::Left;
    bool wrap = false;
};

// The characters of `text` the font has no glyph for, in the order they first come, each once.
// Line breaks are no characters.
std::u32string MissingCharacters(const GlyphFont &font, std::u32string_view text);

// The characters `text` draws, ascending, each once, without its line breaks: what its font must
// be read for.
std::u32string DrawnCharacters(std::u32string_view text);

// Why text with those characters is not drawn in the font --font calls `fontWord`, one line of
// Portuguese: the front ends refuse it in the same words.
std::string MissingCharactersReason(std::string_view fontWord, std::u32string_view missing);

// Why text in the font cannot start at the placement on glass of that size, one line of
// Portuguese (a line of it taller than the glass, or a start off it); nothing when it can.
std::optional<std::string> PlacementProblem(const GlyphFont &font, const TextPlacement &placement,
                                            int glassWidth, int glassHeight);

// The lines `text` is drawn in: split at '\n', and with `wrap` at the last space that lets a line
// fit `width` (a word wider than the width alone is cut between characters). The spaces where a
// line breaks are dropped, a run of them whole.
std::vector<std::u32string> TextLines(const GlyphFont &font, std::u32string_view text, int width,
                                      bool wrap);

int TextWidth(const GlyphFont &font, std::u32string_view line);

// Draws the text dark over the pixels, each line a font's height below the one before; what
// falls outside the picture is cut. A character the font lacks draws nothing: check first.
void DrawText(DisplayPixels &pixels, const GlyphFont &font, std::u32string_view text,
              const TextPlacement &placement);

} // namespace velabrin
