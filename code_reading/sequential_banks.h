#pragma once

#include <cstdint>
#include <vector>

namespace velabrin::code_reading {

// Values that follow one another without declarations: 84 to a bank, in order. A bank that an
// empty line cuts short means values were lost or added there, and the error says where,
// rather than letting every later column slide into the wrong place.
class SequentialBanks {
public:
    // Indexed by line number, as EmptyLines gives them; borrowed for the reading.
    explicit SequentialBanks(const std::vector<bool> &emptyLines) : m_emptyLines(emptyLines) {}

    void add(std::uint8_t value, int line);

    // True when the last value completed a bank.
    bool atBankEnd() const;

    std::vector<std::uint8_t> finish();

private:
    bool emptyLineBetween(int from, int to) const;

    const std::vector<bool> &m_emptyLines;
    std::vector<std::uint8_t> m_bytes;
    int m_count = 0;
    int m_lastLine = 0;
    int m_bankStartLine = 0;
    bool m_runsOn = false;
};

} // namespace velabrin::code_reading
