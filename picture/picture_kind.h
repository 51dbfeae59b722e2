#pragma once

#include <cstddef>
#include <cstdint>

namespace velabrin {

enum class PictureKind { Bitmap, Png, Gif, Jpeg, Icon, Unknown };

// Enough leading bytes for every signature below.
constexpr std::size_t kSignatureBytes = 8;

// Judges by the first bytes only; `size` may be less than kSignatureBytes for a short file.
PictureKind SniffPictureKind(const std::uint8_t *start, std::size_t size);

// The kind's name as the user knows it, for messages ("PNG", "ícone").
const char *PictureKindName(PictureKind kind);

} // namespace velabrin
