/*
 * Cuts stripped code into tokens, line by line, and offers them to the parsers as one stream.
 * Tokenize keeps one entry per line of text, even an empty one, because the assembler's reader
 * goes by lines and EmptyLines by their absence of tokens. TokenStream joins the lines again for
 * the C readers, to whom line ends mean nothing, while each token keeps its line number for the
 * reasons. Token texts are views into the code and copy nothing.
 */
#include "code_tokens.h"

#include "code_error.h"

#include <algorithm>
#include <cctype>

namespace velabrin::code_reading {
namespace {

bool IsWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Why a character is not code. It is quoted when printable, and given as a byte otherwise, so
// that a binary file does not fill the terminal with garbage.
std::string UnexpectedCharacter(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F)
        return "o caractere " + Quoted(text.substr(at, 1)) + " não faz parte do código";
    // A well-formed UTF-8 sequence is a letter the user can recognise, such as an accent.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    // Bytes from 0x80 to 0xC1 start no sequence, and neither do those from 0xF5. The pair 0xC3
    // 0xA3 is quoted as one letter, while a lone 0xC3 at the end of the text fails the length test
    // and is shown as a byte.
    bool sequence = length > 0 && byte < 0xF5 && at + length <= text.size();
    for (std::size_t i = 1; sequence && i < length; ++i)
        sequence = (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
    if (sequence)
        return "o caractere " + Quoted(text.substr(at, length)) + " não faz parte do código";
    static const char *const kHex = "0123456789ABCDEF";
    // The upper and lower four bits each pick one digit, so 255 is shown as 0xFF.
    return std::string("o byte 0x") + kHex[byte >> 4] + kHex[byte & 15] +
           " não é texto: o arquivo não parece ser código";
}

} // namespace

std::vector<Line> Tokenize(const StrippedText &stripped, bool semicolonIsSymbol,
                           std::string_view moreSymbols) {
    const std::string_view code = stripped.code;
    // Starting with one line makes the vector's size the current line's number, from 1, and gives
    // empty code one empty line.
    std::vector<Line> lines(1);
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        const int line = static_cast<int>(lines.size());
        // Also moves `i` past the token, so a branch that calls it must not advance on its own.
        const auto add = [&](Token::Kind kind, std::size_t length) {
            lines.back().push_back(Token{kind, code.substr(i, length), line});
            i += length;
        };
        if (c == '\n') {
            lines.emplace_back();
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (IsWordStart(c) && i + 1 < code.size() && code[i + 1] == '\'' &&
                   std::string_view("HhDdBbOo").find(c) != std::string_view::npos) {
            // The assembler's radix forms: H'FF', D'255', B'11111111', O'377'.
            const std::size_t close = code.find('\'', i + 2);
            const std::size_t end = code.find('\n', i);
            // The closing apostrophe has to be on the same line. On the last line `end` is npos,
            // which no found position exceeds.
            if (close == std::string_view::npos || close > end) {
                std::string_view number = code.substr(i, std::min(end, code.size()) - i);
                while (!number.empty() && std::isspace(static_cast<unsigned char>(number.back())))
                    number.remove_suffix(1);
                Fail(line, "o número " + Quoted(number) + " não tem o apóstrofo que o fecha");
            }
            // The token keeps its letter and both apostrophes: H'FF' is 5 characters long.
            add(Token::Number, close + 1 - i);
        } else if (IsWordStart(c)) {
            std::size_t end = i + 1;
            while (end < code.size() && IsWordChar(code[end]))
                ++end;
            add(Token::Word, end - i);
        } else if (IsDigit(c) || ((c == '.' || c == '-' || c == '+') && i + 1 < code.size() &&
                                  (IsDigit(code[i + 1]) || code[i + 1] == '.'))) {
            // Letters, digits, underscores and dots all join in, so 0x1F and a malformed 12ab each
            // stay one token; whether it is a number is left to whoever parses it.
            std::size_t end = i + 1;
            while (end < code.size() && (IsWordChar(code[end]) || code[end] == '.'))
                ++end;
            add(Token::Number, end - i);
        } else if (std::string_view(",{}[]=:").find(c) != std::string_view::npos ||
                   (c == ';' && semicolonIsSymbol) ||
                   moreSymbols.find(c) != std::string_view::npos) {
            add(Token::Symbol, 1);
        } else {
            Fail(line, UnexpectedCharacter(code, i));
        }
    }
    return lines;
}

// The result is indexed by line number from 1, so lines[2] sets empty[3] and entry 0 stays false.
// A line marked in `neverEmpty` does not count as empty even without tokens.
std::vector<bool> EmptyLines(const std::vector<Line> &lines, const StrippedText &stripped) {
    std::vector<bool> empty(lines.size() + 1, false);
    for (std::size_t i = 0; i < lines.size(); ++i)
        empty[i + 1] = lines[i].empty() && !stripped.neverEmpty[i];
    return empty;
}

// Ignores the case of the token only: `upperCaseWord` has to be in capitals, or it never matches.
bool IsWord(const Token &token, std::string_view upperCaseWord) {
    if (token.kind != Token::Word || token.text.size() != upperCaseWord.size())
        return false;
    for (std::size_t i = 0; i < upperCaseWord.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(token.text[i])) != upperCaseWord[i])
            return false;
    return true;
}

TokenStream::TokenStream(const std::vector<Line> &lines) {
    for (const Line &line : lines)
        m_tokens.insert(m_tokens.end(), line.begin(), line.end());
}

// False at the end of the code, so callers can ask without testing atEnd first.
bool TokenStream::peekSymbol(char symbol) const {
    return !atEnd() && m_tokens[m_at].kind == Token::Symbol && m_tokens[m_at].text[0] == symbol;
}

// `expected` serves only the reason given at the end of the code; callers that have just seen a
// token pass "". The reference is to the stream's own copy of the token and must not outlive the
// stream.
const Token &TokenStream::take(const std::string &expected) {
    if (atEnd())
        Fail(lastLine(), "o código termina antes do fim: esperava " + expected);
    return m_tokens[m_at++];
}

// The token is consumed before it is checked, which does no harm because a wrong one ends the
// reading.
const Token &TokenStream::takeSymbol(char symbol, const std::string &expected) {
    const Token &token = take(expected);
    if (token.kind != Token::Symbol || token.text[0] != symbol)
        Fail(token.line, "esperava " + expected + ", e não " + Quoted(token.text));
    return token;
}

} // namespace velabrin::code_reading
