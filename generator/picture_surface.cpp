#include "picture_surface.h"

#include <algorithm>
#include <utility>

namespace velabrin {

Picture::Picture(std::int32_t width, std::int32_t height, PixelColor fill, PictureExtent extent)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_keptWidth(extent == PictureExtent::Whole ? m_width
                                                 : std::min(m_width, PictureSurface::Width)),
      m_keptHeight(extent == PictureExtent::Whole ? m_height
                                                  : std::min(m_height, PictureSurface::Height)),
      m_pixels(static_cast<std::size_t>(m_keptWidth) * static_cast<std::size_t>(m_keptHeight),
               fill) {}

void PictureSurface::SetPicture(Picture picture) {
    m_picture = std::move(picture);
}

} // namespace velabrin
