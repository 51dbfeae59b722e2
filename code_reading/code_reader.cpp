#include "code_reader.h"

#include "generator.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

namespace velabrin {
namespace {

constexpr int kValueCount = kBankCount * kBankColumns;

constexpr const char *kNoCode = "o arquivo não tem código, só espaços ou comentários";

const std::string kBankRule = "cada banco tem " + std::to_string(kBankColumns) + " valores";

// Thrown inside the reader only; ReadCode turns it into its answer.
struct CodeError {
    int line;
    std::string reason;
};

[[noreturn]] void Fail(int line, std::string reason) {
    throw CodeError{line, std::move(reason)};
}

std::string Values(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " valor" : " valores");
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The text with its comments turned into spaces, so that every line keeps its number and every
// character its column. Assembler comments start with ';', which in C ends a declaration.
struct StrippedText {
    std::string code;
    // Lines that held a comment, or lay inside one: they never count as empty lines between
    // banks, since a note put between two rows of values is not a gap between two banks.
    std::vector<bool> commented;
};

StrippedText StripComments(std::string_view text, bool semicolonComments) {
    StrippedText result;
    result.code.assign(text);
    result.commented.assign(1, false);
    int line = 1;
    int blockStart = 0;
    bool lineHasCode = false;
    enum { Code, LineComment, BlockComment } state = Code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n') {
            ++line;
            lineHasCode = false;
            result.commented.push_back(state == BlockComment);
            if (state == LineComment)
                state = Code;
            continue;
        }
        if (state == Code) {
            if (c == '#' && !lineHasCode) {
                // Directives (#include, the guards of a header, #define) hold no values: a file
                // that the firmware includes may well have gained some.
                state = LineComment;
                result.code[i] = ' ';
                result.commented.back() = true;
            } else if (c == '/' && next == '*') {
                state = BlockComment;
                blockStart = line;
                result.code[i] = result.code[i + 1] = ' ';
                ++i;
                result.commented.back() = true;
            } else if ((c == '/' && next == '/') || (c == ';' && semicolonComments)) {
                state = LineComment;
                result.code[i] = ' ';
                result.commented.back() = true;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                lineHasCode = true;
            }
            continue;
        }
        if (state == BlockComment && c == '*' && next == '/') {
            result.code[i] = result.code[i + 1] = ' ';
            ++i;
            state = Code;
            continue;
        }
        result.code[i] = ' ';
    }
    if (state == BlockComment)
        Fail(blockStart, "o comentário /* não tem o */ que o fecha");
    return result;
}

struct Token {
    enum Kind { Number, Word, Symbol } kind;
    std::string_view text;
    int line;
};

using Line = std::vector<Token>;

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
    bool sequence = length > 0 && byte < 0xF5 && at + length <= text.size();
    for (std::size_t i = 1; sequence && i < length; ++i)
        sequence = (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
    if (sequence)
        return "o caractere " + Quoted(text.substr(at, length)) + " não faz parte do código";
    static const char *const kHex = "0123456789ABCDEF";
    return std::string("o byte 0x") + kHex[byte >> 4] + kHex[byte & 15] +
           " não é texto: o arquivo não parece ser código";
}

std::vector<Line> Tokenize(const StrippedText &stripped, bool semicolonIsSymbol) {
    const std::string_view code = stripped.code;
    std::vector<Line> lines(1);
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        const int line = static_cast<int>(lines.size());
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
            if (close == std::string_view::npos || close > end) {
                std::string_view number = code.substr(i, std::min(end, code.size()) - i);
                while (!number.empty() && std::isspace(static_cast<unsigned char>(number.back())))
                    number.remove_suffix(1);
                Fail(line, "o número " + Quoted(number) + " não tem o apóstrofo que o fecha");
            }
            add(Token::Number, close + 1 - i);
        } else if (IsWordStart(c)) {
            std::size_t end = i + 1;
            while (end < code.size() && IsWordChar(code[end]))
                ++end;
            add(Token::Word, end - i);
        } else if (IsDigit(c) || ((c == '.' || c == '-' || c == '+') && i + 1 < code.size() &&
                                  (IsDigit(code[i + 1]) || code[i + 1] == '.'))) {
            std::size_t end = i + 1;
            while (end < code.size() && (IsWordChar(code[end]) || code[end] == '.'))
                ++end;
            add(Token::Number, end - i);
        } else if (std::string_view(",{}[]=:").find(c) != std::string_view::npos ||
                   (c == ';' && semicolonIsSymbol)) {
            add(Token::Symbol, 1);
        } else {
            Fail(line, UnexpectedCharacter(code, i));
        }
    }
    return lines;
}

int DigitValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// A byte in the notations of the language: C's decimal, 0x, 0b and leading-zero octal; the PIC
// assembler's 0x, .decimal and H'', D'', B'', O''. A bare number means hexadecimal to one PIC
// assembler and decimal to another, so only zero, which is the same in both, is taken bare.
std::uint8_t ParseValue(const Token &token, Language language) {
    std::string_view text = token.text;
    const bool negative = StartsWith(text, "-");
    std::string_view digits = negative || StartsWith(text, "+") ? text.substr(1) : text;
    int base = 10;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(c)); };
    if (digits.size() >= 2 && digits[0] == '0' && lower(digits[1]) == 'x') {
        base = 16;
        digits.remove_prefix(2);
    } else if (language == Language::C && digits.size() >= 2 && digits[0] == '0' &&
               lower(digits[1]) == 'b') {
        base = 2;
        digits.remove_prefix(2);
    } else if (language == Language::C && digits.size() >= 2 && digits[0] == '0') {
        base = 8;
        digits.remove_prefix(1);
    } else if (language == Language::Assembler && StartsWith(digits, ".")) {
        digits.remove_prefix(1);
    } else if (language == Language::Assembler && digits.size() >= 3 && digits[1] == '\'' &&
               digits.back() == '\'') {
        const char radix = lower(digits[0]);
        base = radix == 'h' ? 16 : radix == 'b' ? 2 : radix == 'o' ? 8 : 10;
        digits = digits.substr(2, digits.size() - 3);
    } else if (language == Language::Assembler) {
        if (!digits.empty() && digits.find_first_not_of('0') == std::string_view::npos)
            return 0;
        bool numeric = !digits.empty();
        for (char c : digits)
            numeric = numeric && IsDigit(c);
        if (numeric)
            Fail(token.line, "o número " + Quoted(text) + " não diz sua base: escreva 0x" +
                                 std::string(digits) + " (hexadecimal) ou ." + std::string(digits) +
                                 " (decimal)");
    }

    if (digits.empty())
        Fail(token.line, Quoted(text) + " não é um número");
    long value = 0;
    for (char c : digits) {
        const int digit = DigitValue(c);
        if (digit >= base)
            Fail(token.line, Quoted(text) + " não é um número");
        // Past a byte the exact value no longer matters, only that it is too large.
        if (value <= 255)
            value = value * base + digit;
    }
    if (negative && value != 0)
        Fail(token.line,
             "o valor " + Quoted(text) + " é negativo: cada valor é um byte, de 0 a 255");
    if (value > 255)
        Fail(token.line, "o valor " + Quoted(text) + " passa de 255: cada valor é um byte");
    return static_cast<std::uint8_t>(value);
}

// Values that follow one another without declarations: 84 to a bank, in order. A bank that an
// empty line cuts short means values were lost or added there, and the error says where,
// rather than letting every later column slide into the wrong place.
class SequentialBanks {
public:
    SequentialBanks(const std::vector<bool> &emptyLines) : m_emptyLines(emptyLines) {}

    void add(std::uint8_t value, int line) {
        const bool gap = !m_bytes.empty() && EmptyLineBetween(m_lastLine, line);
        if (m_count > 0 && gap && m_runsOn)
            // Values that ran on from the bank before without a gap were its extra values.
            Fail(m_bankStartLine, "o banco " + std::to_string(m_bytes.size() / kBankColumns) +
                                      " tem mais de " + Values(kBankColumns));
        if (m_count > 0 && gap)
            Fail(m_lastLine, "o banco " + std::to_string(m_bytes.size() / kBankColumns + 1) +
                                 " termina aqui com só " +
                                 Values(static_cast<std::size_t>(m_count)) + "; " + kBankRule);
        if (m_bytes.size() == kValueCount)
            Fail(line, "o código tem mais de " + std::to_string(kBankCount) + " bancos de " +
                           Values(kBankColumns));
        if (m_count == 0) {
            m_runsOn = !m_bytes.empty() && !gap;
            m_bankStartLine = line;
        }
        m_bytes.push_back(value);
        m_count = (m_count + 1) % kBankColumns;
        m_lastLine = line;
    }

    // True when the last value completed a bank.
    bool atBankEnd() const { return !m_bytes.empty() && m_count == 0; }

    std::vector<std::uint8_t> finish() {
        if (m_count > 0)
            Fail(m_lastLine, "o banco " + std::to_string(m_bytes.size() / kBankColumns + 1) +
                                 " tem só " + Values(static_cast<std::size_t>(m_count)) + "; " +
                                 kBankRule);
        if (m_bytes.size() < kValueCount)
            Fail(m_lastLine, "o código tem só " + std::to_string(m_bytes.size() / kBankColumns) +
                                 " bancos de " + Values(kBankColumns) + "; são " +
                                 std::to_string(kBankCount));
        return std::move(m_bytes);
    }

private:
    bool EmptyLineBetween(int from, int to) const {
        for (int line = from + 1; line < to; ++line)
            if (m_emptyLines[static_cast<std::size_t>(line)])
                return true;
        return false;
    }

    const std::vector<bool> &m_emptyLines;
    std::vector<std::uint8_t> m_bytes;
    int m_count = 0;
    int m_lastLine = 0;
    int m_bankStartLine = 0;
    bool m_runsOn = false;
};

// Tables carry their bank in their names, grafico1 or desenho_1 and so on; one out of its
// place would put a whole bank on the wrong rows of the display.
void CheckTableOrder(const std::string &name, const char *prefix, int bank, int line) {
    const std::string_view start(prefix);
    if (name.size() != start.size() + 1 || name.compare(0, start.size(), start) != 0)
        return;
    const int named = name.back() - '0';
    if (named < 1 || named > kBankCount || named == bank)
        return;
    Fail(line, "a tabela " + name + " está no lugar do banco " + std::to_string(bank) +
                   ": as tabelas vêm em ordem, de " + std::string(start) + "1 a " +
                   std::string(start) + std::to_string(kBankCount));
}

std::string TableName(const std::string &name, int table) {
    return name.empty() ? "tabela " + std::to_string(table) : "tabela " + name;
}

// Reads tokens front to back; past the end it fails at the last line that held code.
class TokenStream {
public:
    explicit TokenStream(const std::vector<Line> &lines) {
        for (const Line &line : lines)
            m_tokens.insert(m_tokens.end(), line.begin(), line.end());
    }

    bool atEnd() const { return m_at == m_tokens.size(); }
    const Token *peek() const { return atEnd() ? nullptr : &m_tokens[m_at]; }
    bool peekSymbol(char symbol) const {
        return !atEnd() && m_tokens[m_at].kind == Token::Symbol && m_tokens[m_at].text[0] == symbol;
    }
    const Token &take(const std::string &expected) {
        if (atEnd())
            Fail(lastLine(), "o código termina antes do fim: esperava " + expected);
        return m_tokens[m_at++];
    }
    const Token &takeSymbol(char symbol, const std::string &expected) {
        const Token &token = take(expected);
        if (token.kind != Token::Symbol || token.text[0] != symbol)
            Fail(token.line, "esperava " + expected + ", e não " + Quoted(token.text));
        return token;
    }
    int lastLine() const { return m_tokens.empty() ? 1 : m_tokens.back().line; }

private:
    std::vector<Token> m_tokens;
    std::size_t m_at = 0;
};

// char const grafico1[84]={0x0,...,0x0}; six times, in the banks' order.
std::vector<std::uint8_t> ReadDeclaredC(TokenStream &tokens) {
    std::vector<std::uint8_t> bytes;
    int tables = 0;
    while (!tokens.atEnd()) {
        const Token &first = *tokens.peek();
        if (first.kind != Token::Word)
            Fail(first.line, "esperava a declaração de uma tabela, como char const grafico" +
                                 std::to_string(tables + 1) + "[84]={, e não " +
                                 Quoted(first.text));
        if (tables == kBankCount)
            Fail(first.line, "o código tem mais de " + std::to_string(kBankCount) +
                                 " tabelas; são uma por banco");
        std::string name;
        int nameLine = first.line;
        while (tokens.peek() && tokens.peek()->kind == Token::Word) {
            nameLine = tokens.peek()->line;
            name = std::string(tokens.take("").text);
        }
        CheckTableOrder(name, "grafico", tables + 1, nameLine);
        const std::string table = TableName(name, tables + 1);
        try {
            if (tokens.peekSymbol('[')) {
                tokens.take("");
                if (!tokens.peekSymbol(']')) {
                    const Token &size = tokens.take("o tamanho da tabela");
                    if (size.text != std::to_string(kBankColumns))
                        Fail(size.line, "a " + table + " declara " + Quoted(size.text) +
                                            " valores; " + kBankRule);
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
        int count = 0;
        while (!tokens.peekSymbol('}')) {
            const Token &value = tokens.take("os valores da " + table);
            if (value.kind != Token::Number)
                Fail(value.line, "esperava um valor da " + table + ", e não " + Quoted(value.text));
            const std::uint8_t byte = ParseValue(value, Language::C);
            if (count == kBankColumns)
                Fail(value.line, "a " + table + " tem mais de " + Values(kBankColumns));
            bytes.push_back(byte);
            ++count;
            if (tokens.peekSymbol('}'))
                break;
            tokens.takeSymbol(',', "uma vírgula ou \"}\" depois de " + Quoted(value.text));
        }
        const Token &close = tokens.takeSymbol('}', "\"}\"");
        if (count < kBankColumns)
            Fail(close.line, "a " + table + " tem só " + Values(static_cast<std::size_t>(count)) +
                                 "; " + kBankRule);
        if (tokens.peekSymbol(';'))
            tokens.take("");
        ++tables;
    }
    if (tables < kBankCount)
        Fail(tokens.lastLine(), "o código tem só " + std::to_string(tables) + " tabelas; são " +
                                    std::to_string(kBankCount) + ", uma por banco");
    return bytes;
}

// 0x0,0x0,...,0x0, per bank: values and commas only, the comma after a bank's last value
// optional.
std::vector<std::uint8_t> ReadBareC(TokenStream &tokens, const std::vector<bool> &emptyLines) {
    SequentialBanks banks(emptyLines);
    bool afterValue = false;
    while (!tokens.atEnd()) {
        const Token &token = tokens.take("");
        if (token.kind == Token::Number) {
            if (afterValue && !banks.atBankEnd())
                Fail(token.line, "falta uma vírgula antes de " + Quoted(token.text));
            banks.add(ParseValue(token, Language::C), token.line);
            afterValue = true;
        } else if (token.kind == Token::Symbol && token.text[0] == ',') {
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

bool IsWord(const Token &token, std::string_view word) {
    if (token.kind != Token::Word || token.text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(token.text[i])) != word[i])
            return false;
    return true;
}

bool IsMnemonic(const Token &token) {
    return IsWord(token, "RETLW") || IsWord(token, "MOVF") || IsWord(token, "ADDWF");
}

// Digits alone; in assembler only zeros get this far.
bool IsBare(const Token &token) {
    return token.text.find_first_not_of("0123456789") == std::string_view::npos;
}

// One line of assembler as the tables use it.
struct AsmLine {
    enum Kind { Empty, Label, TableInstruction, Value } kind = Empty;
    int line = 0;
    std::string label;
    std::uint8_t value = 0;
    bool bare = false; // written without a base, as the RETLW 00 that closes a table is
};

AsmLine ReadAsmLine(const Line &tokens, int line) {
    AsmLine result;
    result.line = line;
    if (tokens.empty())
        return result;
    std::size_t at = 0;
    const Token &first = tokens[0];
    if (first.kind == Token::Word && !IsMnemonic(first)) {
        const bool colon = tokens.size() > 1 && tokens[1].text == ":";
        at = colon ? 2 : 1;
        if (at == tokens.size()) {
            result.kind = AsmLine::Label;
            result.label = std::string(first.text);
            return result;
        }
        // A label followed by an instruction on its line is not a layout we write.
        if (IsMnemonic(tokens[at]))
            Fail(line, "o rótulo " + Quoted(first.text) + " deve ficar sozinho na linha");
        at = 0;
    }
    const Token &start = tokens[at];
    if (IsWord(start, "RETLW")) {
        if (tokens.size() != at + 2 || tokens[at + 1].kind != Token::Number)
            Fail(line, "RETLW deve ter um só valor, como RETLW 0x3F ou RETLW .63");
        result.kind = AsmLine::Value;
        result.value = ParseValue(tokens[at + 1], Language::Assembler);
        result.bare = IsBare(tokens[at + 1]);
        return result;
    }
    if (IsWord(start, "MOVF") || IsWord(start, "ADDWF")) {
        result.kind = AsmLine::TableInstruction;
        return result;
    }
    if (start.kind == Token::Number && tokens.size() == 1) {
        result.kind = AsmLine::Value;
        result.value = ParseValue(start, Language::Assembler);
        result.bare = IsBare(start);
        return result;
    }
    if (start.kind == Token::Word)
        Fail(line, "a instrução " + Quoted(start.text) +
                       " não faz parte das tabelas: elas têm só MOVF, ADDWF e RETLW");
    Fail(line, "esta linha não é de uma tabela: esperava um valor por linha");
}

// desenho_1, MOVF coluna,W, ADDWF PCL,F, 84 RETLW and a closing RETLW 00, six times.
std::vector<std::uint8_t> ReadLabelledAssembler(const std::vector<Line> &lines) {
    std::vector<std::uint8_t> bytes;
    int tables = 0;
    int count = 0;
    bool closed = false;
    int lastLine = 0;
    std::string name;
    const auto finishTable = [&](const char *before) {
        if (tables > 0 && count < kBankColumns)
            Fail(lastLine, "a " + TableName(name, tables) + " tem só " +
                               Values(static_cast<std::size_t>(count)) + before + "; " + kBankRule);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AsmLine line = ReadAsmLine(lines[i], static_cast<int>(i + 1));
        switch (line.kind) {
        case AsmLine::Empty:
            continue;
        case AsmLine::Label:
            finishTable("");
            if (tables == kBankCount)
                Fail(line.line, "o código tem mais de " + std::to_string(kBankCount) +
                                    " tabelas; são uma por banco");
            ++tables;
            CheckTableOrder(line.label, "desenho_", tables, line.line);
            count = 0;
            closed = false;
            name = line.label;
            break;
        case AsmLine::TableInstruction:
            if (tables == 0)
                Fail(line.line, "falta o rótulo da tabela, como desenho_1, antes desta linha");
            if (count > 0)
                Fail(line.line, "esta instrução fica no começo da " + TableName(name, tables) +
                                    ", antes dos valores");
            break;
        case AsmLine::Value:
            if (tables == 0)
                Fail(line.line, "falta o rótulo da tabela, como desenho_1, antes deste valor");
            // Each table ends with a RETLW 00 past its last column, written without a base where
            // the columns have one: a lost column cannot make it pass for the last column.
            if (line.bare && !closed) {
                finishTable(" antes do RETLW 00 que a fecha");
                closed = true;
                break;
            }
            if (count == kBankColumns || closed)
                Fail(line.line,
                     "a " + TableName(name, tables) + " tem mais de " + Values(kBankColumns));
            bytes.push_back(line.value);
            ++count;
            break;
        }
        lastLine = line.line;
    }
    finishTable("");
    if (tables < kBankCount)
        Fail(lastLine, "o código tem só " + std::to_string(tables) + " tabelas; são " +
                           std::to_string(kBankCount) + ", uma por banco");
    return bytes;
}

// One value per line, 84 lines to a bank.
std::vector<std::uint8_t> ReadBareAssembler(const std::vector<Line> &lines,
                                            const std::vector<bool> &emptyLines) {
    SequentialBanks banks(emptyLines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AsmLine line = ReadAsmLine(lines[i], static_cast<int>(i + 1));
        if (line.kind == AsmLine::Empty)
            continue;
        if (line.kind != AsmLine::Value)
            Fail(line.line, "o código começou sem rótulos de tabela; esta linha não é um valor");
        banks.add(line.value, line.line);
    }
    return banks.finish();
}

// Line n + 1 is empty: no code and no comment.
std::vector<bool> EmptyLines(const std::vector<Line> &lines, const StrippedText &stripped) {
    std::vector<bool> empty(lines.size() + 1, false);
    for (std::size_t i = 0; i < lines.size(); ++i)
        empty[i + 1] = lines[i].empty() && !stripped.commented[i];
    return empty;
}

std::vector<std::uint8_t> ReadAssembler(std::string_view text) {
    const StrippedText stripped = StripComments(text, true);
    const std::vector<Line> lines = Tokenize(stripped, false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        if (ReadAsmLine(lines[i], static_cast<int>(i + 1)).kind == AsmLine::Value)
            return ReadBareAssembler(lines, EmptyLines(lines, stripped));
        return ReadLabelledAssembler(lines);
    }
    Fail(1, kNoCode);
}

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
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
        } else if (c == ';') {
            return hasCode() ? code : ";";
        } else {
            code += c;
        }
    }
    return code;
}

// The first line that holds code tells the languages apart: assembler has one thing per line
// (a label, an instruction or a value) and its comments start with ';'; C has declarations or
// values between commas.
bool LooksLikeAssembler(std::string_view text) {
    int number = 1;
    const std::string code = FirstCode(text, number);
    if (code == ";")
        return true;
    // The tokens point into the text, which must outlive them.
    const StrippedText line{code, {false}};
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

std::vector<std::uint8_t> Read(std::string_view text) {
    // No text file holds a zero byte; a picture or a program does, on its first line already.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        const auto line = std::count(text.begin(), text.begin() + zero, '\n') + 1;
        Fail(static_cast<int>(line), "o arquivo não é texto: --decode lê o código C ou Assembler "
                                     "que o Velabrin gera");
    }
    if (LooksLikeAssembler(text))
        return ReadAssembler(text);
    const StrippedText stripped = StripComments(text, false);
    const std::vector<Line> lines = Tokenize(stripped, true);
    TokenStream tokens(lines);
    if (tokens.atEnd())
        Fail(1, kNoCode);
    if (tokens.peek()->kind == Token::Number)
        return ReadBareC(tokens, EmptyLines(lines, stripped));
    return ReadDeclaredC(tokens);
}

} // namespace

CodeReading ReadCode(std::string_view text) {
    // Editors on Windows often start a UTF-8 file with a byte order mark.
    if (StartsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    CodeReading reading;
    try {
        reading.bytes = Read(text);
    } catch (const CodeError &error) {
        reading.bytes.clear();
        reading.line = error.line;
        reading.reason = error.reason;
    }
    return reading;
}

} // namespace velabrin
