#pragma once

#include "code_tokens.h"

#include <cstdint>
#include <string>

namespace velabrin::code_reading {

// The instructions that the tables are made of.
bool IsMnemonic(const Token &token);

// One line of assembler as the tables use it.
struct AsmLine {
    enum Kind { Empty, Label, TableInstruction, Value } kind = Empty;
    int line = 0;
    std::string label;
    std::uint8_t value = 0;
    bool bare = false; // written without a base, as the RETLW 00 that closes a table is
};

AsmLine ReadAsmLine(const Line &tokens, int line);

} // namespace velabrin::code_reading
