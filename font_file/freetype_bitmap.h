#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace velabrin {

// A glyph's bitmap as ink: width × rows values, row by row from the top, non-zero where inked
// (set, for one bit a pixel; at least half dark, for grey levels and colour). False for pixels
// that are no picture of one glyph (the LCD modes' subpixels), and for a bitmap whose rows are
// missing or shorter than its width.
[[nodiscard]] bool ReadInk(FT_Library library, const FT_Bitmap &bitmap,
                           std::vector<std::uint8_t> &dark);

} // namespace velabrin
