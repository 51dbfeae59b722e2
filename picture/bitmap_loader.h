#pragma once

#include "byte_source.h"
#include "load_result.h"
#include "picture_kind.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace velabrin {

// Our own decoder for Windows bitmaps, whatever the file's name.
LoadResult DecodeBitmap(ByteSource &source);
LoadResult DecodeBitmap(const std::uint8_t *data, std::size_t size);

// Decodes the other picture kinds that a file named .bmp may hold (PNG, GIF, JPEG, icons). The
// programs register one that uses their toolkit, which keeps this library free of it. It must
// keep to the same bounds as the bitmap decoder: only the top-left corner the surface shows,
// and memory that does not grow with the picture.
using ForeignPictureDecoder = std::function<LoadResult(ByteSource &source, PictureKind kind)>;
void SetForeignPictureDecoder(ForeignPictureDecoder decoder);

// Recognises the picture by its content, as the desktop's own picture loader does.
LoadResult DecodePicture(ByteSource &source);
LoadResult DecodePicture(const std::uint8_t *data, std::size_t size);
LoadResult LoadBitmapFile(const std::filesystem::path &path);

} // namespace velabrin
