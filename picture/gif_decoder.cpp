#include "gif_decoder.h"

namespace velabrin {

std::optional<LoadFailure> DecodeGif(ByteSource &, PixelSink &) {
    return LoadFailure{BitmapError::UnsupportedPictureKind, "ainda não"};
}

} // namespace velabrin
