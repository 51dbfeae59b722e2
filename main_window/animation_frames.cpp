#include "animation_frames.h"

#include "byte_source.h"
#include "gif_animation.h"
#include "input_file.h"
#include "picture_kind.h"

#include <algorithm>
#include <cstdint>
#include <string>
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
    // The frames stay in memory to be stepped through, four bytes a pixel of their corners.
    const std::int64_t kept = std::int64_t{std::min(corner.width, screen.width)} *
                              std::min(corner.height, screen.height) * 4 *
                              static_cast<std::int64_t>(screen.frames);
    if (kept > kMostAnimationWindowBytes)
        return LoadFailure{BitmapError::PictureTooLarge,
                           "os " + std::to_string(screen.frames) + " quadros passam dos " +
                               std::to_string(kMostAnimationWindowBytes / (1024 * 1024)) +
                               " MiB que a janela guarda de uma animação; velabrin-convert "
                               "--frames converte todos"};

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
