#include "picture_preparation.h"

#include "picture_limits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace velabrin {
namespace {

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

// How much of one display pixel each source pixel covers along one axis. With `size` source
// pixels scaled to `scaled`, a source pixel is `scaled` units long and a scaled pixel `size`
// units, so the overlaps are whole numbers and a display pixel's add up to exactly `size`. Only
// the display pixels the scaled picture reaches get taps. Sizes stay within
// kStreamedPicturePixels, so every product below fits 64 bits.
PicturePreparation::Axis AxisTaps(std::int64_t size, std::int64_t scaled, std::int64_t offset,
                                  int displaySize) {
    PicturePreparation::Axis axis;
    axis.first.reserve(static_cast<std::size_t>(size + 1));
    axis.taps.reserve(static_cast<std::size_t>(size + displaySize));
    for (std::int64_t s = 0; s < size; ++s) {
        axis.first.push_back(static_cast<std::uint32_t>(axis.taps.size()));
        // Source pixel s spans [s·scaled, (s+1)·scaled); scaled pixel u spans [u·size, ...).
        const std::int64_t first = std::max(s * scaled / size, -offset);
        const std::int64_t last = std::min(((s + 1) * scaled - 1) / size, displaySize - 1 - offset);
        for (std::int64_t u = first; u <= last; ++u) {
            const std::int64_t weight =
                std::min((s + 1) * scaled, (u + 1) * size) - std::max(s * scaled, u * size);
            axis.taps.push_back({static_cast<int>(u + offset), weight});
        }
    }
    axis.first.push_back(static_cast<std::uint32_t>(axis.taps.size()));
    return axis;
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

std::int32_t PicturePreparation::reducibleTo() const {
    return kReducedWholeSide;
}

std::optional<LoadFailure> PicturePreparation::begin(std::int32_t width, std::int32_t height,
                                                     Orientation orientation) {
    m_orientation = orientation;
    m_storedWidth = width;
    m_storedHeight = height;
    const bool swap = SwapsSides(orientation);
    const std::int64_t uprightWidth = swap ? height : width;
    const std::int64_t uprightHeight = swap ? width : height;
    if (auto failure =
            CheckWholePictureSize(uprightWidth, uprightHeight, m_kind, kStreamedPicturePixels))
        return failure;
    // Dropping the row the conversion never reads keeps the other 48 rows pixel for pixel, where
    // scaling would smear them all.
    m_layout = (uprightWidth == kDisplayWidth || uprightWidth == kDrawnWidth) &&
               uprightHeight == kLayoutHeight;
    const std::int64_t scaledWidth = m_layout ? kDisplayWidth : uprightWidth;
    const std::int64_t scaledHeight = m_layout ? kDisplayHeight : uprightHeight;
    m_area = scaledWidth * scaledHeight;
    m_darkness.assign(std::size_t{kDisplayWidth} * kDisplayHeight, 0);
    if (m_area == 0)
        return std::nullopt;

    const Placement place = Place(scaledWidth, scaledHeight, m_options.fill);
    m_columns = AxisTaps(scaledWidth, place.width, place.left, kDisplayWidth);
    m_rows = AxisTaps(scaledHeight, place.height, place.top, kDisplayHeight);
    m_left = static_cast<int>(std::max<std::int64_t>(0, place.left));
    m_top = static_cast<int>(std::max<std::int64_t>(0, place.top));
    m_right = static_cast<int>(std::min<std::int64_t>(kDisplayWidth, place.left + place.width));
    m_bottom = static_cast<int>(std::min<std::int64_t>(kDisplayHeight, place.top + place.height));
    return std::nullopt;
}

void PicturePreparation::put(std::int32_t x, std::int32_t y, const PixelColor *colors,
                             std::int32_t count) {
    if (m_area == 0)
        return;
    // A stored row is an upright row, or for a picture on its side an upright column. Either
    // way one upright coordinate stays fixed along it: its darkness is gathered along the other
    // axis first, then spread over the fixed coordinate's display pixels, so each pixel costs a
    // tap or two however large the picture.
    const bool column = SwapsSides(m_orientation);
    const Axis &along = column ? m_rows : m_columns;
    const Axis &across = column ? m_columns : m_rows;
    const int lineSize = column ? kDisplayHeight : kDisplayWidth;
    const Position start = UprightPosition(m_orientation, x, y, m_storedWidth, m_storedHeight);
    std::int64_t fixed = column ? start.x : start.y;
    // The conversion's own layout: its skipped row and its 85th column never reach the display.
    if (m_layout) {
        if (!column && fixed == kSkippedRow)
            return;
        if (column && fixed >= kDisplayWidth)
            return;
        if (!column && fixed > kSkippedRow)
            --fixed;
    }
    const std::uint32_t acrossFirst = across.first[static_cast<std::size_t>(fixed)];
    const std::uint32_t acrossEnd = across.first[static_cast<std::size_t>(fixed) + 1];
    if (acrossFirst == acrossEnd)
        return; // cropped away

    m_line.assign(static_cast<std::size_t>(lineSize), 0);
    bool any = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t darkness = kWhiteLuma - Luma(colors[i]);
        if (darkness == 0)
            continue;
        const Position at = UprightPosition(m_orientation, x + i, y, m_storedWidth, m_storedHeight);
        std::int64_t moving = column ? at.y : at.x;
        if (m_layout) {
            if (column && moving == kSkippedRow)
                continue;
            if (column && moving > kSkippedRow)
                --moving;
            if (!column && moving >= kDisplayWidth)
                continue;
        }
        const auto s = static_cast<std::size_t>(moving);
        for (std::uint32_t t = along.first[s]; t < along.first[s + 1]; ++t)
            m_line[static_cast<std::size_t>(along.taps[t].display)] +=
                along.taps[t].weight * darkness;
        any = true;
    }
    if (!any)
        return;
    for (std::uint32_t t = acrossFirst; t < acrossEnd; ++t) {
        const Tap &tap = across.taps[t];
        for (int i = 0; i < lineSize; ++i) {
            const std::int64_t value = m_line[static_cast<std::size_t>(i)];
            if (value != 0)
                m_darkness[column ? At(tap.display, i) : At(i, tap.display)] += tap.weight * value;
        }
    }
}

DisplayPixels PicturePreparation::result() const {
    DisplayPixels display;
    if (m_area == 0)
        return display;
    // Each display pixel's weights add up to the area, so its sum is that many times its mean
    // luma.
    DisplaySums sums{};
    for (std::size_t i = 0; i < sums.size(); ++i)
        sums[i] = kWhiteLuma * m_area - m_darkness[i];
    if (!m_options.threshold) {
        Diffuse(sums, m_area, m_left, m_top, m_right, m_bottom, display);
        return display;
    }
    // Dark below the threshold: the mean luma times the area, against the threshold times it.
    const std::int64_t limit = *m_options.threshold * kLumaScale * m_area;
    for (int y = m_top; y < m_bottom; ++y)
        for (int x = m_left; x < m_right; ++x)
            display.setDark(x, y, sums[At(x, y)] < limit);
    return display;
}

DisplayPixels PreparePicture(const Picture &picture, const PrepareOptions &options) {
    PicturePreparation preparation(options, PictureKind::Unknown);
    if (preparation.begin(picture.keptWidth(), picture.keptHeight(), Orientation::Upright))
        return DisplayPixels();
    std::vector<PixelColor> row(static_cast<std::size_t>(picture.keptWidth()));
    for (std::int32_t y = 0; y < picture.keptHeight(); ++y) {
        for (std::int32_t x = 0; x < picture.keptWidth(); ++x)
            row[static_cast<std::size_t>(x)] = picture.pixel(x, y);
        preparation.put(0, y, row.data(), picture.keptWidth());
    }
    return preparation.result();
}

} // namespace velabrin
