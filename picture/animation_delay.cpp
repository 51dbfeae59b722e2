#include "gif_animation.h"

// Apart from the GIF reader, which the page does not build: the page plays the browser's frames
// by the same rule.

namespace velabrin {

int PlayedDelay(int centiseconds) {
    return centiseconds <= 1 ? 100 : centiseconds * 10;
}

} // namespace velabrin
