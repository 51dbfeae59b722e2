// Which display a text's own words say it was written for.
#include "c_arrays_reader.h"
#include "code_error.h"
#include "code_reader.h"
#include "comment_stripping.h"
#include "display_catalog.h"
#include "xbm_sizes.h"

#include <cctype>

namespace velabrin {
namespace {

using namespace code_reading;

// The comment's command, which the forms keep on one line whatever its wrapping.
constexpr std::string_view kReadBack = "velabrin-convert --decode ";

// Longer than any display's word or any side: what goes past it names no display.
constexpr std::size_t kLongestWord = 40;
constexpr std::size_t kLongestSide = 4;

std::size_t Span(std::string_view text, std::size_t limit, bool (*accepted)(char)) {
    std::size_t length = 0;
    while (length < text.size() && length <= limit && accepted(text[length]))
        ++length;
    return length;
}

bool IsWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Where the comment ends the command: the sentence's period, then the line, the comment or
// the text goes on or ends. Anything else glued to it makes other words; and an option after it,
// past a line's end and the comment's marks, is the command wrapped by hand, whose display its
// first line alone does not say.
bool EndsCommand(std::string_view rest) {
    if (StartsWith(rest, "."))
        rest.remove_prefix(1);
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t' && rest[0] != '\r' && rest[0] != '\n' &&
        !StartsWith(rest, "*/"))
        return false;
    const std::size_t next = rest.find_first_not_of(" \t\r\n*/#;");
    return next == std::string_view::npos || !StartsWith(rest.substr(next), "--");
}

// A side of --size's WxH, or 0 when `text` does not start with one.
int Side(std::string_view text, std::size_t &length) {
    length = Span(text, kLongestSide, IsDigit);
    if (length == 0 || length > kLongestSide || text[0] == '0')
        return 0;
    return std::stoi(std::string(text.substr(0, length)));
}

// The display the options at the start of `rest` pick, read as far as they go and held to the
// very words DisplayOptions writes for it.
std::optional<DisplayDescription> OptionsDisplay(std::string_view rest) {
    std::optional<DisplayDescription> display;
    std::size_t length = 0;
    if (StartsWith(rest, "--display ")) {
        length = std::string_view("--display ").size();
        const std::size_t word = Span(rest.substr(length), kLongestWord, IsWordCharacter);
        if (word > kLongestWord)
            return std::nullopt;
        display = DisplayNamed(rest.substr(length, word));
        length += word;
    } else if (StartsWith(rest, "--size ")) {
        length = std::string_view("--size ").size();
        std::size_t digits = 0;
        const int width = Side(rest.substr(length), digits);
        length += digits;
        if (width == 0 || !StartsWith(rest.substr(length), "x"))
            return std::nullopt;
        const int height = Side(rest.substr(++length), digits);
        length += digits;
        if (height == 0)
            return std::nullopt;
        const auto option = [&](std::string_view words) {
            const bool given = StartsWith(rest.substr(length), words);
            length += given ? words.size() : 0;
            return given;
        };
        const bool rows = option(" --bytes horizontal");
        const bool lsb = option(" --bit-order lsb");
        const bool msb = !lsb && option(" --bit-order msb");
        const ByteRun run = rows
                                ? (lsb ? ByteRun::RowsLeftmostBit0 : ByteRun::RowsLeftmostBit7)
                                : (msb ? ByteRun::PageColumnsTopBit7 : ByteRun::PageColumnsTopBit0);
        display = DisplayOfSize(width, height, run).display;
    }
    if (!display || rest.substr(0, length) != DisplayOptions(*display) ||
        !EndsCommand(rest.substr(length)))
        return std::nullopt;
    return display;
}

// An X bitmap states its size, and its rows are a display of that size with the leftmost pixel
// in bit 0.
std::optional<DisplayDescription> XbmDisplay(std::string_view text) {
    try {
        const StrippedText stripped = StripComments(text, Language::C);
        const std::string_view picture = FirstXbmPicture(stripped);
        if (picture.empty())
            return std::nullopt;
        const auto size = XbmSizes(stripped.directives).stated(picture);
        if (!size ||
            (size->width == kLph7xxxDisplay.width && size->height == kLph7xxxDisplay.height) ||
            size->width > kLargestDisplaySide || size->height > kLargestDisplaySide)
            return std::nullopt;
        return DisplayOfSize(static_cast<int>(size->width), static_cast<int>(size->height),
                             ByteRun::RowsLeftmostBit0)
            .display;
    } catch (const CodeError &) {
        // A text whose comments do not even close names nothing; the reader says what is wrong.
        return std::nullopt;
    }
}

} // namespace

std::optional<DisplayDescription> DisplayNamedInCode(std::string_view text) {
    std::optional<DisplayDescription> named;
    for (std::size_t at = text.find(kReadBack); at != std::string_view::npos;
         at = text.find(kReadBack, at + kReadBack.size())) {
        const auto display = OptionsDisplay(text.substr(at + kReadBack.size()));
        // Two commands that disagree, or one that is broken, leave the display to be chosen.
        if (!display || (named && DisplayOptions(*named) != DisplayOptions(*display)))
            return std::nullopt;
        named = display;
    }
    return named ? named : XbmDisplay(text);
}

} // namespace velabrin
