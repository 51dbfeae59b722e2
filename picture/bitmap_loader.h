#pragma once

#include "byte_source.h"
#include "load_result.h"
#include "picture_kind.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace velabrin {

// A whole picture keeps four bytes a pixel. 16 million pixels (64 MB) takes a 16-megapixel
// camera's picture saved as a bitmap, while a file that only claims a vast size (a few bytes of
// run-length data can claim 2^31 × 2^31 pixels) cannot take the machine's memory.
constexpr std::int64_t kWholePicturePixels = std::int64_t{16} * 1024 * 1024;

// Nothing when a whole picture of this size fits kWholePicturePixels; otherwise the refusal,
// which names the picture's kind unless it is a bitmap.
std::optional<LoadFailure> CheckWholePictureSize(std::int64_t width, std::int64_t height,
                                                 PictureKind kind);

// Our own decoder for Windows bitmaps, whatever the file's name.
LoadResult DecodeBitmap(ByteSource &source, PictureExtent extent = PictureExtent::SurfaceCorner);
LoadResult DecodeBitmap(const std::uint8_t *data, std::size_t size,
                        PictureExtent extent = PictureExtent::SurfaceCorner);

// Decodes the other picture kinds that a file named .bmp may hold (PNG, GIF, JPEG, icons). The
// programs register one that uses their toolkit, which keeps this library free of it. It must
// keep to the same bounds as the bitmap decoder: for the surface's corner, memory that does not
// grow with the picture; for a whole picture, memory within kWholePicturePixels.
using ForeignPictureDecoder =
    std::function<LoadResult(ByteSource &source, PictureKind kind, PictureExtent extent)>;
void SetForeignPictureDecoder(ForeignPictureDecoder decoder);

// Recognises the picture by its content, as the desktop's own picture loader does. Content of
// no kind it knows is refused with UnknownKindFailure.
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
