#pragma once

#include "byte_source.h"
#include "load_result.h"
#include "pixel_sink.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velabrin {

// Our own decoder for Windows bitmaps, whatever the file's name.
std::optional<LoadFailure> DecodeBitmap(ByteSource &source, PixelSink &sink);
LoadResult DecodeBitmap(ByteSource &source, PictureExtent extent = PictureExtent::SurfaceCorner);
LoadResult DecodeBitmap(const std::uint8_t *data, std::size_t size,
                        PictureExtent extent = PictureExtent::SurfaceCorner);

} // namespace velabrin
