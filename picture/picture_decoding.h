#pragma once

// Decoding a picture of any kind the program reads, from bytes, a stream or a file.

#include "byte_source.h"
#include "load_result.h"
#include "picture_kind.h"
#include "pixel_sink.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace velabrin {

// Recognises the picture by its content, as the desktop's own picture loader does: bitmaps,
// PNG, GIF, JPEG and icons. Content of no kind it knows is refused with UnknownKindFailure.
std::optional<LoadFailure> DecodePicture(ByteSource &source, PixelSink &sink);
std::optional<LoadFailure> DecodePicture(ByteSource &source, PictureKind kind, PixelSink &sink);
// A surface's corner is the LCD's layout unless `corner` says the corner of another display.
LoadResult DecodePicture(ByteSource &source, PictureExtent extent = PictureExtent::SurfaceCorner,
                         CornerSize corner = kLayoutCorner);
LoadResult DecodePicture(const std::uint8_t *data, std::size_t size,
                         PictureExtent extent = PictureExtent::SurfaceCorner,
                         CornerSize corner = kLayoutCorner);

// A file that cannot be opened (missing, a folder, a pipe, a device, no permission) gives
// CannotOpen with the system's reason.
LoadResult LoadBitmapFile(const std::filesystem::path &path,
                          PictureExtent extent = PictureExtent::SurfaceCorner,
                          CornerSize corner = kLayoutCorner);

} // namespace velabrin
