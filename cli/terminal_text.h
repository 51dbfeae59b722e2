#pragma once

#include <string>
#include <string_view>

namespace velabrin {

// A message line as a terminal may show it: control characters (a newline in a file name, an
// escape sequence), bytes that are not UTF-8 and the marks that reverse the text's direction
// are written as \n, \x1b, \u202e and the like, so the message stays one line and cannot
// drive the terminal. Everything else, accents included, passes unchanged.
std::string TerminalSafe(std::string_view text);

} // namespace velabrin
