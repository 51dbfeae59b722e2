#include "generator.h"

#include "table_names.h"

#include <charconv>
#include <string>

namespace velabrin {
namespace {

constexpr bool BankStartsFrom0To41() {
    for (const std::int16_t row : kBankStartRows)
        if (row < 0 || row > 41)
            return false;
    return true;
}
static_assert(BankStartsFrom0To41(), "the separator is written for start rows 0 to 41 only");

// Numbers are written into the state's strings in place: a conversion writes about a thousand
// of them, and a temporary string for each would cost more than the rest of the conversion.
void AssignDecimal(std::string &text, int value) {
    char digits[12];
    // Any int fits in 12 characters, so the result needs no error check.
    text.assign(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

void AssignHexadecimal(std::string &text, int value) {
    char digits[12];
    char *end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    for (char *c = digits; c != end; ++c) {
        if (*c >= 'a' && *c <= 'f')
            *c = static_cast<char>(*c - 'a' + 'A');
    }
    text.assign(digits, end);
}

int ReadNumber(const std::string &text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::optional<int> BankNumber(std::int16_t startRow) {
    for (int bank = 0; bank < kBankCount; ++bank) {
        if (kBankStartRows[bank] == startRow)
            return bank + 1;
    }
    return std::nullopt;
}

int Generator::columnNumber() const {
    return ReadNumber(m_state.ColumnText);
}

void Generator::ConvertImage() {
    m_text.clear();
    m_bytes.clear();
    m_bytes.reserve(kBankCount * kBankColumns);
    for (std::int16_t startRow : kBankStartRows) {
        m_state.StartRow = startRow;
        m_state.StartColumn = 0;
        Conversor();
        m_text.append("\r\n");
        m_text.append("\r\n");
    }
}

void Generator::Conversor() {
    GeneratorState &s = m_state;
    // The answers cannot change while a conversion runs (the window does not respond until it
    // ends), so each is asked once rather than for every column.
    const bool assembler = m_options.language() == Language::Assembler;
    const bool c = !assembler;
    const bool hexadecimal = m_options.base() == NumberBase::Hexadecimal;
    const bool invert = m_options.invert();
    const bool imageOnly = m_options.imageOnly();

    // The prefixes and the assembler lead depend on the answers alone, and nothing reads them
    // while the columns are written, so they are set once for all 84 columns.
    s.CPrefix = c && hexadecimal ? "0x" : "";
    s.AsmPrefix = hexadecimal && assembler ? "0x" : ".";
    s.AsmLead = !imageOnly && assembler ? "    RETLW   " : "   ";

    s.PosY = s.StartRow;
    s.PosX = s.StartColumn;
    for (int column = 0; column < kBankColumns; ++column) {
        // The column is summed in locals and left in the state as the last row made it.
        const ColumnReading read =
            ReadColumn(m_surface, static_cast<std::int32_t>(s.PosX), s.PosY, s.PixelValue);
        s.PixelValue = read.pixel;
        s.PixelBit = static_cast<std::int16_t>(read.bit);
        s.BitWeight = static_cast<std::int16_t>(read.weight);
        s.ColumnSum = static_cast<std::int16_t>(read.sum);
        // ColumnText reads back as `column` below, which the header routines also rely on.
        AssignDecimal(s.ColumnText, column);

        // The sum counts light pixels; a 1 bit turns a display pixel on, so it is dark unless
        // the picture is inverted.
        const int value = invert ? s.ColumnSum : 255 - s.ColumnSum;
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        if (hexadecimal)
            AssignHexadecimal(s.ValueText, value);
        else
            AssignDecimal(s.ValueText, value);

        // The table header goes to the code text itself, at column 0, before any line of the
        // bank is pending.
        if (!imageOnly && assembler)
            Cabecario_Assembler();

        if (!imageOnly && !assembler)
            Cabecario_C();

        if (assembler) {
            m_lines.append(s.AsmLead);
            m_lines.append(s.AsmPrefix);
            m_lines.append(s.ValueText);
            s.ValueText.clear();
            m_lines.append("\r\n");
            if (column == 83 && !imageOnly) {
                m_lines.append("\r\n");
                m_lines.append("    RETLW   00");
                m_lines.append("\r\n");
                m_lines.append("\r\n");
            }
            s.PosY = s.StartRow;
            s.PosX = s.PosX + 1;
        }

        if (c) {
            // A bank's start row lies between 0 and 41 (checked below, once), so a comma follows
            // every value but the last.
            if (column != 83 && s.CSeparator != ",")
                s.CSeparator = ",";
            m_lines.append(s.CHeader);
            m_lines.append(s.CPrefix);
            m_lines.append(s.ValueText);
            m_lines.append(s.CSeparator);
            s.PosY = s.StartRow;
            s.PosX = s.PosX + 1;
        }

        s.ValueText.clear();
    }
    m_text.append(m_lines);
    m_lines.clear();
}

void Generator::Cabecario_C() {
    const int column = columnNumber();
    if (column != 0) {
        m_state.CHeader.clear();
    } else if (auto bank = BankNumber(m_state.StartRow)) {
        m_state.CHeader = "char const " + TableName(Language::C, m_style.name, *bank) + "[84]={";
    }
    if (column == 83)
        m_state.CSeparator = "};";
}

void Generator::Cabecario_Assembler() {
    if (columnNumber() != 0)
        return;
    const auto bank = BankNumber(m_state.StartRow);
    if (!bank)
        return;
    m_text.append(AssemblerTableHeader(TableName(Language::Assembler, m_style.name, *bank),
                                       m_style.pageSafe));
}

} // namespace velabrin
