#pragma once

#include <string_view>

namespace velabrin::code_reading {

// The first line that holds code tells the languages apart: assembler has one thing per line
// (a label, an instruction or a value) and its comments start with ';'; C has declarations or
// values between commas.
bool LooksLikeAssembler(std::string_view text);

} // namespace velabrin::code_reading
