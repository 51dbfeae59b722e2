#pragma once

#include "bitmap_loader.h"

namespace velabrin {

// Decodes PNG, GIF, JPEG and icon files with Qt's image reader, keeping the corner the surface
// shows or the whole picture, and refusing pictures whose decode would not fit the memory
// budget. A whole picture comes upright as its metadata says, and one far larger than the
// display may come reduced in the same proportions (a JPEG photo always does, cheaply); its
// size is then the reduced one.
LoadResult DecodeWithQt(ByteSource &source, PictureKind kind,
                        PictureExtent extent = PictureExtent::SurfaceCorner);

// Makes LoadBitmapFile and DecodePicture use DecodeWithQt for those kinds.
void RegisterQtPictureDecoder();

// For a command-line program that reports each failure as one line of its own: Qt's messages
// are dropped, and the error stream is muted while a picture is decoded, because libpng
// prints its errors ("libpng error: ...") straight to it.
void RegisterQuietQtPictureDecoder();

} // namespace velabrin
