/*
 * Turns one numeric token into a byte, or fails on the token's line. A prefix, or in assembler a
 * letter with quotes, first settles the base and is cut off; a single loop then reads the digits
 * in any base, and sign and range are checked last.
 */
#include "number_notations.h"

#include "code_error.h"

#include <cctype>
#include <string>

namespace velabrin::code_reading {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 99 exceeds every base, so the one test digit >= base refuses letters and signs as well as an 8
// in octal.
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

} // namespace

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
        // In C 010 gives 8, while a lone 0 is too short for this branch and stays decimal.
        base = 8;
        digits.remove_prefix(1);
    } else if (language == Language::Assembler && StartsWith(digits, ".")) {
        digits.remove_prefix(1);
    } else if (language == Language::Assembler && digits.size() >= 3 && digits[1] == '\'' &&
               digits.back() == '\'') {
        const char radix = lower(digits[0]);
        base = radix == 'h' ? 16 : radix == 'b' ? 2 : radix == 'o' ? 8 : 10;
        // H'1F' has five characters: from the third on, 5 - 3 = 2 are digits, giving 1F, or 31.
        digits = digits.substr(2, digits.size() - 3);
    } else if (language == Language::Assembler) {
        if (!digits.empty() && digits.find_first_not_of('0') == std::string_view::npos)
            return 0;
        // Only pure digits get the message about the base; 1F goes on in base 10 and fails at its
        // F.
        bool numeric = !digits.empty();
        for (char c : digits)
            numeric = numeric && IsDigit(c);
        if (numeric)
            Fail(token.line, "o número " + Quoted(text) + " não diz sua base: escreva 0x" +
                                 std::string(digits) + " (hexadecimal) ou ." + std::string(digits) +
                                 " (decimal)");
    }

    // A prefix or sign with nothing after it, such as 0x or H'', ends here.
    if (digits.empty())
        Fail(token.line, Quoted(text) + " não é um número");
    // The value stops growing once past 255, at most 255 * 16 + 15 = 4095, so no length overflows
    // it, yet later digits are still checked: 0xFFFG is no number.
    long value = 0;
    for (char c : digits) {
        const int digit = DigitValue(c);
        if (digit >= base)
            Fail(token.line, Quoted(text) + " não é um número");
        // Past a byte the exact value no longer matters, only that it is too large.
        if (value <= 255)
            value = value * base + digit;
    }
    // -0 passes as 0, and -300 is reported as negative, not as too large.
    if (negative && value != 0)
        Fail(token.line,
             "o valor " + Quoted(text) + " é negativo: cada valor é um byte, de 0 a 255");
    if (value > 255)
        Fail(token.line, "o valor " + Quoted(text) + " passa de 255: cada valor é um byte");
    return static_cast<std::uint8_t>(value);
}

bool IsBare(const Token &token) {
    return token.text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace velabrin::code_reading
