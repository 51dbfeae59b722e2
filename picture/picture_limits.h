#pragma once

#include "load_result.h"
#include "picture_kind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velabrin {

// What every decoder keeps to, whatever a file claims. Decoders check what the header declares
// against these before they allocate or decode anything, and refuse with PictureTooLarge, naming
// the limit.
//
// The working memory a decoder may take for a picture beyond a few rows: a progressive JPEG's
// coefficients, an interlaced GIF's or PNG's passes. Together with the program itself this keeps
// preparing any picture under 160 MiB.
constexpr std::int64_t kDecoderMemoryBudget = std::int64_t{96} * 1024 * 1024;
// The most pixels a picture may declare to be read whole (streamed through a sink that keeps
// none of them, as the preparation does). A 50-megapixel camera's photo fits.
constexpr std::int64_t kStreamedPicturePixels = std::int64_t{50} * 1000 * 1000;

// A whole picture far larger than the display may come reduced to this on its longer side, by
// a decoder that can do so cheaply. It is more than the longest side of any display the program
// writes for (800), so averaging down from it stays as smooth as from a 24-megapixel photo, at
// a fraction of the cost.
constexpr std::int32_t kReducedWholeSide = 1024;

// A whole picture kept as a Picture costs four bytes a pixel: 16 megapixels is 64 MB, while a
// file that only claims a vast size (a few bytes of run-length data can claim 2^31 × 2^31
// pixels) cannot take the machine's memory. A sink that keeps no pixels, as the preparation's,
// takes up to kStreamedPicturePixels.
constexpr std::int64_t kWholePicturePixels = std::int64_t{16} * 1000 * 1000;

// Nothing when a whole picture of this size fits the limit, a whole number of megapixels;
// otherwise the refusal, which names the picture's kind unless it is a bitmap, and the limit.
std::optional<LoadFailure> CheckWholePictureSize(std::int64_t width, std::int64_t height,
                                                 PictureKind kind,
                                                 std::int64_t limit = kWholePicturePixels);

// "imagem PNG", or "imagem" for a bitmap: how refusals name the picture.
std::string PictureNoun(PictureKind kind);

// Nothing when a row of this many pixels, at this many bytes a pixel in the decoder's buffers,
// fits kDecoderMemoryBudget; otherwise the refusal, naming the limit.
std::optional<LoadFailure> CheckRowMemory(std::int64_t width, std::int64_t bytesPerPixel,
                                          PictureKind kind);

} // namespace velabrin
