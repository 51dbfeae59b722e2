#include "animation_text.h"

#include <utility>

namespace velabrin {

std::optional<std::string> AnimationProblem(const ConversionRequest &, bool) {
    return std::nullopt;
}

AnimationText::AnimationText(ConversionRequest request, bool delta)
    : m_request(std::move(request)), m_delta(delta) {}

void AnimationText::add(const std::vector<std::uint8_t> &, int delayMs) {
    ++m_frames;
    m_delays.push_back(delayMs);
}

std::string AnimationText::text() const {
    return {};
}

void AppendDeltaStep(std::vector<std::uint8_t> &stream, const DisplayDescription &,
                     const std::vector<std::uint8_t> &, const std::vector<std::uint8_t> &) {
    stream.push_back(0xFF);
}

bool ApplyDeltaStep(const std::vector<std::uint8_t> &, std::size_t &, const DisplayDescription &,
                    std::vector<std::uint8_t> &) {
    return false;
}

std::string FramePreviewHeading(std::size_t frame, std::size_t frames, int delayMs) {
    return "quadro " + std::to_string(frame) + " de " + std::to_string(frames) + ": " +
           std::to_string(delayMs) + " ms\n";
}

} // namespace velabrin
