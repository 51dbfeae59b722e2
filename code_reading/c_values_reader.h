#pragma once

#include "bank_layout.h"
#include "code_tokens.h"

#include <cstdint>
#include <vector>

namespace velabrin::code_reading {

// 0x0,0x0,...,0x0, per bank: values and commas only, the comma after a bank's last value
// optional.
std::vector<std::uint8_t> ReadBareC(TokenStream &tokens, const std::vector<bool> &emptyLines,
                                    const BankLayout &banks);

} // namespace velabrin::code_reading
