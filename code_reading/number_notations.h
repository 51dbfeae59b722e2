#pragma once

#include "code_options.h"
#include "code_tokens.h"

#include <cstdint>

namespace velabrin::code_reading {

// A byte in the notations of the language: C's decimal, 0x, 0b and leading-zero octal; the PIC
// assembler's 0x, .decimal and H'', D'', B'', O''. A bare number means hexadecimal to one PIC
// assembler and decimal to another, so only zero, which is the same in both, is taken bare.
std::uint8_t ParseValue(const Token &token, Language language);

// Digits alone; in assembler only zeros get this far.
bool IsBare(const Token &token);

} // namespace velabrin::code_reading
