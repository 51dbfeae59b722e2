#pragma once

#include "bitmap_loader.h"

namespace velabrin {

// Decodes PNG, GIF, JPEG and icon files with Qt's image reader, keeping only the corner the
// surface shows and refusing pictures whose full decode would not fit the memory budget.
LoadResult DecodeWithQt(ByteSource &source, PictureKind kind);

// Makes LoadBitmapFile and DecodePicture use DecodeWithQt for those kinds.
void RegisterQtPictureDecoder();

// Qt's image plugins print their own warnings ("libpng error: ..."); a command-line program
// that reports the reason itself keeps its error output to that one line.
void SilenceQtMessages();

} // namespace velabrin
