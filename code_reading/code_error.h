#pragma once

#include "display_description.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velabrin::code_reading {

// Thrown inside the reader only; ReadCode turns it into its answer. Every part of the reader
// stops at the first fault, so nothing needs to carry a half-read result back.
struct CodeError {
    int line;
    std::string reason;
};

[[noreturn]] void Fail(int line, std::string reason);

// Pieces that the reasons share, so that they read alike wherever they come from.
std::string Quoted(std::string_view text);
std::string Values(std::size_t count);
// The display as a reason names it: LCD for the program's own, display for the others.
const char *DisplayNoun(const DisplayDescription &display);
// Asking for a picture by name must find one picture.
std::string NameTaken(std::string_view picture);

} // namespace velabrin::code_reading
