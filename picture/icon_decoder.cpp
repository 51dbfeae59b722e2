#include "icon_decoder.h"

namespace velabrin {

std::optional<LoadFailure> DecodeIcon(ByteSource &, PixelSink &) {
    return LoadFailure{BitmapError::UnsupportedPictureKind, "ainda não"};
}

} // namespace velabrin
