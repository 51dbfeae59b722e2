#pragma once

#include "byte_source.h"
#include "pixel_sink.h"

#include <cstdint>
#include <optional>

namespace velabrin {

// Exif's orientation tag (0x0112) from the TIFF structure at [offset, offset + size) of the
// source: what follows "Exif\0\0" in a JPEG's APP1 segment, or a PNG's eXIf chunk. Upright when
// the structure or the tag is missing or malformed: a picture is never refused for its metadata.
Orientation ReadExifOrientation(ByteSource &source, std::uint64_t offset, std::uint64_t size);

// Where that tag's value is stored, for a copy of the file that says upright instead.
struct ExifOrientationValue {
    Orientation orientation;
    std::uint64_t offset; // in the source
    bool bigEndian;
    bool fourBytes; // a LONG rather than a SHORT
};
std::optional<ExifOrientationValue> FindExifOrientation(ByteSource &source, std::uint64_t offset,
                                                        std::uint64_t size);

} // namespace velabrin
