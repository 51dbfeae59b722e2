#pragma once

#include <string_view>

namespace velabrin {

// The BDF text of our font of that word (font/fonts/WORD.bdf, built into the library), or nothing.
std::string_view BuiltinFontText(std::string_view word);

} // namespace velabrin
