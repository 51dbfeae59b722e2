#include "font_tables.h"

namespace velabrin {

std::optional<FontProblem> CheckFontRequest(const ConversionRequest &, const GlyphFont &) {
    return std::nullopt;
}

std::vector<std::uint8_t> GlyphBytes(const DisplayDescription &, const Glyph &, bool) {
    return {};
}

std::string FontTablesText(const ConversionRequest &, const GlyphFont &) {
    return {};
}

std::string FontPreviewText(const GlyphFont &) {
    return {};
}

} // namespace velabrin
