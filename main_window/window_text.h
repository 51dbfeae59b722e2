#pragma once

#include "display_description.h"
#include "display_mounting.h"
#include "glyph_font.h"
#include "picture_surface.h"
#include "text_drawing.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

namespace velabrin {

// Text the window writes over its picture, in one of our fonts: it stays, whatever picture or
// display is chosen, until it is taken away.
struct WindowText {
    std::u32string text;
    std::size_t font = 0; // in kBuiltinFonts
    int factor = 1;       // every pixel of the font a factor × factor block
    TextPlacement placement;
};

// Our fonts have no other sizes than their own, doubled and tripled.
constexpr int kLargestTextFactor = 3;

// The font the text is drawn in, at its size.
GlyphFont FontOf(const WindowText &text);

// Why the font cannot draw the text, in the words the other front ends use; nothing when it can.
std::optional<QString> MissingCharactersProblem(const WindowText &text, const GlyphFont &font);

// Why text in that font cannot start there on glass of that size; nothing when it can.
std::optional<QString> GlassPlacementProblem(const GlyphFont &font, const TextPlacement &placement,
                                             PictureSize glass);

// The surface whose conversion for the mounted display shows what the conversion of `surface`
// shows, with the text drawn dark over the glass as it is seen, as velabrin-convert --text draws
// it over a picture.
PictureSurface SurfaceWithText(const PictureSurface &surface, const DisplayDescription &display,
                               const Mounting &mounting, const GlyphFont &font,
                               const WindowText &text);

} // namespace velabrin
