#pragma once

#include "byte_source.h"
#include "pixel_sink.h"

#include <optional>

namespace velabrin {

// Icons and cursors (.ico, .cur): the first picture of the directory, as the desktop's own
// reader shows it. An entry is a PNG file or a bitmap without its file header whose height
// counts a transparency mask below the colours; each goes to its own decoder.
std::optional<LoadFailure> DecodeIcon(ByteSource &source, PixelSink &sink);

} // namespace velabrin
