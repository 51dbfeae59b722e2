#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

// The six banks' column bytes read back from code in any layout the conversion writes: C with
// or without declarations, assembler with or without table instructions, hexadecimal or
// decimal, CR LF or LF, and edited by hand within reason (spacing, comments, a missing last
// empty line). On failure, the line and the reason; never a partial set of bytes.
struct CodeReading {
    std::vector<std::uint8_t> bytes; // 6 × 84, bank by bank; empty on failure
    int line = 0;                    // from 1; where the text stops being such code
    std::string reason;              // a Portuguese phrase, without the file's name or line

    bool ok() const { return reason.empty(); }
};

CodeReading ReadCode(std::string_view text);

} // namespace velabrin
