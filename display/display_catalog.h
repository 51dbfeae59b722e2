#pragma once

#include "display_description.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velabrin {

// The displays people buy, by the names --display, the window and the page pick them with. The
// first is the program's own LCD, the default.
extern const std::array<DisplayDescription, 15> kDisplays;

std::optional<DisplayDescription> DisplayNamed(std::string_view word);

// A display given by its size and byte order alone, as --size takes it; nothing, with the reason
// in Portuguese, when a side is outside 1 to kLargestDisplaySide or the area over
// kLargestDisplayArea.
struct SizedDisplay {
    std::optional<DisplayDescription> display;
    std::string problem;
};
SizedDisplay DisplayOfSize(int width, int height, ByteRun run);

// How a display's bytes run, in a few Portuguese words ("páginas de 8 linhas, bit 0 em cima").
std::string RunPhrase(ByteRun run);
// The display as a comment or a list names it: its name, or "display de W × H" for one given by
// its size.
std::string DisplayTitle(const DisplayDescription &display);
// What the command line takes to pick the display: "--display NAME", or "--size WxH" with the
// byte order's options.
std::string DisplayOptions(const DisplayDescription &display);

// The --display list: a line per display with its name, size, layout and description.
std::string DisplayListText();

} // namespace velabrin
