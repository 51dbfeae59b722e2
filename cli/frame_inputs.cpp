/*
 * Reads the list of delays and the numbered file names that describe a series of frames.
 * FramePatternOf parses a name once into the text before the number, its padding and the text
 * after; FramePattern::name then builds the file name for any frame number.
 */
#include "frame_inputs.h"

#include "text_arguments.h"

#include <cstddef>

namespace velabrin {

std::optional<std::vector<int>> DelaysNamed(const std::string &text) {
    std::vector<int> delays;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the count is npos, which takes the rest of the text. "100,50"
        // yields "100", then "50" from position 4; one refused piece discards the whole list.
        const std::optional<int> delay = DecimalUpTo(
            text.substr(start, comma == std::string::npos ? comma : comma - start), kLongestDelay);
        if (!delay)
            return std::nullopt;
        delays.push_back(*delay);
        if (comma == std::string::npos)
            return delays;
        start = comma + 1;
    }
}

std::string FramePattern::name(unsigned number) const {
    if (!numbered)
        return before;
    std::string digits = std::to_string(number);
    // Width pads but never cuts: with width 3 and zeros, 7 becomes "007" and 1234 stays "1234".
    if (digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), zeros ? '0' : ' ');
    return before + digits + after;
}

std::optional<FramePattern> FramePatternOf(const std::string &name, std::string &problem) {
    problem.clear();
    if (name.find('%') == std::string::npos)
        return std::nullopt;
    const char *const kHowTo = "use %d, %3d ou %03d para o número do quadro, e %% para um %";
    FramePattern pattern;
    bool converted = false;
    // Literal text goes to `before` until the conversion is found, then to `after`.
    std::string *part = &pattern.before;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            part->push_back(name[i]);
            continue;
        }
        // Tested before any conversion, so "%%d" is a plain % followed by the letter d.
        if (i + 1 < name.size() && name[i + 1] == '%') {
            part->push_back('%');
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const bool zeros = j < name.size() && name[j] == '0';
        std::size_t digitsEnd = j;
        while (digitsEnd < name.size() && name[digitsEnd] >= '0' && name[digitsEnd] <= '9')
            ++digitsEnd;
        // One digit of width is as many as anyone numbers files with.
        if (digitsEnd >= name.size() || name[digitsEnd] != 'd' ||
            digitsEnd - j > (zeros ? 2u : 1u) || converted) {
            problem = converted
                          ? "\"" + name + "\" tem mais de um número de quadro; " + kHowTo
                          : "\"" + name + "\" tem um % que não é um número de quadro; " + kHowTo;
            return std::nullopt;
        }
        pattern.zeros = zeros;
        // The last digit is the width: 3 for "%03d", 0 for "%0d", which pads nothing.
        pattern.width = digitsEnd > j ? name[digitsEnd - 1] - '0' : 0;
        converted = true;
        part = &pattern.after;
        // Leaves i on the d; the loop's own step moves past it.
        i = digitsEnd;
    }
    problem.clear();
    // A name whose only % are %% names one file, with them read as %.
    pattern.numbered = converted;
    return pattern;
}

} // namespace velabrin
