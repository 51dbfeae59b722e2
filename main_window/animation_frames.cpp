#include "animation_frames.h"

#include "byte_source.h"
#include "gif_animation.h"
#include "input_file.h"
#include "picture_kind.h"

#include <utility>
#include <variant>

namespace velabrin {

std::optional<LoadFailure> ReadAnimationFrames(const std::filesystem::path &path, CornerSize corner,
                                               std::vector<AnimationFrame> &frames) {
    frames.clear();
    auto opened = InputFile::Open(path);
    // The still picture's loader opens the file too, and tells why it cannot.
    if (std::holds_alternative<FileFailure>(opened))
        return std::nullopt;
    FileByteSource source(std::move(std::get<InputFile>(opened)));
    if (SniffPictureKind(source) != PictureKind::Gif)
        return std::nullopt;

    // The walk decodes nothing, so a still GIF costs only its first frame, as before. A file it
    // refuses may still show its first frame, whose decoder stops there.
    AnimationScreen screen;
    if (auto failure = ScanGifAnimation(source, screen))
        return failure;
    if (screen.frames < 2)
        return std::nullopt;

    std::vector<AnimationFrame> decoded;
    decoded.reserve(screen.frames);
    auto failure = DecodeGifFrames(source, PictureExtent::SurfaceCorner, corner,
                                   [&decoded](const Picture &frame, int delayMs) {
                                       decoded.push_back({frame, delayMs});
                                       return std::optional<LoadFailure>{};
                                   });
    if (failure)
        return failure;
    if (decoded.size() >= 2)
        frames = std::move(decoded);
    return std::nullopt;
}

} // namespace velabrin
