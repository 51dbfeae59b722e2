#pragma once

#include "text_drawing.h"

#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// What --font, --size PIXELS, --chars, --range, --text, --at, --align and --wrap ask for.
struct FontArguments {
    // --font's file, or the word of one of the program's fonts; nothing without --font.
    std::optional<std::string> font;
    int size = 0; // --size PIXELS; 0: the font's own
    // --chars or --range; nothing: DefaultCharacters().
    std::optional<std::u32string> characters;
    // Why the characters asked for make no font (too many, a control character...): no misuse
    // of the options, but a set no font takes, refused when the font would be written.
    std::string charactersProblem;
    // --text, its "\n" made line breaks; nothing without --text.
    std::optional<std::u32string> text;
    TextPlacement placement;
};

// The values each option was given, in the order of the line.
struct FontWords {
    std::vector<std::string> fonts, sizes, characters, ranges, texts, positions, alignments;
    bool wrap = false;
};

// An option's number: decimal digits alone, no more of them than `limit` has, at most `limit`.
std::optional<int> DecimalUpTo(const std::string &text, int limit);

// --font may come without a value: where nothing follows it, or another option does, the
// program's small font is meant. Gives the line with that font's word put in.
std::vector<std::string> WithFontWords(std::vector<std::string> arguments);

// Whether --size's value is a font's pixel size (digits alone) rather than a display's LxA.
bool IsFontSize(const std::string &value);

// The choices the words make, or nothing with the reason in `problem`.
std::optional<FontArguments> ChooseFont(const FontWords &words, std::string &problem);

} // namespace velabrin
