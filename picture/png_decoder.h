#pragma once

#include "byte_source.h"
#include "pixel_sink.h"

#include <optional>

namespace velabrin {

// Every colour type and depth, interlaced or not, in the colours stored (no gamma or colour
// profile applied). The file is read in order and only as far as the sink's rows need, and of
// each row only the bytes of the sink's columns are unfiltered and coloured; ancillary chunks
// other than the transparency are passed over unread.
std::optional<LoadFailure> DecodePng(ByteSource &source, PixelSink &sink);

} // namespace velabrin
