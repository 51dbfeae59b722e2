#include "generator.h"

#include <charconv>
#include <string>

namespace velabrin {
namespace {

std::string Hexadecimal(int value) {
    char digits[8];
    // 0..255 always fits, so the result needs no error check.
    std::string text(digits, std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr);
    for (char &c : text) {
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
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
    const bool assembler = m_options.language() == Language::Assembler;
    const bool c = !assembler;

    s.PosY = s.StartRow;
    s.PosX = s.StartColumn;
    for (int column = 0; column < kBankColumns; ++column) {
        s.ColumnSum = 0;
        s.BitWeight = 0;
        s.PixelBit = 0;
        s.ColumnText = "0";
        for (int i = 1; i <= kBankRows; ++i) {
            s.PixelValue = m_surface.Point(static_cast<std::int32_t>(s.PosX),
                                           static_cast<std::int32_t>(s.PosY));
            // Between the two thresholds the bit of the row above stands; -1 (no pixel) is dark.
            if (s.PixelValue < 1000)
                s.PixelBit = 0;
            if (s.PixelValue > 100000)
                s.PixelBit = 1;
            s.BitWeight = static_cast<std::int16_t>(1 << (i - 1));
            s.BitWeight = static_cast<std::int16_t>(s.PixelBit * s.BitWeight);
            s.ColumnSum = static_cast<std::int16_t>(s.ColumnSum + s.BitWeight);
            s.PosY = s.PosY + 1;
        }
        s.ColumnText = std::to_string(column);

        // The sum counts light pixels; a 1 bit turns a display pixel on, so it is dark unless
        // the picture is inverted.
        const int value = m_options.invert() ? s.ColumnSum : 255 - s.ColumnSum;
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        s.ValueText = std::to_string(value);

        if (c && m_options.base() == NumberBase::Hexadecimal) {
            s.ValueText = Hexadecimal(value);
            s.CPrefix = "0x";
        } else {
            s.CPrefix = "";
        }

        if (m_options.base() != NumberBase::Decimal && assembler) {
            s.ValueText = Hexadecimal(value);
            s.AsmPrefix = "0x";
        } else {
            s.AsmPrefix = ".";
        }

        if (!m_options.imageOnly() && assembler) {
            Cabecario_Assembler();
            s.AsmLead = "    RETLW   ";
        } else {
            s.AsmLead = "   ";
        }

        if (!m_options.imageOnly() && !assembler)
            Cabecario_C();

        if (assembler) {
            m_text.append(s.AsmLead);
            m_text.append(s.AsmPrefix);
            m_text.append(s.ValueText);
            s.ValueText = "";
            m_text.append("\r\n");
            if (columnNumber() == 83 && !m_options.imageOnly()) {
                m_text.append("\r\n");
                m_text.append("    RETLW   00");
                m_text.append("\r\n");
                m_text.append("\r\n");
            }
            s.PosY = s.StartRow;
            s.PosX = s.PosX + 1;
        }

        if (c) {
            if (columnNumber() != 83 && s.StartRow >= 0 && s.StartRow <= 41)
                s.CSeparator = ",";
            m_text.append(s.CHeader);
            m_text.append(s.CPrefix);
            m_text.append(s.ValueText);
            m_text.append(s.CSeparator);
            s.PosY = s.StartRow;
            s.PosX = s.PosX + 1;
        }

        s.ValueText = "";
    }
}

void Generator::Cabecario_C() {
    const int column = columnNumber();
    if (column != 0) {
        m_state.CHeader = "";
    } else if (auto bank = BankNumber(m_state.StartRow)) {
        m_state.CHeader = "char const grafico" + std::to_string(*bank) + "[84]={";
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
    m_text.append("desenho_" + std::to_string(*bank));
    m_text.append("\r\n");
    m_text.append("    MOVF    coluna,W");
    m_text.append("\r\n");
    m_text.append("    ADDWF   PCL,F");
    m_text.append("\r\n");
    m_text.append("\r\n");
}

} // namespace velabrin
