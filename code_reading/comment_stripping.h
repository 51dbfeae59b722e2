#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velabrin::code_reading {

// The text with its comments turned into spaces, so that every line keeps its number and every
// character its column.
struct StrippedText {
    std::string code;
    // Lines that held a comment, or lay inside one: they never count as empty lines between
    // banks, since a note put between two rows of values is not a gap between two banks.
    std::vector<bool> commented;
};

// C's // and /* */ comments, and the preprocessor's lines, in both languages; assembler comments
// start with ';', which in C ends a declaration.
StrippedText StripComments(std::string_view text, bool semicolonComments);

} // namespace velabrin::code_reading
