#pragma once

#include "code_options.h"
#include "display_description.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velabrin {

// A display's bytes cut into the tables a firmware reads one at a time: one a page of eight rows,
// or for a display in rows, one for each eight rows (the last one shorter where the height is no
// multiple of 8). Bank 1 is the top one.
// The bytes of each bank but a shorter last one.
std::size_t BankByteCount(const DisplayDescription &display);
std::vector<std::vector<std::uint8_t>> DisplayBanks(const DisplayDescription &display,
                                                    const std::vector<std::uint8_t> &bytes);

// The tables of any display in the LPH7XXX's tables' own text: the same declarations, labels,
// table instructions and spacing, a table for each bank of DisplayBanks.
std::string DisplayTablesText(const DisplayDescription &display,
                              const std::vector<std::uint8_t> &bytes, const CodeOptions &options,
                              const TableStyle &style);

// A value as the tables write it: 0x and capital hexadecimal digits without leading zeros ("0x0"),
// or decimal.
void AppendTableValue(std::string &text, std::uint32_t value, NumberBase base);
// An assembler table's line for one value, CR LF ended: "    RETLW   0x1F" or "    RETLW   .31".
void AppendRetlw(std::string &text, std::uint8_t value, NumberBase base);
// What follows an assembler table's values.
constexpr const char *kAssemblerTableEnd = "\r\n    RETLW   00\r\n\r\n";

// The most values an assembler table can hold: the column index is the W register's 8 bits.
constexpr std::size_t kLargestAssemblerTable = 256;

} // namespace velabrin
