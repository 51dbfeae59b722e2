/*
 * Decodes a picture, from a file or from the built-in sample, keeping the surface corner the
 * caller asks for. Both loaders wrap their bytes in a ByteSource and hand it to one shared path,
 * which sniffs the kind first because the builder and the decoder both need it.
 */
#include "picture_loading.h"

#include "byte_source.h"
#include "picture_builder.h"
#include "picture_decoding.h"
#include "sample_picture.h"

#include <utility>
#include <variant>

namespace velabrin {
namespace {

LoadResult DecodeKeeping(ByteSource &source, CornerSize corner) {
    const PictureKind kind = SniffPictureKind(source);
    PictureBuilder builder(PictureExtent::SurfaceCorner, kind, corner);
    // The builder is taken only after a decode without failure.
    if (auto failure = DecodePicture(source, kind, builder))
        return std::move(*failure);
    return builder.take();
}

} // namespace

LoadResult LoadPictureKeeping(const std::filesystem::path &path, CornerSize corner) {
    auto opened = InputFile::Open(path);
    if (auto *failure = std::get_if<FileFailure>(&opened))
        return {BitmapError::CannotOpen, std::move(failure->reason)};
    FileByteSource source(std::move(std::get<InputFile>(opened)));
    return DecodeKeeping(source, corner);
}

LoadResult SamplePictureKeeping(CornerSize corner) {
    MemoryByteSource source(SamplePicture().data(), SamplePicture().size());
    return DecodeKeeping(source, corner);
}

} // namespace velabrin
