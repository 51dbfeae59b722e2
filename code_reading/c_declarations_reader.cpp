#include "c_declarations_reader.h"

#include "code_error.h"
#include "display_layout.h"
#include "number_notations.h"

#include <string>

namespace velabrin::code_reading {

std::vector<PictureCode> ReadDeclaredC(TokenStream &tokens) {
    PictureTables pictures(Language::C);
    int tables = 0;
    while (!tokens.atEnd()) {
        const Token &first = *tokens.peek();
        if (first.kind != Token::Word)
            Fail(first.line, "esperava a declaração de uma tabela, como char const " +
                                 pictures.nextTable() + "[84]={, e não " + Quoted(first.text));
        // The name is the last word before the size: char const, unsigned char, static and
        // the like come before it.
        std::string_view name;
        int nameLine = first.line;
        while (tokens.peek() && tokens.peek()->kind == Token::Word) {
            nameLine = tokens.peek()->line;
            name = tokens.take("").text;
        }
        const std::string table = "tabela " + std::string(name);
        try {
            if (tokens.peekSymbol('[')) {
                tokens.take("");
                if (!tokens.peekSymbol(']')) {
                    const Token &size = tokens.take("o tamanho da tabela");
                    if (size.text != std::to_string(kBankColumns))
                        Fail(size.line, "a " + table + " declara " + Quoted(size.text) +
                                            " valores; " + BankRule());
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
        int count = 0;
        while (!tokens.peekSymbol('}')) {
            const Token &value = tokens.take("os valores da " + table);
            if (value.kind != Token::Number)
                Fail(value.line, "esperava um valor da " + table + ", e não " + Quoted(value.text));
            const std::uint8_t byte = ParseValue(value, Language::C);
            if (count == kBankColumns)
                Fail(value.line, "a " + table + " tem mais de " + Values(kBankColumns));
            pictures.addValue(byte);
            ++count;
            if (tokens.peekSymbol('}'))
                break;
            tokens.takeSymbol(',', "uma vírgula ou \"}\" depois de " + Quoted(value.text));
        }
        const Token &close = tokens.takeSymbol('}', "\"}\"");
        if (count < kBankColumns)
            Fail(close.line, "a " + table + " tem só " + Values(static_cast<std::size_t>(count)) +
                                 "; " + BankRule());
        if (tokens.peekSymbol(';'))
            tokens.take("");
        ++tables;
    }
    return pictures.finish(tokens.lastLine());
}

} // namespace velabrin::code_reading
