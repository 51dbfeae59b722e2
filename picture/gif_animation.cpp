#include "gif_animation.h"

namespace velabrin {

int PlayedDelay(int centiseconds) {
    return centiseconds <= 1 ? 100 : centiseconds * 10;
}

std::optional<LoadFailure> ScanGifAnimation(ByteSource &, AnimationScreen &) {
    return LoadFailure{BitmapError::CannotDecode, "animações GIF ainda não são lidas"};
}

std::optional<LoadFailure> DecodeGifFrames(ByteSource &, PictureExtent, CornerSize,
                                           const FrameConsumer &) {
    return LoadFailure{BitmapError::CannotDecode, "animações GIF ainda não são lidas"};
}

} // namespace velabrin
