#pragma once

#include <cstddef>
#include <string_view>

namespace velabrin::code_reading {

// C joins a line to the next wherever a backslash ends it, before it looks for comments: a //
// comment or a directive that ends in one takes in the next line too. The assembler joins no
// lines.

// How many characters a splice at `at` takes, the backslash and the line end right after it
// (LF or CR LF); 0 where there is none.
std::size_t SpliceLength(std::string_view text, std::size_t at);

// How many characters a backslash at `at` takes when only blanks part it from the line end; 0
// where that is not so.
std::size_t SpliceAcrossBlanksLength(std::string_view text, std::size_t at);

// Refuses, on `line`, the backslash at `at` that blanks part from the line end.
[[noreturn]] void FailSpliceAcrossBlanks(int line);

// Refuses, on `line`, a splice of `length` characters at `at` that joins two pieces of code into
// one, such as 0x and FF into 0xFF: the reader keeps the text's lines, and so reads only the
// splices between a number or a name and the next.
void RequireSpliceBetweenTokens(std::string_view text, std::size_t at, std::size_t length,
                                int line);

} // namespace velabrin::code_reading
