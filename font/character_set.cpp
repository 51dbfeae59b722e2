/*
 * Builds the set of characters a font is made for, from a built-in default, a text or a numeric
 * range, and names characters for messages. The text and the range are each turned into codes and
 * end in the same check, which sorts them, drops repeats and refuses what a font cannot hold. A
 * refusal is an empty result with its reason in `problem`.
 */
#include "character_set.h"

#include "hex_digit.h"
#include "utf8.h"
#include "word_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace velabrin {
namespace {

// Past the first few, a list of characters says how many more: a message stays a line.
constexpr std::size_t kListedCharacters = 8;

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

std::optional<std::u32string> Checked(std::u32string codes, std::string &problem) {
    // unique drops only equal neighbours, so the sort must come first. The size is tested after
    // both, so repeats do not count toward the limit.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (codes.empty()) {
        problem = "o conjunto de caracteres está vazio";
        return std::nullopt;
    }
    const auto control = std::find_if(codes.begin(), codes.end(), IsControl);
    if (control != codes.end()) {
        problem = "o conjunto de caracteres tem um caractere de controle, " +
                  CharacterName(*control) + ", que não se desenha";
        return std::nullopt;
    }
    if (codes.size() > kLargestCharacterSet) {
        problem = "o conjunto tem " + std::to_string(codes.size()) +
                  " caracteres; uma fonte tem no máximo " + std::to_string(kLargestCharacterSet);
        return std::nullopt;
    }
    return codes;
}

// A character's number as --range writes it; nothing past U+10FFFF or for anything else.
std::optional<char32_t> CodeNumber(std::string_view text) {
    int base = 10;
    // A bare "0x" is not longer than its prefix, so it stays decimal and is refused at the x.
    if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X" ||
                            text.substr(0, 2) == "U+" || text.substr(0, 2) == "u+")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Eight digits reach 0xFFFFFFFF at most, so the value cannot wrap around before its range is
    // tested.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        // In decimal this also refuses A to F, which HexDigitValue takes as 10 to 15.
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

} // namespace

std::u32string DefaultCharacters() {
    std::u32string codes;
    for (char32_t code = 0x20; code < 0x7F; ++code)
        codes.push_back(code);
    const std::u32string portuguese = U"áàâãéêíóôõúüçÁÀÂÃÉÊÍÓÔÕÚÜÇºª°";
    codes += portuguese;
    // The accented letters above are not in order of code, and the result must be ascending.
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::optional<std::u32string> CharactersOfText(std::string_view text, std::string &problem) {
    std::optional<std::u32string> codes = DecodeUtf8(text);
    if (!codes) {
        problem = "os caracteres pedidos não são um texto UTF-8";
        return std::nullopt;
    }
    return Checked(std::move(*codes), problem);
}

std::optional<std::u32string> CharactersInRange(std::string_view range, std::string &problem,
                                                bool *malformed) {
    // The dash between the ends; neither end is negative, so the first one past the start.
    const std::size_t dash = range.find('-', 1);
    const std::optional<char32_t> first =
        dash == std::string_view::npos ? std::nullopt : CodeNumber(range.substr(0, dash));
    const std::optional<char32_t> last =
        dash == std::string_view::npos ? std::nullopt : CodeNumber(range.substr(dash + 1));
    if (!first || !last || *first > *last) {
        // Set only for a text that is no range and not cleared otherwise, so the caller must start
        // it as false.
        if (malformed != nullptr)
            *malformed = true;
        problem = "a faixa de caracteres deve ser PRIMEIRO-ÚLTIMO, com PRIMEIRO até ÚLTIMO, em "
                  "decimal, 0x ou U+ (32-126, 0x20-0x7E, U+00C0-U+00FF)";
        return std::nullopt;
    }
    // The ends are known to be in order, so the unsigned difference cannot wrap. Testing it before
    // the loop means a range like 0-0x10FFFF builds no list.
    if (*last - *first >= kLargestCharacterSet) {
        problem = "a faixa tem " + std::to_string(*last - *first + 1) +
                  " caracteres; uma fonte tem no máximo " + std::to_string(kLargestCharacterSet);
        return std::nullopt;
    }
    std::u32string codes;
    for (char32_t code = *first; code <= *last; ++code)
        if (code < 0xD800 || code > 0xDFFF)
            codes.push_back(code);
    return Checked(std::move(codes), problem);
}

std::string CharacterName(char32_t code) {
    char number[16];
    // At least four digits, so 0x41 gives "U+0041"; the buffer has room for eight and the ending
    // zero.
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    // What could move, hide or end the rest of the line is named by its number alone.
    const bool shown = !IsControl(code) && !ChangesTextDirection(code) && code != 0xAD &&
                       !(code >= 0x200B && code <= 0x200F) && code != 0xFEFF &&
                       !(code >= 0x2028 && code <= 0x202E) && code != '\'';
    return shown ? "'" + Utf8Of(code) + "' (" + number + ")" : number;
}

std::string CharacterList(std::u32string_view codes) {
    std::vector<std::string> names;
    // Ten codes give eight names and then "mais 2".
    for (std::size_t i = 0; i < codes.size() && i < kListedCharacters; ++i)
        names.push_back(CharacterName(codes[i]));
    if (codes.size() > kListedCharacters)
        names.push_back("mais " + std::to_string(codes.size() - kListedCharacters));
    return TogetherList(names);
}

} // namespace velabrin
