#pragma once

#include "byte_source.h"
#include "load_result.h"

#include <cstddef>
#include <cstdint>

namespace velabrin {

enum class PictureKind { Bitmap, Png, Gif, Jpeg, Icon, Unknown };

// Enough leading bytes for every signature below.
constexpr std::size_t kSignatureBytes = 8;

// Judges by the first bytes only; `size` may be less than kSignatureBytes for a short file.
PictureKind SniffPictureKind(const std::uint8_t *start, std::size_t size);

// What the first bytes say the picture is; Unknown when they cannot be read. An empty source is
// a bitmap, whose decoder says that it is empty.
PictureKind SniffPictureKind(ByteSource &source);

// The refusal of content that starts with no known picture's signature.
LoadFailure UnknownKindFailure();

// The kind's name as the user knows it, for messages ("PNG", "ícone").
const char *PictureKindName(PictureKind kind);

} // namespace velabrin
