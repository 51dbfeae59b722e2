#pragma once

#include "byte_source.h"
#include "load_result.h"
#include "picture_kind.h"
#include "pixel_sink.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velabrin {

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

// Our own decoder for Windows bitmaps, whatever the file's name.
std::optional<LoadFailure> DecodeBitmap(ByteSource &source, PixelSink &sink);
LoadResult DecodeBitmap(ByteSource &source, PictureExtent extent = PictureExtent::SurfaceCorner);
LoadResult DecodeBitmap(const std::uint8_t *data, std::size_t size,
                        PictureExtent extent = PictureExtent::SurfaceCorner);

// What the first bytes say the picture is; Unknown when they cannot be read. An empty source is
// a bitmap, whose decoder says that it is empty.
PictureKind SniffPictureKind(ByteSource &source);

// Recognises the picture by its content, as the desktop's own picture loader does: bitmaps,
// PNG, GIF, JPEG and icons. Content of no kind it knows is refused with UnknownKindFailure.
std::optional<LoadFailure> DecodePicture(ByteSource &source, PixelSink &sink);
std::optional<LoadFailure> DecodePicture(ByteSource &source, PictureKind kind, PixelSink &sink);
LoadResult DecodePicture(ByteSource &source, PictureExtent extent = PictureExtent::SurfaceCorner);
LoadResult DecodePicture(const std::uint8_t *data, std::size_t size,
                         PictureExtent extent = PictureExtent::SurfaceCorner);
// The refusal of content that starts with no known picture's signature.
LoadFailure UnknownKindFailure();

// A file that cannot be opened (missing, a folder, a pipe, a device, no permission) gives
// CannotOpen with the system's reason.
LoadResult LoadBitmapFile(const std::filesystem::path &path,
                          PictureExtent extent = PictureExtent::SurfaceCorner);

} // namespace velabrin
