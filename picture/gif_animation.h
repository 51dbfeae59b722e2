#pragma once

#include "byte_source.h"
#include "load_result.h"
#include "picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velabrin {

// What an animation may declare. Each is checked against what the file's blocks declare, walked
// without decoding any pixel, before the first frame is decoded, and a file past one is refused
// with PictureTooLarge, naming the limit. The frames and their summed areas bound every
// decoding; the two that count the screen's pixels apply to the part of it composed: the whole
// screen for PictureExtent::Whole, only the corner for SurfaceCorner (so a vast screen costs
// nothing there).
//
// The frames one animation may hold: a minute at 60 frames a second, many times what any small
// display's firmware plays.
constexpr std::size_t kMostFrames = 3600;
// Composing a frame costs the screen's pixels, however small the frame: the screen's area times
// the frames is held to this, as is the frames' own areas added up (what their LZW data can make
// the decoder write).
constexpr std::int64_t kMostAnimationPixels = std::int64_t{400} * 1000 * 1000;
// The screen is composed whole for scaling, with a copy kept for the frames whose disposal
// restores what was there before: 2 × 4 bytes a pixel.
constexpr std::int64_t kMostAnimationScreenPixels = std::int64_t{4} * 1000 * 1000;

// The screen and the frames a GIF declares.
struct AnimationScreen {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t frames = 0;
};

// A frame's delay as browsers play it: the file's hundredths of a second in milliseconds, except
// that 0 and 1 (which most writers mean as "as fast as the viewer goes") play as 100 ms.
int PlayedDelay(int centiseconds);

// Why `frames` frames composed on a width × height screen pass the limits above that count them
// (the frames, the screen, the two together), as the phrase that follows "animação … grande
// demais: "; nothing when they do not.
std::optional<std::string> AnimationExtentProblem(std::int64_t width, std::int64_t height,
                                                  std::int64_t frames);

// Walks the file's blocks (skipping every sub-block, decoding nothing; the cost is linear in the
// file's size) and tells what it declares; a refusal for a file past the limits that hold for
// every extent (the frames, their summed areas), or too damaged to walk: cut short, an unknown
// block, no frame. A file may end after its last frame without the trailer. As in the still
// decoder, a screen of size 0 reaches as far as the first frame does.
[[nodiscard]] std::optional<LoadFailure> ScanGifAnimation(ByteSource &source,
                                                          AnimationScreen &screen);

// Each frame as a viewer shows it at that moment, in order: the logical screen, starting
// transparent (kNoPixel), with each frame drawn at its place over what the previous frames'
// disposal left (kept; cleared to transparent, as browsers clear to "background"; or restored to
// what was there before the frame), its transparent index leaving what is under it. Every frame is
// the screen's size, kept as `extent` and `corner` say, as DecodePicture keeps a still picture.
// `each` gets the frame and its PlayedDelay in milliseconds; a failure it returns stops the
// decoding and is returned. The file is scanned first, and refused past the limits (those of the
// screen for the extent composed). Unlike DecodePicture, which shows the first frame's uncovered
// screen in the background colour as Qt does, the screen here starts transparent, as browsers
// show it. An index past the frame's colour table draws black. A failure in any frame (damaged
// LZW data found only in decoding it) refuses the whole animation: the frames `each` got before
// it are to be dropped.
using FrameConsumer = std::function<std::optional<LoadFailure>(const Picture &frame, int delayMs)>;
[[nodiscard]] std::optional<LoadFailure> DecodeGifFrames(ByteSource &source, PictureExtent extent,
                                                         CornerSize corner,
                                                         const FrameConsumer &each);

} // namespace velabrin
