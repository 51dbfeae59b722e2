#pragma once

#include "load_result.h"
#include "picture.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace velabrin {

// One frame of an animation as a viewer shows it, keeping only the corner the conversion reads.
struct AnimationFrame {
    Picture picture;
    int delayMs = 0;
};

// Every frame of the animated GIF at `path`, composed, each keeping `corner`. `frames` is left
// empty for a picture the window shows as a still one: any other kind, a GIF of a single frame,
// or one too damaged to walk (its first frame's decoder has the last word on it). A refusal names
// why an animation cannot be stepped through: past the core's limits, or a frame that does not
// decode.
[[nodiscard]] std::optional<LoadFailure> ReadAnimationFrames(const std::filesystem::path &path,
                                                             CornerSize corner,
                                                             std::vector<AnimationFrame> &frames);

} // namespace velabrin
