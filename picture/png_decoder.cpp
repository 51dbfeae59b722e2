#include "png_decoder.h"

namespace velabrin {

std::optional<LoadFailure> DecodePng(ByteSource &, PixelSink &) {
    return LoadFailure{BitmapError::UnsupportedPictureKind, "ainda não"};
}

} // namespace velabrin
