#include "c_declarations_reader.h"

#include "code_error.h"
#include "number_notations.h"

#include <string>

namespace velabrin::code_reading {

std::vector<PictureCode> ReadDeclaredC(TokenStream &tokens, const BankLayout &banks) {
    PictureTables pictures(Language::C, banks);
    int tables = 0;
    const auto wrongSize = [&](const Token &size, const std::string &table) {
        Fail(size.line,
             "a " + table + " declara " + Quoted(size.text) + " valores; " + BankRule(banks));
    };
    while (!tokens.atEnd()) {
        const Token &first = *tokens.peek();
        if (first.kind != Token::Word)
            Fail(first.line, "esperava a declaração de uma tabela, como char const " +
                                 pictures.nextTable() + "[" + std::to_string(banks.values) +
                                 "]={, e não " + Quoted(first.text));
        // The name is the last word before the size: char const, unsigned char, static and
        // the like come before it.
        std::string_view name;
        int nameLine = first.line;
        while (tokens.peek() && tokens.peek()->kind == Token::Word) {
            nameLine = tokens.peek()->line;
            name = tokens.take("").text;
        }
        const std::string table = "tabela " + std::string(name);
        const Token *size = nullptr;
        try {
            if (tokens.peekSymbol('[')) {
                tokens.take("");
                if (!tokens.peekSymbol(']')) {
                    size = &tokens.take("o tamanho da tabela");
                    // Which of the sizes it must be is known once its place is.
                    if (size->text != std::to_string(banks.values) &&
                        size->text != std::to_string(banks.lastValues))
                        wrongSize(*size, table);
                }
                tokens.takeSymbol(']', "\"]\"");
            }
            tokens.takeSymbol('=', "\"=\" na declaração da " + table);
            tokens.takeSymbol('{', "\"{\" na declaração da " + table);
        } catch (CodeError &error) {
            // A file that goes wrong in its first declaration is most likely not our code.
            if (tables == 0)
                error.reason = "não parece código do Velabrin: " + error.reason;
            throw;
        }
        // Only once the declaration is one of a table: in a file that is not our code, a name
        // that happens to end in a digit says nothing of banks.
        pictures.startTable(name, nameLine);
        const std::size_t values = pictures.tableValues();
        if (size && size->text != std::to_string(values))
            wrongSize(*size, table);
        std::size_t count = 0;
        while (!tokens.peekSymbol('}')) {
            const Token &value = tokens.take("os valores da " + table);
            if (value.kind != Token::Number)
                Fail(value.line, "esperava um valor da " + table + ", e não " + Quoted(value.text));
            const std::uint8_t byte = ParseValue(value, Language::C);
            if (count == values)
                Fail(value.line, "a " + table + " tem mais de " + Values(values));
            pictures.addValue(byte);
            ++count;
            if (tokens.peekSymbol('}'))
                break;
            tokens.takeSymbol(',', "uma vírgula ou \"}\" depois de " + Quoted(value.text));
        }
        const Token &close = tokens.takeSymbol('}', "\"}\"");
        if (count < values)
            Fail(close.line, "a " + table + " tem só " + Values(count) + "; " + BankRule(banks));
        if (tokens.peekSymbol(';'))
            tokens.take("");
        ++tables;
    }
    return pictures.finish(tokens.lastLine());
}

} // namespace velabrin::code_reading
