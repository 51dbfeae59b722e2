#pragma once

#include "display_description.h"
#include "display_mounting.h"
#include "picture_preparation.h"

#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// The values the options that pick the display and its mounting were given, each time one
// appeared, in the order of the line.
struct DisplayWords {
    std::vector<std::string> names;     // --display
    std::vector<std::string> sizes;     // --size
    std::vector<std::string> bytes;     // --bytes
    std::vector<std::string> bitOrders; // --bit-order
    std::vector<std::string> rotations; // --rotate
    std::vector<std::string> flips;     // --flip
};

// The display and mounting the words pick; `problem` is set, in Portuguese, when a value is none
// the option takes or an option appears more often than it may. Without --display or --size, the
// default display, and `chosen` false.
struct DisplayChoice {
    DisplayDescription display = kLph7xxxDisplay;
    bool chosen = false;
    Mounting mounting;
    std::string problem;
};
DisplayChoice ChooseDisplay(const DisplayWords &words);

// The word --dither takes for each dithering, or nothing with the reason in `problem`.
std::optional<Dithering> DitheringNamed(const std::string &word, std::string &problem);

} // namespace velabrin
