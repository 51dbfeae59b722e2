#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// The longest delay a GIF can hold: 65535 hundredths of a second.
constexpr int kLongestDelay = 655350;
// How long a still picture stays when --delay says nothing: a GIF's most common delay.
constexpr int kStillFrameDelay = 100;

// --delay's value: one number of milliseconds, or several separated by commas, each from 0 to
// kLongestDelay; nothing when it is neither.
std::optional<std::vector<int>> DelaysNamed(const std::string &text);

// Numbered files named by one printf-like conversion: quadro%d.png, quadro%3d.png (spaces
// before the number), quadro%03d.png (zeros); %% is a % of the name itself.
struct FramePattern {
    std::string before;
    std::string after;
    int width = 0;
    bool zeros = false;
    // False for a name whose only % are %%: one file, not a series.
    bool numbered = true;

    std::string name(unsigned number) const;
};

// Nothing and no problem for a name without a %; nothing and the reason for a % that starts no
// conversion, or for more than one conversion.
std::optional<FramePattern> FramePatternOf(const std::string &name, std::string &problem);

} // namespace velabrin
