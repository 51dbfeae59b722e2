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
    static constexpr std::int32_t Width = kLayoutWidth;
    static constexpr std::int32_t Height = kLayoutHeight;

    explicit PictureSurface(PixelColor background = kWhite) : m_background(background) {}

    PixelColor background() const { return m_background; }
    void setBackground(PixelColor color) { m_background = color; }

    const std::optional<Picture> &picture() const { return m_picture; }

    void SetPicture(Picture picture);

    // Inline: a conversion reads every one of the surface's pixels through here.
    PixelColor Point(std::int32_t x, std::int32_t y) const {
        if (x < 0 || x >= Width || y < 0 || y >= Height)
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
    std::optional<Picture> m_picture;
};

} // namespace velabrin
