#pragma once

#include "display_description.h"
#include "display_mounting.h"
#include "display_picture.h"
#include "picture.h"
#include "picture_kind.h"
#include "picture_limits.h"
#include "pixel_sink.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velabrin {

// How grey becomes black and white when no threshold is given. All three read each display
// pixel's mean luma as the scaling leaves it, with no gamma curve, and part dark from light at
// mid-grey (127.5): they agree on what a grey is and differ only in where they put its dots.
enum class Dithering {
    // Error diffusion that passes all of each pixel's error on: the truest greys and the finest
    // detail for a still picture, but a change anywhere reshuffles the dots below and to the
    // right of it, so an animation's still areas shimmer.
    FloydSteinberg,
    // Ordered: each pixel is dark below a threshold set by its place on the display, from the
    // classic 8 × 8 matrix, so it depends on its own luminance alone. Still areas stay still from
    // frame to frame and a grey is the same regular pattern wherever it lies, at the price of
    // showing 65 levels of grey where diffusion shows any.
    Bayer,
    // Error diffusion that passes three quarters of the error on, to six neighbours: light greys
    // come out lighter and dark ones darker, for crisper drawings and text on a small glass, and
    // a change travels a few pixels less far.
    Atkinson,
};

struct PrepareOptions {
    // Scale to cover the whole display and crop what overflows, instead of fitting inside it.
    bool fill = false;
    // Luminance 0..255 below which a pixel turns dark, instead of dithering. 0 leaves
    // everything light; at 255 only pure white stays light.
    std::optional<int> threshold;
    Dithering dithering = Dithering::FloydSteinberg;
    // The picture is prepared for this display as mounted: its UprightSize, which the mounting
    // turns onto the glass afterwards.
    DisplayDescription display = kLph7xxxDisplay;
    Mounting mounting;
};

// Scales a whole picture (decoded with PictureExtent::Whole) to the display's UprightSize,
// keeping its proportions, and turns it into black and white by its Rec. 601 luminance. A fitted
// picture is centred on white ground, a filled one cropped about its centre; an odd pixel of
// margin or of crop goes to the right or the bottom. Uncovered pixels count as white. A picture
// of that size is copied pixel for pixel; for the LCD not turned a quarter, one of the
// conversion's 84 × 49 or 85 × 49 layout loses only the row the conversion skips.
DisplayPixels PreparePicture(const Picture &picture, const PrepareOptions &options);

// The same as a decoder gives the picture: each pixel is added into the display's sums as it
// comes, in any order, so memory grows with the picture's width, never with its area, and with
// the display's pixels (kLargestDisplayArea at most). The picture is turned upright first, and
// may declare up to kStreamedPicturePixels.
class PicturePreparation final : public PixelSink {
public:
    PicturePreparation(const PrepareOptions &options, PictureKind kind)
        : m_options(options), m_kind(kind), m_size(UprightSize(options.display, options.mounting)) {
    }

    std::int32_t reducibleTo() const override;
    std::optional<LoadFailure> begin(std::int32_t width, std::int32_t height,
                                     Orientation orientation) override;
    std::int32_t keptRows() const override { return m_storedHeight; }
    std::int32_t keptColumns() const override { return m_storedWidth; }
    void put(std::int32_t x, std::int32_t y, const PixelColor *colors, std::int32_t count) override;

    // Once the decoder has given every pixel it has.
    DisplayPixels result() const;

    // How one upright pixel along one axis spreads over display pixels: taps[first[s]] up to
    // taps[first[s + 1]] for source pixel s.
    struct Tap {
        int display;
        std::int64_t weight;
    };
    struct Axis {
        std::vector<std::uint32_t> first;
        std::vector<Tap> taps;
    };

private:
    PrepareOptions m_options;
    PictureKind m_kind;
    // The display's pixels the picture is prepared for.
    PictureSize m_size;
    Orientation m_orientation = Orientation::Upright;
    std::int32_t m_storedWidth = 0;
    std::int32_t m_storedHeight = 0;
    // A picture of the conversion's own layout drops its skipped row and 85th column.
    bool m_layout = false;
    std::int64_t m_area = 0;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    Axis m_columns;
    Axis m_rows;
    // For each display pixel, its mean luma's shortfall from white, times the area.
    std::vector<std::int64_t> m_darkness;
    std::vector<std::int64_t> m_line;
};

} // namespace velabrin
