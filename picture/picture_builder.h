#pragma once

#include "picture_kind.h"
#include "picture_limits.h"
#include "pixel_sink.h"

#include <optional>

namespace velabrin {

// Collects a decoder's pixels into a Picture: the surface's corner in stored order, or the whole
// picture turned upright, within kWholePicturePixels.
class PictureBuilder final : public PixelSink {
public:
    PictureBuilder(PictureExtent extent, PictureKind kind, CornerSize corner = kLayoutCorner)
        : m_extent(extent), m_kind(kind), m_corner(corner) {}

    std::int32_t reducibleTo() const override;
    std::optional<LoadFailure> begin(std::int32_t width, std::int32_t height,
                                     Orientation orientation) override;
    std::int32_t keptRows() const override { return m_keptRows; }
    std::int32_t keptColumns() const override { return m_keptColumns; }
    void put(std::int32_t x, std::int32_t y, const PixelColor *colors, std::int32_t count) override;

    // The picture, once a decoder has given it without failing.
    Picture take() { return std::move(*m_picture); }

private:
    PictureExtent m_extent;
    PictureKind m_kind;
    CornerSize m_corner;
    Orientation m_orientation = Orientation::Upright;
    std::int32_t m_storedWidth = 0;
    std::int32_t m_storedHeight = 0;
    std::int32_t m_keptRows = 0;
    std::int32_t m_keptColumns = 0;
    std::optional<Picture> m_picture;
};

} // namespace velabrin
