#include "bank_layout.h"

#include "code_error.h"
#include "display_tables.h"

#include <vector>

namespace velabrin::code_reading {

BankLayout BankLayoutOf(const DisplayDescription &display) {
    // From the cutting the tables are written with, so that the reader cannot count otherwise.
    const auto banks = DisplayBanks(display, std::vector<std::uint8_t>(DisplayByteCount(display)));
    return {static_cast<int>(banks.size()), banks.front().size(), banks.back().size()};
}

std::string BankRule(const BankLayout &banks) {
    std::string rule = "cada banco tem " + Values(banks.values);
    if (banks.lastValues != banks.values)
        rule += ", menos o último, que tem " + std::to_string(banks.lastValues);
    return rule;
}

} // namespace velabrin::code_reading
