#pragma once

#include "glyph_font.h"
#include "text_arguments.h"

#include <optional>
#include <string>

namespace velabrin {

// The font --font names (the program's small one without --font) at --size, holding the glyphs
// of `characters` alone; nothing, with the reason in `problem` (naming the file), when it cannot
// be read or lacks any of them.
std::optional<GlyphFont> LoadFont(const FontArguments &arguments, const std::u32string &characters,
                                  std::string &problem);

// The characters --text draws, ascending, each once: what its font must have.
std::optional<std::u32string> TextCharacters(const std::u32string &text, std::string &problem);

} // namespace velabrin
