/*
 * Chooses a decoder from the picture's leading bytes and runs it into a PixelSink. The overloads
 * lead to a single switch: a file or a block of memory is wrapped as a ByteSource, its kind is
 * sniffed, and a PictureBuilder collects the pixels. A decoder's failure is passed back as it is,
 * and the picture is taken only when there was none.
 */
#include "picture_decoding.h"

#include "bitmap_loader.h"
#include "gif_decoder.h"
#include "icon_decoder.h"
#include "jpeg_decoder.h"
#include "picture_builder.h"
#include "png_decoder.h"

#include <utility>
#include <variant>

// Apart from the bitmap decoder, so that a build without the other kinds' libraries (the web
// page's, where the browser decodes them) links the bitmap decoder alone.
namespace velabrin {

std::optional<LoadFailure> DecodePicture(ByteSource &source, PictureKind kind, PixelSink &sink) {
    switch (kind) {
    case PictureKind::Bitmap:
        return DecodeBitmap(source, sink);
    case PictureKind::Png:
        return DecodePng(source, sink);
    case PictureKind::Gif:
        return DecodeGif(source, sink);
    case PictureKind::Jpeg:
        return DecodeJpeg(source, sink);
    case PictureKind::Icon:
        return DecodeIcon(source, sink);
    case PictureKind::Unknown:
        break;
    }
    // Placed after the switch, without a default case, so that a compiler can warn when a new kind
    // is not handled.
    return UnknownKindFailure();
}

std::optional<LoadFailure> DecodePicture(ByteSource &source, PixelSink &sink) {
    return DecodePicture(source, SniffPictureKind(source), sink);
}

LoadResult DecodePicture(ByteSource &source, PictureExtent extent, CornerSize corner) {
    // Sniffed here instead of in the overload above because the builder needs the kind too, to
    // name it in a size refusal.
    const PictureKind kind = SniffPictureKind(source);
    PictureBuilder builder(extent, kind, corner);
    if (auto failure = DecodePicture(source, kind, builder))
        return std::move(*failure);
    return builder.take();
}

LoadResult DecodePicture(const std::uint8_t *data, std::size_t size, PictureExtent extent,
                         CornerSize corner) {
    MemoryByteSource source(data, size);
    return DecodePicture(source, extent, corner);
}

// Reads every kind that DecodePicture recognises, not just bitmaps.
LoadResult LoadBitmapFile(const std::filesystem::path &path, PictureExtent extent,
                          CornerSize corner) {
    auto opened = InputFile::Open(path);
    if (auto *failure = std::get_if<FileFailure>(&opened))
        return {BitmapError::CannotOpen, std::move(failure->reason)};
    FileByteSource source(std::move(std::get<InputFile>(opened)));
    return DecodePicture(source, extent, corner);
}

} // namespace velabrin
