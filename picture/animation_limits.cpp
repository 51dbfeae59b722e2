#include "gif_animation.h"

// Apart from the GIF reader, which the page does not build: the page plays and bounds the
// browser's frames by the same rules.

namespace velabrin {

int PlayedDelay(int centiseconds) {
    return centiseconds <= 1 ? 100 : centiseconds * 10;
}

std::optional<std::string> AnimationExtentProblem(std::int64_t width, std::int64_t height,
                                                  std::int64_t frames) {
    const auto megapixels = [](std::int64_t pixels) {
        return std::to_string(pixels / 1000000) + " megapixels";
    };
    const std::string screen = std::to_string(width) + " × " + std::to_string(height) + " pixels";
    if (frames > static_cast<std::int64_t>(kMostFrames))
        return "mais de " + std::to_string(kMostFrames) + " quadros";
    const std::int64_t area = width * height;
    if (area > kMostAnimationScreenPixels)
        return "tela de " + screen + " (o limite é de " + megapixels(kMostAnimationScreenPixels) +
               ")";
    if (area * frames > kMostAnimationPixels)
        return std::to_string(frames) + " quadros de " + screen + " (o limite é de " +
               megapixels(kMostAnimationPixels) + " ao todo)";
    return std::nullopt;
}

} // namespace velabrin
