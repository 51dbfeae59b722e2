#pragma once

#include "code_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace velabrin::code_reading {

// A preprocessor line as the compiler reads it, from just after its '#', the lines that
// backslashes join to it joined; comments in it are left for its reader.
struct Directive {
    int line;
    std::string text;
};

// The text with its comments turned into spaces, so that every line keeps its number and every
// character its column. In C, the backslashes that join lines become spaces too.
struct StrippedText {
    std::string code;
    // Lines that held a comment, lay inside one, or go on the line before through a backslash:
    // they never count as empty lines between banks, since a note put between two rows of
    // values is not a gap between two banks.
    std::vector<bool> neverEmpty;
    // The first line that would be code but that a backslash at the end of the line before
    // makes part of that line's // comment or directive; 0 when there is none.
    int swallowedLine = 0;
    bool swallowedByDirective = false;
    // In the text's order. Only an X bitmap's are read: they state its size.
    std::vector<Directive> directives;
};

// C's // and /* */ comments, and the preprocessor's lines, in both languages; assembler comments
// start with ';', which in C ends a declaration.
StrippedText StripComments(std::string_view text, Language language);

// What the C compiler reads on the line that a backslash made comment, to add to a reason;
// empty when no line was.
std::string SwallowedLineNote(const StrippedText &stripped);

} // namespace velabrin::code_reading
