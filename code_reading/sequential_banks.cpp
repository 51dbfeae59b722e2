/*
 * Cuts a flat run of values into banks by counting, with empty lines in the text as a check on
 * where a bank may end. Values go through add() in text order with their lines, and count toward
 * bank m_fullBanks + 1. atBankEnd() can be asked between values. finish() comes last: it refuses a
 * short bank or missing banks, then moves the bytes out, so the object is spent.
 */
#include "sequential_banks.h"

#include "code_error.h"

#include <string>
#include <utility>

namespace velabrin::code_reading {
namespace {

// "6 bancos de 84 valores", or with the last bank's own size when it is shorter.
std::string Banks(int count, const BankLayout &banks) {
    if (banks.lastValues == banks.values)
        return std::to_string(count) + " bancos de " + Values(banks.values);
    return std::to_string(count) + " bancos (" + BankRule(banks) + ")";
}

} // namespace

void SequentialBanks::add(std::uint8_t value, int line) {
    const bool gap = !m_bytes.empty() && emptyLineBetween(m_lastLine, line);
    if (m_count > 0 && gap && m_runsOn)
        // Values that ran on from the bank before without a gap were its extra values.
        Fail(m_bankStartLine, "o banco " + std::to_string(m_fullBanks) + " tem mais de " +
                                  Values(m_banks.valuesOf(m_fullBanks)));
    if (m_count > 0 && gap)
        Fail(m_lastLine, "o banco " + std::to_string(m_fullBanks + 1) + " termina aqui com só " +
                             Values(m_count) + "; " + BankRule(m_banks));
    if (m_fullBanks == m_banks.count)
        Fail(line, "o código tem mais de " + Banks(m_banks.count, m_banks));
    // A bank's first value settles m_runsOn for the whole bank. With 84 values a bank, an 85th
    // with no empty line before it starts bank 2 with m_runsOn true; if an empty line follows, the
    // next value makes bank 1 the one with too many, at the 85th's line.
    if (m_count == 0) {
        m_runsOn = !m_bytes.empty() && !gap;
        m_bankStartLine = line;
    }
    m_bytes.push_back(value);
    if (++m_count == m_banks.valuesOf(m_fullBanks + 1)) {
        m_count = 0;
        ++m_fullBanks;
    }
    m_lastLine = line;
}

bool SequentialBanks::atBankEnd() const {
    return !m_bytes.empty() && m_count == 0;
}

std::vector<std::uint8_t> SequentialBanks::finish() {
    if (m_count > 0)
        Fail(m_lastLine, "o banco " + std::to_string(m_fullBanks + 1) + " tem só " +
                             Values(m_count) + "; " + BankRule(m_banks));
    if (m_fullBanks < m_banks.count)
        Fail(m_lastLine, "o código tem só " + std::to_string(m_fullBanks) + " bancos de " +
                             Values(m_banks.values) + "; são " + std::to_string(m_banks.count));
    return std::move(m_bytes);
}

bool SequentialBanks::emptyLineBetween(int from, int to) const {
    for (int line = from + 1; line < to; ++line)
        if (m_emptyLines[static_cast<std::size_t>(line)])
            return true;
    return false;
}

} // namespace velabrin::code_reading
