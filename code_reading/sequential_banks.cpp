#include "sequential_banks.h"

#include "code_error.h"
#include "display_layout.h"

#include <string>
#include <utility>

namespace velabrin::code_reading {
namespace {

constexpr std::size_t kValueCount = kBankCount * kBankColumns;

} // namespace

void SequentialBanks::add(std::uint8_t value, int line) {
    const bool gap = !m_bytes.empty() && emptyLineBetween(m_lastLine, line);
    if (m_count > 0 && gap && m_runsOn)
        // Values that ran on from the bank before without a gap were its extra values.
        Fail(m_bankStartLine, "o banco " + std::to_string(m_bytes.size() / kBankColumns) +
                                  " tem mais de " + Values(kBankColumns));
    if (m_count > 0 && gap)
        Fail(m_lastLine, "o banco " + std::to_string(m_bytes.size() / kBankColumns + 1) +
                             " termina aqui com só " + Values(static_cast<std::size_t>(m_count)) +
                             "; " + BankRule());
    if (m_bytes.size() == kValueCount)
        Fail(line, "o código tem mais de " + std::to_string(kBankCount) + " bancos de " +
                       Values(kBankColumns));
    if (m_count == 0) {
        m_runsOn = !m_bytes.empty() && !gap;
        m_bankStartLine = line;
    }
    m_bytes.push_back(value);
    m_count = (m_count + 1) % kBankColumns;
    m_lastLine = line;
}

bool SequentialBanks::atBankEnd() const {
    return !m_bytes.empty() && m_count == 0;
}

std::vector<std::uint8_t> SequentialBanks::finish() {
    if (m_count > 0)
        Fail(m_lastLine, "o banco " + std::to_string(m_bytes.size() / kBankColumns + 1) +
                             " tem só " + Values(static_cast<std::size_t>(m_count)) + "; " +
                             BankRule());
    if (m_bytes.size() < kValueCount)
        Fail(m_lastLine, "o código tem só " + std::to_string(m_bytes.size() / kBankColumns) +
                             " bancos de " + Values(kBankColumns) + "; são " +
                             std::to_string(kBankCount));
    return std::move(m_bytes);
}

bool SequentialBanks::emptyLineBetween(int from, int to) const {
    for (int line = from + 1; line < to; ++line)
        if (m_emptyLines[static_cast<std::size_t>(line)])
            return true;
    return false;
}

} // namespace velabrin::code_reading
