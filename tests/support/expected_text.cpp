/*
 * Builds by repetition the text expected for a picture whose bytes are all the same. The value is
 * pasted in as the caller spelled it, so hexadecimal and decimal share one path.
 */
#include "expected_text.h"

namespace velabrin::testing {

std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string UniformText(Layout layout, const std::string &value) {
    std::string text;
    for (int bank = 1; bank <= 6; ++bank) {
        const std::string n = std::to_string(bank);
        switch (layout) {
        case Layout::CWithCommands:
            // No comma follows the last value inside the braces: 83 pieces with one and a bare
            // value make 84. The layout without commands keeps all 84 commas.
            text += "char const grafico" + n + "[84]={" + Repeat(value + ",", 83) + value + "};";
            break;
        case Layout::CImageOnly:
            text += Repeat(value + ",", 84);
            break;
        case Layout::AsmWithCommands:
            text += "desenho_" + n + "\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n" +
                    Repeat("    RETLW   " + value + "\r\n", 84) + "\r\n    RETLW   00\r\n\r\n";
            break;
        case Layout::AsmImageOnly:
            text += Repeat("   " + value + "\r\n", 84);
            break;
        }
        text += "\r\n\r\n";
    }
    return text;
}

} // namespace velabrin::testing
