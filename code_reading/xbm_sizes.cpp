/*
 * Collects the _width and _height lines from the text's directives and compares them with a
 * display. The constructor does all the parsing and files each size under the picture's name, its
 * value still as text. check() and stated() turn that text into a number only when asked, so a
 * malformed size does no harm until its picture is looked up. check() fails with the line of the
 * offending #define, while stated() answers with nothing.
 */
#include "xbm_sizes.h"

#include "code_error.h"

#include <cctype>
#include <optional>

namespace velabrin::code_reading {
namespace {

constexpr std::string_view kWidth = "_width";
constexpr std::string_view kHeight = "_height";

// The comment stripper leaves a directive's comments in it; a /* */ one that would go on past
// the line is cut at its end, as the stripper reads the next line as code.
std::string WithoutComments(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "//")
            break;
        if (text.substr(i, 2) == "/*") {
            const std::size_t close = text.find("*/", i + 2);
            if (close == std::string_view::npos)
                break;
            result += ' ';
            i = close + 1;
            continue;
        }
        result += text[i];
    }
    return result;
}

// The words are views into `text`, which has to outlive them; the constructor keeps its stripped
// copy in a local for that reason.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        // Blanks at the end of the text leave `end` equal to `at`, and no empty word is added.
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // Strictly longer, so that a bare `_width`, with no picture's name before it, is not taken for
    // a size.
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// A size in decimal or in hexadecimal, as C writes them; nothing for anything else.
std::optional<long> SizeValue(std::string_view text) {
    // 0x54 gives 5 × 16 + 4 = 84, the same as 84 in decimal. A sign, a suffix or a space is no
    // digit, so -84 and 84u give nothing. A lone 0x stays in base 10 and fails on its x.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Past this the exact value no longer matters, only that it is no display's.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    long value = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

} // namespace

XbmSizes::XbmSizes(const std::vector<Directive> &directives) {
    for (const Directive &directive : directives) {
        const std::string text = WithoutComments(directive.text);
        const std::vector<std::string_view> words = Words(text);
        if (words.size() < 2 || words[0] != "define")
            continue;
        const std::string_view name = words[1];
        const bool width = EndsWith(name, kWidth);
        if (!width && !EndsWith(name, kHeight))
            continue;
        // A #define without a value is kept too, with empty text: has() then finds the picture,
        // and check() can point at the line.
        std::string value;
        // The remaining words are joined by single spaces, so an expression such as `80 + 4` is
        // stored whole for the error to quote; SizeValue refuses it.
        for (std::size_t i = 2; i < words.size(); ++i)
            value += std::string(i > 2 ? " " : "") + std::string(words[i]);
        const std::string_view picture =
            name.substr(0, name.size() - (width ? kWidth : kHeight).size());
        // Repeated lines are all kept, not overwritten: check() compares each of them, and
        // stated() has to see the repetition.
        m_sizes[std::string(picture)].push_back({directive.line, width, value});
    }
}

bool XbmSizes::has(std::string_view picture) const {
    return m_sizes.count(std::string(picture)) > 0;
}

void XbmSizes::check(std::string_view picture, int line, const DisplayDescription &display) const {
    const std::string name(picture);
    const auto found = m_sizes.find(name);
    // These record which sides were stated, whatever their values. When both are missing, the
    // error names the width.
    bool width = false, height = false;
    if (found != m_sizes.end())
        for (const Size &size : found->second)
            (size.width ? width : height) = true;
    if (!width || !height)
        Fail(line, "falta o #define " + name + std::string(width ? kHeight : kWidth) +
                       ", que diz a " + (width ? "altura" : "largura") + " do bitmap XBM " + name);
    for (const Size &size : found->second) {
        const char *dimension = size.width ? "largura" : "altura";
        // Two lines that state the same side both pass if both match the display, unlike in
        // stated().
        const long expected = size.width ? display.width : display.height;
        const std::optional<long> value = SizeValue(size.value);
        if (!value)
            Fail(size.line, "o #define " + name + std::string(size.width ? kWidth : kHeight) +
                                " deve dizer a " + dimension + " em pixels, e não " +
                                Quoted(size.value));
        if (*value != expected)
            Fail(size.line, "o bitmap XBM " + name + " tem " + size.value + " pixels de " +
                                dimension + "; o " + DisplayNoun(display) + " tem " +
                                std::to_string(expected));
    }
}

std::optional<XbmSizes::Stated> XbmSizes::stated(std::string_view picture) const {
    const auto found = m_sizes.find(std::string(picture));
    if (found == m_sizes.end())
        return std::nullopt;
    std::optional<long> width, height;
    for (const Size &size : found->second) {
        // A reference to the side's slot, so a slot already filled shows a second line for that
        // side. That gives nothing, even if the two agree.
        std::optional<long> &side = size.width ? width : height;
        if (side)
            return std::nullopt;
        side = SizeValue(size.value);
        if (!side)
            return std::nullopt;
    }
    if (!width || !height)
        return std::nullopt;
    return Stated{*width, *height};
}

} // namespace velabrin::code_reading
