#pragma once

#include "display_description.h"
#include "picture_tables.h"

#include <string_view>
#include <vector>

namespace velabrin::code_reading {

// Python's first statement tells it from C and assembler: a picture, foto = bytearray(…), or an
// import that a hand put before it.
bool LooksLikeMicroPython(std::string_view text);

// foto = bytearray((0x00, …)) for each picture, the display's bytes in the order it receives
// them (framebuf.MONO_VLSB), with # comments; and, for several, the list imagens = [foto, …].
std::vector<PictureCode> ReadMicroPython(std::string_view text, const DisplayDescription &display);

} // namespace velabrin::code_reading
