#pragma once

#include "load_result.h"
#include "picture.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velabrin {

// One frame of an animation as a viewer shows it, keeping only the corner the conversion reads.
struct AnimationFrame {
    Picture picture;
    int delayMs = 0;
};

// What the window keeps of an animation's frames: every frame of the LCD's corner at the core's
// most frames, a few hundred of a large display's.
constexpr std::int64_t kMostAnimationWindowBytes = std::int64_t{64} * 1024 * 1024;

// Every frame of the animated GIF at `path`, composed, each keeping `corner`. `frames` is left
// empty for a picture the window shows as a still one: any other kind, or a GIF of a single
// frame. A refusal names why a GIF's frames cannot be stepped through: past the core's limits, or
// damaged after its first frame. A file that cannot be opened gives no refusal here: the still
// picture's loader tells why.
[[nodiscard]] std::optional<LoadFailure> ReadAnimationFrames(const std::filesystem::path &path,
                                                             CornerSize corner,
                                                             std::vector<AnimationFrame> &frames);

} // namespace velabrin
