/*
 * Writes a display's bytes as C arrays or assembler tables, one for each bank. DisplayTablesText
 * has DisplayBanks cut the bytes by BankByteCount, then hands each bank to AppendC or
 * AppendAssembler, which add to the same string. The bytes are written as they come, so any
 * inversion must be in them already. AppendTableValue and AppendRetlw give single values the same
 * notation.
 */
#include "display_tables.h"

#include "table_names.h"

#include <charconv>

namespace velabrin {
namespace {

// Writes the digits without a prefix. The longest 32-bit value, 4294967295, has 10 digits, so 12
// characters suffice and the result needs no error check.
void AppendValue(std::string &text, std::uint32_t value, bool hexadecimal) {
    char digits[12];
    char *end =
        std::to_chars(std::begin(digits), std::end(digits), value, hexadecimal ? 16 : 10).ptr;
    // std::to_chars writes hexadecimal letters in lower case, so 31 arrives as "1f" and leaves as
    // "1F".
    for (char *c = digits; c != end; ++c)
        if (*c >= 'a' && *c <= 'f')
            *c = static_cast<char>(*c - 'a' + 'A');
    text.append(digits, end);
}

// A bank of 31 and 0 in hexadecimal becomes "[2]={0x1F,0x0};" after the name. The length is the
// bank's own, so a shorter last bank declares fewer values.
void AppendC(std::string &text, const std::vector<std::uint8_t> &bank, int number,
             const CodeOptions &options, const TableStyle &style) {
    const bool hexadecimal = options.base() == NumberBase::Hexadecimal;
    if (!options.imageOnly())
        text += "char const " + TableName(Language::C, style.name, number) + "[" +
                std::to_string(bank.size()) + "]={";
    for (std::size_t i = 0; i < bank.size(); ++i) {
        if (hexadecimal)
            text += "0x";
        AppendValue(text, bank[i], hexadecimal);
        // Values alone end every one with a comma, as the tables' lines run on.
        text += i + 1 < bank.size() || options.imageOnly() ? "," : "};";
    }
}

void AppendAssembler(std::string &text, const std::vector<std::uint8_t> &bank, int number,
                     const CodeOptions &options, const TableStyle &style) {
    const bool hexadecimal = options.base() == NumberBase::Hexadecimal;
    if (!options.imageOnly())
        text += AssemblerTableHeader(TableName(Language::Assembler, style.name, number),
                                     style.pageSafe);
    for (const std::uint8_t value : bank) {
        text += options.imageOnly() ? "   " : "    RETLW   ";
        // Decimal values carry a point here, as in ".31", where the C tables write bare digits.
        text += hexadecimal ? "0x" : ".";
        AppendValue(text, value, hexadecimal);
        text += "\r\n";
    }
    if (!options.imageOnly())
        text += kAssemblerTableEnd;
}

} // namespace

void AppendTableValue(std::string &text, std::uint32_t value, NumberBase base) {
    if (base == NumberBase::Hexadecimal)
        text += "0x";
    AppendValue(text, value, base == NumberBase::Hexadecimal);
}

// The spacing and prefixes repeat those of AppendAssembler, so a change to either belongs in both
// if their lines are to stay alike.
void AppendRetlw(std::string &text, std::uint8_t value, NumberBase base) {
    text += "    RETLW   ";
    text += base == NumberBase::Hexadecimal ? "0x" : ".";
    AppendValue(text, value, base == NumberBase::Hexadecimal);
    text += "\r\n";
}

std::size_t BankByteCount(const DisplayDescription &display) {
    // A page is `width` bytes; eight rows are eight rows' bytes.
    return InPages(display.run) ? static_cast<std::size_t>(display.width)
                                : 8 * RowByteCount(display);
}

// With 200 bytes and banks of 64, the banks start at 0, 64, 128 and 192, and the minimum ends the
// last after 8 bytes. No bytes give no banks. The bank size is the loop's step, so it must be
// above zero.
std::vector<std::vector<std::uint8_t>> DisplayBanks(const DisplayDescription &display,
                                                    const std::vector<std::uint8_t> &bytes) {
    const std::size_t bankSize = BankByteCount(display);
    std::vector<std::vector<std::uint8_t>> banks;
    for (std::size_t at = 0; at < bytes.size(); at += bankSize)
        banks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() +
                               static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + bankSize)));
    return banks;
}

std::string DisplayTablesText(const DisplayDescription &display,
                              const std::vector<std::uint8_t> &bytes, const CodeOptions &options,
                              const TableStyle &style) {
    std::string text;
    int number = 0;
    for (const std::vector<std::uint8_t> &bank : DisplayBanks(display, bytes)) {
        ++number;
        if (options.language() == Language::C)
            AppendC(text, bank, number, options, style);
        else
            AppendAssembler(text, bank, number, options, style);
        // The same two line ends that Generator::ConvertImage puts after a bank. A C table has
        // none of its own, so the first ends its line and the second leaves a blank one.
        text += "\r\n\r\n";
    }
    return text;
}

} // namespace velabrin
