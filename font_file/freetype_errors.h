#pragma once

#include "font_file.h"
#include "freetype_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velabrin {

// The reason for a FreeType error, picked by its code and never by its message's words. `where`
// follows the subject ("no glifo de 'a' (U+0061)"), with a leading space, or is empty.
FontFileProblem ErrorProblem(FT_Error error, const FreeTypeLibrary &library,
                             const std::string &where);

// The reason a face did not open. FreeType tries its drivers in turn, and the first that claims
// the file says why; some read a header of up to 128 bytes before they look at it, so a short
// file of any kind fails as cut short, and a font whose tables are cut away fails as no font.
// Which it is, the file's own first bytes tell.
FontFileProblem OpeningProblem(FT_Error error, const FreeTypeLibrary &library,
                               const std::vector<std::uint8_t> &bytes);

} // namespace velabrin
