/*
 * Collects the rows a decoder hands over into a Picture that begin() creates, so begin() must
 * succeed before put() or take() is called. A corner is kept as stored; a whole picture has its
 * size checked first and is then turned upright as its pixels arrive.
 */
#include "picture_builder.h"

#include "picture_limits.h"

#include <algorithm>

namespace velabrin {
std::int32_t PictureBuilder::reducibleTo() const {
    return m_extent == PictureExtent::Whole ? kReducedWholeSide : 0;
}

std::optional<LoadFailure> PictureBuilder::begin(std::int32_t width, std::int32_t height,
                                                 Orientation orientation) {
    m_storedWidth = width;
    m_storedHeight = height;
    if (m_extent == PictureExtent::SurfaceCorner) {
        // The surface shows the picture as it is stored; only a whole picture is turned.
        m_picture.emplace(width, height, kNoPixel, PictureExtent::SurfaceCorner, m_corner);
        // put() does no clipping, so a decoder has to stay within these limits.
        m_keptRows = m_picture->keptHeight();
        m_keptColumns = m_picture->keptWidth();
        return std::nullopt;
    }
    m_orientation = orientation;
    const bool swap = SwapsSides(orientation);
    const std::int32_t uprightWidth = swap ? height : width;
    const std::int32_t uprightHeight = swap ? width : height;
    // Checked before the picture is created, since that allocates four bytes for every pixel.
    if (auto failure = CheckWholePictureSize(uprightWidth, uprightHeight, m_kind))
        return failure;
    m_picture.emplace(uprightWidth, uprightHeight, kNoPixel, PictureExtent::Whole);
    // These limits follow the stored axes, as put() does: a stored 300 × 200 picture turned
    // sideways becomes 200 × 300, yet still takes 200 rows of 300 pixels.
    m_keptRows = height;
    m_keptColumns = width;
    return std::nullopt;
}

void PictureBuilder::put(std::int32_t x, std::int32_t y, const PixelColor *colors,
                         std::int32_t count) {
    if (m_orientation == Orientation::Upright) {
        for (std::int32_t i = 0; i < count; ++i)
            m_picture->setPixel(x + i, y, colors[i]);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const Position at = UprightPosition(m_orientation, x + i, y, m_storedWidth, m_storedHeight);
        m_picture->setPixel(at.x, at.y, colors[i]);
    }
}

} // namespace velabrin
