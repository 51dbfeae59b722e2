#pragma once

#include "bank_layout.h"
#include "code_tokens.h"

#include <cstdint>
#include <vector>

namespace velabrin::code_reading {

// One value per line, a bank's values after the bank before.
std::vector<std::uint8_t> ReadBareAssembler(const std::vector<Line> &lines,
                                            const std::vector<bool> &emptyLines,
                                            const BankLayout &banks);

} // namespace velabrin::code_reading
