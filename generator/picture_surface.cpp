/*
 * Takes over the given picture, replacing any set before.
 */
#include "picture_surface.h"

#include <utility>

namespace velabrin {

void PictureSurface::SetPicture(Picture picture) {
    m_picture = std::move(picture);
}

} // namespace velabrin
