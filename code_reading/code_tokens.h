#pragma once

#include "comment_stripping.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin::code_reading {

// A token points into the stripped text, which must outlive it.
struct Token {
    enum Kind { Number, Word, Symbol } kind;
    std::string_view text;
    int line;
};

using Line = std::vector<Token>;

// One list of tokens per line of the text, from line 1. Numbers take in the characters of every
// notation (0x1F, .31, H'1F', -1), to be judged when they are read as values; ';' is a symbol
// where it ends a declaration rather than starting a comment. `moreSymbols` are symbols too:
// '*' in a table of pointers, parentheses in Python.
std::vector<Line> Tokenize(const StrippedText &stripped, bool semicolonIsSymbol,
                           std::string_view moreSymbols = {});

// Line n + 1 is empty: no code, no comment, and not the end of the line before.
std::vector<bool> EmptyLines(const std::vector<Line> &lines, const StrippedText &stripped);

// The word, in any case: instructions are written in lower case in hand-edited files.
bool IsWord(const Token &token, std::string_view upperCaseWord);

// Reads tokens front to back; past the end it fails at the last line that held code.
class TokenStream {
public:
    explicit TokenStream(const std::vector<Line> &lines);

    bool atEnd() const { return m_at == m_tokens.size(); }
    const Token *peek() const { return atEnd() ? nullptr : &m_tokens[m_at]; }
    bool peekSymbol(char symbol) const;
    const Token &take(const std::string &expected);
    const Token &takeSymbol(char symbol, const std::string &expected);
    int lastLine() const { return m_tokens.empty() ? 1 : m_tokens.back().line; }

private:
    std::vector<Token> m_tokens;
    std::size_t m_at = 0;
};

} // namespace velabrin::code_reading
