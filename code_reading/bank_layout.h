#pragma once

#include "display_description.h"

#include <cstddef>
#include <string>

namespace velabrin::code_reading {

// The tables one picture takes on a display, as DisplayBanks cuts its bytes (BankByteCount each):
// `count` banks of `values` each, but the last, which a display in rows whose height is no multiple
// of 8 leaves shorter.
struct BankLayout {
    int count;
    std::size_t values;
    std::size_t lastValues;

    // Bank 1 is the top one.
    std::size_t valuesOf(int bank) const { return bank == count ? lastValues : values; }
    std::size_t total() const { return values * static_cast<std::size_t>(count - 1) + lastValues; }
};

BankLayout BankLayoutOf(const DisplayDescription &display);

// What the reasons say of the banks' sizes: "cada banco tem 84 valores", and the last one's when
// it has fewer.
std::string BankRule(const BankLayout &banks);

} // namespace velabrin::code_reading
