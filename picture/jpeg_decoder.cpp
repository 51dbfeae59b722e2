#include "jpeg_decoder.h"

namespace velabrin {

std::optional<LoadFailure> DecodeJpeg(ByteSource &, PixelSink &) {
    return LoadFailure{BitmapError::UnsupportedPictureKind, "ainda não"};
}

} // namespace velabrin
