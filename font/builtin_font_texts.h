#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velabrin {

// The BDF text of our font of that word (font/fonts/WORD.bdf, built into the library), or nothing.
std::string_view BuiltinFontText(std::string_view word);

// A font's text as the library carries it, a zlib stream whose checksum is not kept, inflated to
// its `size` bytes (fewer only if the build wrote it wrong, which the fonts' tests catch).
std::string InflateFontText(std::string_view stream, std::size_t size);

} // namespace velabrin
