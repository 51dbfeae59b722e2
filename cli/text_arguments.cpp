/*
 * Turns the values given to the font and text options into one checked FontArguments.
 * WithFontWords works on the argument line as typed, while ChooseFont takes values already sorted
 * by option. ChooseFont stops at the first misuse and leaves its reason in `problem`; characters
 * that make no font do not stop it, and their reason travels in the result instead.
 */
#include "text_arguments.h"

#include "builtin_fonts.h"
#include "character_set.h"
#include "font_file.h"
#include "utf8.h"

#include <algorithm>

namespace velabrin {
namespace {

// The shell passes "\n" through quotes as two characters; a firmware writer types it so.
std::u32string WithLineBreaks(const std::u32string &text) {
    // The second character of a pair is consumed with the first, so a doubled backslash followed
    // by n gives a backslash and an n, not a line break. A backslash at the end, or before any
    // other character, stays as it is.
    std::u32string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\\' && i + 1 < text.size() &&
            (text[i + 1] == U'n' || text[i + 1] == U'\\'))
            lines.push_back(text[++i] == U'n' ? U'\n' : U'\\');
        else
            lines.push_back(text[i]);
    }
    return lines;
}

// The result rests on `problem` being empty on entry, which is why ChooseFont clears it before the
// first call.
bool Once(const std::vector<std::string> &values, const char *option, std::string &problem) {
    if (values.size() > 1)
        problem = std::string(option) + " só pode aparecer uma vez";
    return problem.empty();
}

} // namespace

std::optional<int> DecimalUpTo(const std::string &text, int limit) {
    // The length is checked before stoi sees the text: with a limit of 9999, "0012" gives 12,
    // while "00012" is refused for its fifth digit and a very long number cannot make stoi throw.
    if (text.empty() || text.size() > std::to_string(limit).size() ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    return value <= limit ? std::optional<int>(value) : std::nullopt;
}

std::vector<std::string> WithFontWords(std::vector<std::string> arguments) {
    // Only words before "--" are searched; what follows it is no option, even if it reads --font.
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    const std::size_t end = static_cast<std::size_t>(optionsEnd - arguments.begin());
    for (std::size_t i = 0; i < end; ++i) {
        // A lone "-" or an empty word counts as a value; a longer word starting with "-" is taken
        // as the next option. So "--font --text Oi" gets the small font's word between its first
        // two words.
        const bool valueFollows =
            i + 1 < end && !(arguments[i + 1].size() > 1 && arguments[i + 1][0] == '-');
        if (arguments[i] == "--font" && !valueFollows) {
            // The insertion makes `optionsEnd` invalid and `end` one short, so the search ends
            // here. A second --font would be refused by ChooseFont anyway.
            arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             kSmallFontWord);
            return arguments;
        }
    }
    return arguments;
}

// No range is checked here: "0" counts as a font size and is refused later by ChooseFont, while
// "128x64" does not count as one.
bool IsFontSize(const std::string &value) {
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<FontArguments> ChooseFont(const FontWords &words, std::string &problem) {
    problem.clear();
    if (!Once(words.fonts, "--font", problem) || !Once(words.sizes, "--size PIXELS", problem) ||
        !Once(words.characters, "--chars", problem) || !Once(words.ranges, "--range", problem) ||
        !Once(words.texts, "--text", problem) || !Once(words.positions, "--at", problem) ||
        !Once(words.alignments, "--align", problem))
        return std::nullopt;
    FontArguments font;
    if (!words.fonts.empty()) {
        if (words.fonts[0].empty()) {
            problem = "o nome do arquivo depois de --font está vazio";
            return std::nullopt;
        }
        font.font = words.fonts[0];
    }
    if (!words.sizes.empty()) {
        const std::optional<int> size = DecimalUpTo(words.sizes[0], kLargestFontSize);
        // Zero is refused because a size of 0 in FontArguments stands for the font's own size.
        if (!size || *size == 0) {
            problem = "--size pede os pixels da fonte, de 1 a " + std::to_string(kLargestFontSize) +
                      ", e não \"" + words.sizes[0] + "\"";
            return std::nullopt;
        }
        font.size = *size;
    }
    if (!words.characters.empty()) {
        std::string refused;
        font.characters = CharactersOfText(words.characters[0], refused);
        if (!font.characters)
            font.charactersProblem = "--chars: " + refused;
    }
    if (!words.ranges.empty()) {
        std::string refused;
        bool malformed = false;
        // A range that cannot be parsed is misuse and ends the call; one that parses but gives no
        // usable set only fills charactersProblem.
        font.characters = CharactersInRange(words.ranges[0], refused, &malformed);
        if (malformed) {
            problem = "--range: " + refused;
            return std::nullopt;
        }
        if (!font.characters)
            font.charactersProblem = "--range: " + refused;
    }
    if (!words.texts.empty()) {
        const std::optional<std::u32string> text = DecodeUtf8(words.texts[0]);
        if (!text) {
            problem = "--text: o texto não é UTF-8";
            return std::nullopt;
        }
        font.text = WithLineBreaks(*text);
    }
    if (!words.positions.empty()) {
        const std::string &at = words.positions[0];
        const std::size_t comma = at.find(',');
        // Only the first comma splits the value: "10,5" gives x 10 and y 5, but "1,2,3" leaves
        // "2,3" for y, which fails as a number. Signs and spaces fail the same way.
        const std::optional<int> x =
            comma == std::string::npos ? std::nullopt : DecimalUpTo(at.substr(0, comma), 9999);
        const std::optional<int> y =
            comma == std::string::npos ? std::nullopt : DecimalUpTo(at.substr(comma + 1), 9999);
        if (!x || !y) {
            problem = "--at pede a posição X,Y do texto em pixels (0,0 é o canto de cima à "
                      "esquerda), e não \"" +
                      at + "\"";
            return std::nullopt;
        }
        font.placement.x = *x;
        font.placement.y = *y;
    }
    if (!words.alignments.empty()) {
        const std::string &word = words.alignments[0];
        if (word == "left")
            font.placement.alignment = TextAlignment::Left;
        else if (word == "center")
            font.placement.alignment = TextAlignment::Center;
        else if (word == "right")
            font.placement.alignment = TextAlignment::Right;
        else {
            problem = "--align: \"" + word + "\" não é um alinhamento; use left, center ou right";
            return std::nullopt;
        }
    }
    font.placement.wrap = words.wrap;
    return font;
}

} // namespace velabrin
