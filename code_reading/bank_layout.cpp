#include "bank_layout.h"

#include "code_error.h"
#include "display_tables.h"

namespace velabrin::code_reading {

BankLayout BankLayoutOf(const DisplayDescription &display) {
    // By the size the tables are cut to, so that the reader cannot count otherwise.
    const std::size_t total = DisplayByteCount(display);
    const std::size_t values = BankByteCount(display);
    const std::size_t count = (total + values - 1) / values;
    return {static_cast<int>(count), values, total - values * (count - 1)};
}

std::string BankRule(const BankLayout &banks) {
    std::string rule = "cada banco tem " + Values(banks.values);
    if (banks.lastValues != banks.values)
        rule += ", menos o último, que tem " + std::to_string(banks.lastValues);
    return rule;
}

} // namespace velabrin::code_reading
