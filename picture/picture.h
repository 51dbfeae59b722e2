#pragma once

#include "display_layout.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velabrin {

// 0x00BBGGRR: red in the low byte, as the desktop stores colours; -1 means "no pixel".
using PixelColor = std::int32_t;

constexpr PixelColor kBlack = 0x000000;
constexpr PixelColor kWhite = 0xFFFFFF;
constexpr PixelColor kNoPixel = -1;

constexpr PixelColor MakePixelColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<PixelColor>(red | (green << 8) | (blue << 16));
}

// How much of a picture a decoder keeps. The conversion reads only the picture's top-left corner
// (the display's layout): nothing beyond it can ever reach the preview or the generated code, and
// a huge file must not cost memory in proportion to its size. Scaling a picture to the display
// needs all of it.
enum class PictureExtent { SurfaceCorner, Whole };

// The corner a surface shows: the LPH7XXX's layout unless a display of another size is read.
struct CornerSize {
    std::int32_t width;
    std::int32_t height;
};
constexpr CornerSize kLayoutCorner{kLayoutWidth, kLayoutHeight};

// A decoded picture. It reports its true size, and keeps the pixels its extent asks for: the
// corner the conversion reads, or all of them. A whole picture costs memory in proportion to its
// size, so whoever asks for one bounds the size first.
class Picture {
public:
    Picture(std::int32_t width, std::int32_t height, PixelColor fill = kBlack,
            PictureExtent extent = PictureExtent::SurfaceCorner, CornerSize corner = kLayoutCorner);

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    std::int32_t keptWidth() const { return m_keptWidth; }
    std::int32_t keptHeight() const { return m_keptHeight; }

    // Only for 0 <= x < keptWidth(), 0 <= y < keptHeight(). kNoPixel: the picture leaves
    // that pixel uncovered.
    PixelColor pixel(std::int32_t x, std::int32_t y) const { return m_pixels[index(x, y)]; }
    void setPixel(std::int32_t x, std::int32_t y, PixelColor color) {
        m_pixels[index(x, y)] = color;
    }

private:
    std::size_t index(std::int32_t x, std::int32_t y) const {
        assert(x >= 0 && x < m_keptWidth && y >= 0 && y < m_keptHeight);
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_keptWidth) +
               static_cast<std::size_t>(x);
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_keptWidth = 0;
    std::int32_t m_keptHeight = 0;
    std::vector<PixelColor> m_pixels;
};

} // namespace velabrin
