#pragma once

#include "bank_layout.h"

#include <cstdint>
#include <vector>

namespace velabrin::code_reading {

// Values that follow one another without declarations: a bank's values, then the next bank's,
// in order. A bank that an empty line cuts short means values were lost or added there, and the
// error says where, rather than letting every later column slide into the wrong place.
class SequentialBanks {
public:
    // Indexed by line number, as EmptyLines gives them; borrowed for the reading.
    SequentialBanks(const std::vector<bool> &emptyLines, const BankLayout &banks)
        : m_emptyLines(emptyLines), m_banks(banks) {}

    void add(std::uint8_t value, int line);

    // True when the last value completed a bank.
    bool atBankEnd() const;

    std::vector<std::uint8_t> finish();

private:
    bool emptyLineBetween(int from, int to) const;

    const std::vector<bool> &m_emptyLines;
    BankLayout m_banks;
    std::vector<std::uint8_t> m_bytes;
    int m_fullBanks = 0;
    std::size_t m_count = 0; // in the bank being filled
    int m_lastLine = 0;
    int m_bankStartLine = 0;
    bool m_runsOn = false;
};

} // namespace velabrin::code_reading
