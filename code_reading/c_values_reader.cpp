/*
 * Reads C text made of values and commas alone, passing each parsed value and its line to a
 * SequentialBanks, which keeps track of the banks and gives the bytes at the end.
 */
#include "c_values_reader.h"

#include "code_error.h"
#include "number_notations.h"
#include "sequential_banks.h"

namespace velabrin::code_reading {

std::vector<std::uint8_t> ReadBareC(TokenStream &tokens, const std::vector<bool> &emptyLines,
                                    const BankLayout &layout) {
    SequentialBanks banks(emptyLines, layout);
    bool afterValue = false;
    while (!tokens.atEnd()) {
        const Token &token = tokens.take("");
        if (token.kind == Token::Number) {
            // A comma may be missing only where a bank has just ended; `0x1 0x2` within a bank is
            // refused.
            if (afterValue && !banks.atBankEnd())
                Fail(token.line, "falta uma vírgula antes de " + Quoted(token.text));
            banks.add(ParseValue(token, Language::C), token.line);
            afterValue = true;
        } else if (token.kind == Token::Symbol && token.text[0] == ',') {
            // Refuses a leading or doubled comma; one at the very end passes.
            if (!afterValue)
                Fail(token.line, "há uma vírgula sem valor antes dela");
            afterValue = false;
        } else {
            Fail(token.line, Quoted(token.text) +
                                 " não cabe aqui: sem declarações, o código C tem só valores "
                                 "separados por vírgulas");
        }
    }
    return banks.finish();
}

} // namespace velabrin::code_reading
