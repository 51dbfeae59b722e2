/*
 * Turns the raw values of the display options into a display with its mounting, or into a
 * Portuguese reason why not. ChooseDisplay refuses repeated options first, then reads name, size,
 * rotation and flips in that order and returns at the first bad value, so one run reports one
 * problem. The small parsers above it give nothing for a word they do not take, and their caller
 * words the message; RunOf writes its own. DitheringNamed works the same way for --dither, on its
 * own.
 */
#include "display_arguments.h"

#include "display_catalog.h"
#include "word_list.h"

#include <string_view>

namespace velabrin {
namespace {

// Built from kDisplays, so a display added to that table shows up in the error message without a
// change here.
std::string DisplayWordList() {
    std::vector<std::string_view> words;
    for (const DisplayDescription &display : kDisplays)
        words.emplace_back(display.word);
    return AlternativesList(words);
}

// A side of --size: digits only. DisplayOfSize gives the reason for a side past the largest, so
// one too long for an int is read as just past it.
std::optional<int> Side(std::string_view text) {
    // An empty side, as in "x64", or a sign must stop here: std::stoi throws on the first and
    // accepts the second.
    if (text.empty() || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    // Nine digits reach 999999999 at most, which fits a 32-bit int, so std::stoi below cannot
    // throw for range.
    if (text.size() > 9)
        return kLargestDisplaySide + 1;
    return std::stoi(std::string(text));
}

struct Size {
    int width;
    int height;
};

// WxH, as xrandr and ImageMagick write sizes.
std::optional<Size> ParseSize(const std::string &text) {
    // Splits at the first x only. In "128x64x2" the height's text is "64x2", which Side refuses
    // because of the second x.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    const auto width = Side(std::string_view(text).substr(0, x));
    const auto height = Side(std::string_view(text).substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return Size{*width, *height};
}

// Bytes down a page's column take bit 0 on top unless told otherwise, as every page controller
// here does; bytes along a row take the leftmost pixel in bit 7, as row memories and PBM do.
std::optional<ByteRun> RunOf(const DisplayWords &words, std::string &problem) {
    bool horizontal = false;
    if (!words.bytes.empty()) {
        if (words.bytes[0] != "vertical" && words.bytes[0] != "horizontal") {
            problem = "--bytes: \"" + words.bytes[0] +
                      "\" não é uma ordem de bytes; use vertical ou horizontal";
            return std::nullopt;
        }
        horizontal = words.bytes[0] == "horizontal";
    }
    // The default bit order follows the byte direction, so this must come after --bytes is read.
    // With neither option the result is PageColumnsTopBit0; "horizontal" alone gives
    // RowsLeftmostBit7, and adding "lsb" gives RowsLeftmostBit0.
    bool msb = horizontal;
    if (!words.bitOrders.empty()) {
        if (words.bitOrders[0] != "lsb" && words.bitOrders[0] != "msb") {
            problem = "--bit-order: \"" + words.bitOrders[0] +
                      "\" não é uma ordem de bits; use lsb (bit 0 primeiro) ou msb (bit 7 "
                      "primeiro)";
            return std::nullopt;
        }
        msb = words.bitOrders[0] == "msb";
    }
    if (horizontal)
        return msb ? ByteRun::RowsLeftmostBit7 : ByteRun::RowsLeftmostBit0;
    return msb ? ByteRun::PageColumnsTopBit7 : ByteRun::PageColumnsTopBit0;
}

std::optional<int> Rotation(const std::string &text) {
    // The text must match exactly: "090" and "360" are refused, although they name usable angles.
    for (const int degrees : {0, 90, 180, 270})
        if (text == std::to_string(degrees))
            return degrees;
    return std::nullopt;
}

} // namespace

// After a failure the choice may be half filled, even with `chosen` true, so callers must look at
// `problem` before anything else.
DisplayChoice ChooseDisplay(const DisplayWords &words) {
    DisplayChoice choice;
    const struct {
        const std::vector<std::string> &values;
        const char *option;
    } single[] = {{words.names, "--display"},
                  {words.sizes, "--size"},
                  {words.bytes, "--bytes"},
                  {words.bitOrders, "--bit-order"},
                  {words.rotations, "--rotate"}};
    // Past this loop each of these lists holds at most one value, which is why the code below
    // reads only element 0.
    for (const auto &option : single)
        if (option.values.size() > 1) {
            choice.problem = std::string(option.option) + " só pode aparecer uma vez";
            return choice;
        }

    if (!words.names.empty()) {
        const auto named = DisplayNamed(words.names[0]);
        if (!named) {
            choice.problem = "--display: \"" + words.names[0] + "\" não é um display; use " +
                             DisplayWordList() + " (--display list descreve cada um)";
            return choice;
        }
        choice.display = *named;
        choice.chosen = true;
    }
    if (!words.sizes.empty()) {
        const auto size = ParseSize(words.sizes[0]);
        if (!size) {
            choice.problem = "--size: \"" + words.sizes[0] +
                             "\" não é um tamanho; use LARGURAxALTURA em pixels, como 128x64";
            return choice;
        }
        // RunOf puts its reason straight into choice.problem, so the failure return has nothing to
        // add.
        const auto run = RunOf(words, choice.problem);
        if (!run)
            return choice;
        SizedDisplay sized = DisplayOfSize(size->width, size->height, *run);
        if (!sized.display) {
            choice.problem = "--size " + words.sizes[0] + ": " + sized.problem;
            return choice;
        }
        // A size is read after a name and replaces the display that name picked.
        choice.display = *sized.display;
        choice.chosen = true;
    }

    // Rotation and flips leave `chosen` alone: a turned default display still counts as not
    // chosen.
    if (!words.rotations.empty()) {
        const auto rotation = Rotation(words.rotations[0]);
        if (!rotation) {
            choice.problem = "--rotate: \"" + words.rotations[0] +
                             "\" não é um giro; use 0, 90, 180 ou 270 (graus no sentido horário)";
            return choice;
        }
        choice.mounting.rotation = *rotation;
    }
    // Both sides may be mirrored, each once.
    for (const std::string &side : words.flips) {
        if (side != "horizontal" && side != "vertical") {
            choice.problem =
                "--flip: \"" + side + "\" não é um espelhamento; use horizontal ou vertical";
            return choice;
        }
        // The mounting's own flag doubles as the mark that this side was seen, so both flags must
        // start false. For horizontal, vertical, horizontal, the third finds its flag set and is
        // refused.
        bool &flip =
            side == "horizontal" ? choice.mounting.flipHorizontal : choice.mounting.flipVertical;
        if (flip) {
            choice.problem = "--flip " + side + " só pode aparecer uma vez";
            return choice;
        }
        flip = true;
    }
    return choice;
}

std::optional<Dithering> DitheringNamed(const std::string &word, std::string &problem) {
    const struct {
        const char *word;
        Dithering dithering;
    } kDitherings[] = {{"floyd", Dithering::FloydSteinberg},
                       {"bayer", Dithering::Bayer},
                       {"atkinson", Dithering::Atkinson}};
    // Filled while searching, so the list is complete exactly when no word matched and the message
    // needs it. On a match `problem` is left untouched.
    std::vector<std::string_view> words;
    for (const auto &known : kDitherings) {
        if (word == known.word)
            return known.dithering;
        words.emplace_back(known.word);
    }
    problem =
        "--dither: \"" + word + "\" não é uma forma de pontilhar; use " + AlternativesList(words);
    return std::nullopt;
}

} // namespace velabrin
