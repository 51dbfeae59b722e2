#include "language_detection.h"

#include "assembler_lines.h"
#include "code_error.h"
#include "code_tokens.h"
#include "line_splicing.h"

#include <string>

namespace velabrin::code_reading {
namespace {

// The first line's code up to any ';', with C comments taken out: enough to tell the languages
// apart without reading the rest, whose comments depend on which language it is.
std::string FirstCode(std::string_view text, int &number) {
    std::string code;
    bool block = false;
    number = 1;
    const auto hasCode = [&] { return code.find_first_not_of(" \t\r\f\v") != std::string::npos; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n') {
            if (hasCode())
                return code;
            code.clear();
            ++number;
        } else if (block) {
            if (c == '*' && next == '/') {
                block = false;
                code += ' ';
                ++i;
            }
        } else if (c == '/' && next == '*') {
            block = true;
            ++i;
        } else if ((c == '/' && next == '/') || (c == '#' && !hasCode())) {
            // In C a backslash at the end takes the next line in; the assembler would read that
            // line as its own, and any later line tells the languages apart as well.
            for (std::size_t splice; i + 1 < text.size() && text[i + 1] != '\n';)
                if ((splice = SpliceLength(text, i + 1)) > 0) {
                    i += splice;
                    ++number;
                } else {
                    ++i;
                }
        } else if (c == ';') {
            return hasCode() ? code : ";";
        } else if (c == '\\' && hasCode()) {
            // A C line that a backslash joins to the next: what comes before it tells already.
            return code;
        } else {
            code += c;
        }
    }
    return code;
}

} // namespace

bool LooksLikeAssembler(std::string_view text) {
    int number = 1;
    const std::string code = FirstCode(text, number);
    if (code == ";")
        return true;
    // The tokens point into the text, which must outlive them.
    const StrippedText line{code, {false}, 0, false, {}};
    std::vector<Line> lines;
    try {
        lines = Tokenize(line, true);
    } catch (const CodeError &error) {
        Fail(number, error.reason);
    }
    if (lines[0].empty())
        return false;
    const Line &tokens = lines[0];
    const Token &first = tokens[0];
    if (first.kind == Token::Word)
        return IsMnemonic(first) || tokens.size() == 1 || tokens[1].text == ":";
    if (first.kind == Token::Number) {
        for (const Token &token : tokens)
            if (token.text == ",")
                return false;
        return true;
    }
    return false;
}

} // namespace velabrin::code_reading
