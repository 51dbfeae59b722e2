#pragma once

#include "display_layout.h"
#include "picture.h"

#include <cstdint>
#include <optional>

namespace velabrin {

// The preview's inner pixel area: the picture the display's layout reads. The code is generated
// from what this shows, never from a file's bytes, so `Point` is the one way the conversion sees a
// picture.
class PictureSurface {
public:
    // The LPH7XXX's layout unless the size of another display's picture is given.
    explicit PictureSurface(PixelColor background = kWhite, CornerSize size = kLayoutCorner)
        : m_background(background), m_width(size.width), m_height(size.height) {}

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    CornerSize size() const { return {m_width, m_height}; }
    // A picture set before keeps its pixels; a larger surface shows what its corner kept.
    void setSize(CornerSize size) {
        m_width = size.width;
        m_height = size.height;
    }

    PixelColor background() const { return m_background; }
    void setBackground(PixelColor color) { m_background = color; }

    const std::optional<Picture> &picture() const { return m_picture; }

    void SetPicture(Picture picture);

    // Inline: a conversion reads every one of the surface's pixels through here.
    PixelColor Point(std::int32_t x, std::int32_t y) const {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height)
            return kNoPixel;
        // A picture may leave pixels uncovered inside its area too (run-length files that skip
        // them, fully transparent ones); the background shows there as beyond its edges.
        if (m_picture && x < m_picture->keptWidth() && y < m_picture->keptHeight()) {
            const PixelColor color = m_picture->pixel(x, y);
            if (color != kNoPixel)
                return color;
        }
        return m_background;
    }

private:
    PixelColor m_background;
    std::int32_t m_width;
    std::int32_t m_height;
    std::optional<Picture> m_picture;
};

} // namespace velabrin
