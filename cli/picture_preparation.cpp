#include "picture_preparation.h"

#include "generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace velabrin {
namespace {

// A picture of exactly the conversion's own layout has a row the conversion never reads;
// dropping it keeps the other 48 rows pixel for pixel, where scaling would smear them all. The
// help tells users to draw at 85 × 49; the preview shows the first 84 columns of those.
constexpr int kHelpLayoutWidth = kDisplayWidth + 1;

// Rec. 601 luma in thousandths. Integer weights keep white at exactly 255000, so black and
// white pictures come through untouched and the threshold comparison has no rounding.
constexpr std::int64_t kLumaScale = 1000;
constexpr std::int64_t kWhiteLuma = 255 * kLumaScale;

std::int64_t Luma(PixelColor color) {
    // An uncovered pixel (transparent, or skipped by a run-length file) is the white ground.
    if (color == kNoPixel)
        return kWhiteLuma;
    return 299 * (color & 0xFF) + 587 * ((color >> 8) & 0xFF) + 114 * ((color >> 16) & 0xFF);
}

// Where the scaled picture lands on the display. For a filled display it is larger than the
// display, and left and top are negative: the overflow is cropped.
struct Placement {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t left = 0;
    std::int64_t top = 0;
};

std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

// The side that limits the scale touches the display's edges exactly; the other is rounded to
// the nearest pixel and never shrinks to nothing. Integer arithmetic, so a picture already in
// the display's proportions is never off by one through a floating-point scale.
Placement Place(std::int64_t width, std::int64_t height, bool fill) {
    const bool wider = width * kDisplayHeight >= height * kDisplayWidth;
    Placement place;
    if (wider != fill) {
        place.width = kDisplayWidth;
        place.height = std::max<std::int64_t>(1, RoundedQuotient(height * kDisplayWidth, width));
    } else {
        place.height = kDisplayHeight;
        place.width = std::max<std::int64_t>(1, RoundedQuotient(width * kDisplayHeight, height));
    }
    // Truncating division: when margin or overflow is odd, its extra pixel goes to the right or
    // the bottom, for fitting and filling alike.
    place.left = (kDisplayWidth - place.width) / 2;
    place.top = (kDisplayHeight - place.height) / 2;
    return place;
}

// How much of one display pixel one source pixel covers along one axis. With `size` source
// pixels scaled to `scaled`, a source pixel is `scaled` units long and a scaled pixel `size`
// units, so the overlaps are whole numbers and a display pixel's add up to exactly `size`.
struct Tap {
    std::int64_t source;
    int display;
    std::int64_t weight;
};

// The taps of one axis, in source order, for the display pixels the scaled picture reaches.
// Sizes stay within the decoders' whole-picture budget, so the products fit 64 bits.
std::vector<Tap> AxisTaps(std::int64_t size, std::int64_t scaled, std::int64_t offset,
                          int displaySize) {
    std::vector<Tap> taps;
    taps.reserve(static_cast<std::size_t>(size + displaySize));
    for (std::int64_t s = 0; s < size; ++s) {
        // Source pixel s spans [s·scaled, (s+1)·scaled); scaled pixel u spans [u·size, ...).
        const std::int64_t first = std::max(s * scaled / size, -offset);
        const std::int64_t last = std::min(((s + 1) * scaled - 1) / size, displaySize - 1 - offset);
        for (std::int64_t u = first; u <= last; ++u) {
            const std::int64_t weight =
                std::min((s + 1) * scaled, (u + 1) * size) - std::max(s * scaled, u * size);
            taps.push_back({s, static_cast<int>(u + offset), weight});
        }
    }
    return taps;
}

using DisplaySums = std::array<std::int64_t, kDisplayWidth * kDisplayHeight>;

std::size_t At(int x, int y) {
    return static_cast<std::size_t>(y) * kDisplayWidth + static_cast<std::size_t>(x);
}

// Floyd–Steinberg, only inside the picture's rectangle: error that would cross its edge is
// dropped, so the white margins never collect stray dots.
void Diffuse(const DisplaySums &sums, std::int64_t area, int left, int top, int right, int bottom,
             DisplayPixels &display) {
    constexpr double kMidGrey = 127.5;
    std::array<double, kDisplayWidth * kDisplayHeight> level{};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            level[At(x, y)] = static_cast<double>(sums[At(x, y)]) /
                              (static_cast<double>(area) * static_cast<double>(kLumaScale));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double value = level[At(x, y)];
            const bool dark = value < kMidGrey;
            display.setDark(x, y, dark);
            const double error = value - (dark ? 0.0 : 255.0);
            if (x + 1 < right)
                level[At(x + 1, y)] += error * 7 / 16;
            if (y + 1 < bottom) {
                if (x > left)
                    level[At(x - 1, y + 1)] += error * 3 / 16;
                level[At(x, y + 1)] += error * 5 / 16;
                if (x + 1 < right)
                    level[At(x + 1, y + 1)] += error * 1 / 16;
            }
        }
    }
}

} // namespace

DisplayPixels PreparePicture(const Picture &picture, const PrepareOptions &options) {
    DisplayPixels display;
    const bool layout =
        (picture.keptWidth() == kDisplayWidth || picture.keptWidth() == kHelpLayoutWidth) &&
        picture.keptHeight() == kLayoutHeight;
    const std::int64_t width = layout ? kDisplayWidth : picture.keptWidth();
    const std::int64_t height = layout ? kDisplayHeight : picture.keptHeight();
    if (width == 0 || height == 0)
        return display;

    const Placement place = Place(width, height, options.fill);
    const std::vector<Tap> columns = AxisTaps(width, place.width, place.left, kDisplayWidth);
    const std::vector<Tap> rows = AxisTaps(height, place.height, place.top, kDisplayHeight);

    // Box filter, one pass over the source: each needed source row is read once into column
    // sums, which its taps then spread over the display rows it covers. A display pixel's
    // weights add up to width × height, so its sum is that many times its mean luma.
    DisplaySums sums{};
    std::array<std::int64_t, kDisplayWidth> rowSums{};
    std::int64_t loaded = -1;
    for (const Tap &row : rows) {
        if (row.source != loaded) {
            rowSums.fill(0);
            const auto y = static_cast<std::int32_t>(
                layout && row.source >= kSkippedRow ? row.source + 1 : row.source);
            for (const Tap &column : columns)
                rowSums[static_cast<std::size_t>(column.display)] +=
                    column.weight *
                    Luma(picture.pixel(static_cast<std::int32_t>(column.source), y));
            loaded = row.source;
        }
        for (int x = 0; x < kDisplayWidth; ++x)
            sums[At(x, row.display)] += row.weight * rowSums[static_cast<std::size_t>(x)];
    }

    const std::int64_t area = width * height;
    const auto left = static_cast<int>(std::max<std::int64_t>(0, place.left));
    const auto top = static_cast<int>(std::max<std::int64_t>(0, place.top));
    const auto right =
        static_cast<int>(std::min<std::int64_t>(kDisplayWidth, place.left + place.width));
    const auto bottom =
        static_cast<int>(std::min<std::int64_t>(kDisplayHeight, place.top + place.height));
    if (!options.threshold) {
        Diffuse(sums, area, left, top, right, bottom, display);
        return display;
    }
    // Dark below the threshold: the mean luma times the area, against the threshold times it.
    const std::int64_t limit = *options.threshold * kLumaScale * area;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            display.setDark(x, y, sums[At(x, y)] < limit);
    return display;
}

} // namespace velabrin
