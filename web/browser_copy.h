#pragma once

#include "picture_kind.h"
#include "pixel_sink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velabrin {

// What the browser decodes for the page, and how our own decoder would turn the picture.
struct BrowserCopy {
    std::vector<std::uint8_t> bytes;
    Orientation orientation = Orientation::Upright;
    // The size the header declares, as stored, so that a picture too large is refused before the
    // browser decodes it; 0 × 0 when the header states none we read.
    std::int64_t declaredWidth = 0;
    std::int64_t declaredHeight = 0;
};

// The file with every Exif orientation in a JPEG's APP1 segments set to upright: Chromium turns
// a picture by its orientation even when asked not to, and the conversion reads a picture as
// stored. `orientation` is the one our JPEG decoder turns a whole picture by, the first Exif
// segment's. GIF and JPEG headers give the declared size. PNG never reaches the browser: the
// engine decodes it, leaving its eXIf chunk aside as velabrin-convert does.
BrowserCopy MakeBrowserCopy(const std::uint8_t *data, std::size_t size, PictureKind kind);

} // namespace velabrin
