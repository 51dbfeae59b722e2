/*
 * Declares the decoding of a GIF source into a pixel sink.
 */
#pragma once

#include "byte_source.h"
#include "pixel_sink.h"

#include <optional>

namespace velabrin {

std::optional<LoadFailure> DecodeGif(ByteSource &source, PixelSink &sink);

} // namespace velabrin
