/*
 * Sizes a picture's pixel store and fills it with one colour, for the whole picture or just its
 * corner.
 */
#include "picture.h"

#include "display_layout.h"

#include <algorithm>

namespace velabrin {

// Negative sides become 0. The kept sides read m_width and m_height, so those must stay declared
// first.
Picture::Picture(std::int32_t width, std::int32_t height, PixelColor fill, PictureExtent extent,
                 CornerSize corner)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_keptWidth(extent == PictureExtent::Whole ? m_width
                                                 : std::min<std::int32_t>(m_width, corner.width)),
      m_keptHeight(extent == PictureExtent::Whole
                       ? m_height
                       : std::min<std::int32_t>(m_height, corner.height)),
      m_pixels(static_cast<std::size_t>(m_keptWidth) * static_cast<std::size_t>(m_keptHeight),
               fill) {}

} // namespace velabrin
