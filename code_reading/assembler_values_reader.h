#pragma once

#include "code_tokens.h"

#include <cstdint>
#include <vector>

namespace velabrin::code_reading {

// One value per line, 84 lines to a bank.
std::vector<std::uint8_t> ReadBareAssembler(const std::vector<Line> &lines,
                                            const std::vector<bool> &emptyLines);

} // namespace velabrin::code_reading
