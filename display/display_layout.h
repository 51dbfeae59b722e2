#pragma once

#include <array>
#include <cstdint>

namespace velabrin {

// The display is 84 × 48 pixels in six banks of eight rows; each byte it receives is one column
// of a bank, bit 0 the bank's top row.
constexpr int kBankCount = 6;
constexpr int kBankRows = 8;
constexpr int kBankColumns = 84;
constexpr int kDisplayWidth = kBankColumns;
constexpr int kDisplayHeight = kBankCount * kBankRows;

// The picture the conversion reads has one row more than the display: row 8 is never read, so the
// second bank starts at row 9 and the picture is 49 rows high. Pictures are drawn 85 pixels wide,
// as the help asks; the 85th column is never read either.
constexpr int kSkippedRow = 8;
constexpr int kLayoutWidth = kDisplayWidth;
constexpr int kLayoutHeight = kDisplayHeight + 1;
constexpr int kDrawnWidth = kDisplayWidth + 1;

// The picture row that shows a display row.
constexpr int LayoutRow(int displayRow) {
    return displayRow < kSkippedRow ? displayRow : displayRow + 1;
}

constexpr std::array<std::int16_t, kBankCount> kBankStartRows = {
    LayoutRow(0 * kBankRows), LayoutRow(1 * kBankRows), LayoutRow(2 * kBankRows),
    LayoutRow(3 * kBankRows), LayoutRow(4 * kBankRows), LayoutRow(5 * kBankRows)};

} // namespace velabrin
