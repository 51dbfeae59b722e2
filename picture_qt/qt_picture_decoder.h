#pragma once

#include "bitmap_loader.h"

namespace velabrin {

// Decodes PNG, GIF, JPEG and icon files with Qt's image reader, keeping only the corner the
// surface shows and refusing pictures whose full decode would not fit the memory budget.
LoadResult DecodeWithQt(ByteSource &source, PictureKind kind);

// Makes LoadBitmapFile and DecodePicture use DecodeWithQt for those kinds.
void RegisterQtPictureDecoder();

// For a command-line program that reports each failure as one line of its own: Qt's messages
// are dropped, and the error stream is muted while a picture is decoded, because libpng
// prints its errors ("libpng error: ...") straight to it.
void RegisterQuietQtPictureDecoder();

} // namespace velabrin
