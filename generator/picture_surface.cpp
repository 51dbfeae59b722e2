#include "picture_surface.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace velabrin {

Picture::Picture(std::int32_t width, std::int32_t height, PixelColor fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_keptWidth(std::min(m_width, PictureSurface::Width)),
      m_keptHeight(std::min(m_height, PictureSurface::Height)),
      m_pixels(static_cast<std::size_t>(m_keptWidth) * static_cast<std::size_t>(m_keptHeight),
               fill) {}

std::size_t Picture::index(std::int32_t x, std::int32_t y) const {
    assert(x >= 0 && x < m_keptWidth && y >= 0 && y < m_keptHeight);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_keptWidth) +
           static_cast<std::size_t>(x);
}

void PictureSurface::SetPicture(Picture picture) {
    m_picture = std::move(picture);
}

PixelColor PictureSurface::Point(std::int32_t x, std::int32_t y) const {
    if (x < 0 || x >= Width || y < 0 || y >= Height)
        return kNoPixel;
    // A picture may leave pixels uncovered inside its area too (run-length files that skip
    // them, fully transparent ones); the background shows there as it does beyond its edges.
    if (m_picture && x < m_picture->keptWidth() && y < m_picture->keptHeight()) {
        const PixelColor color = m_picture->pixel(x, y);
        if (color != kNoPixel)
            return color;
    }
    return m_background;
}

} // namespace velabrin
