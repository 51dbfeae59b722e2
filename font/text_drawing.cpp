#include "text_drawing.h"

namespace velabrin {

std::u32string MissingCharacters(const GlyphFont &, std::u32string_view) {
    return {};
}

std::vector<std::u32string> TextLines(const GlyphFont &, std::u32string_view, int, bool) {
    return {};
}

int TextWidth(const GlyphFont &, std::u32string_view) {
    return 0;
}

void DrawText(DisplayPixels &, const GlyphFont &, std::u32string_view, const TextPlacement &) {}

} // namespace velabrin
