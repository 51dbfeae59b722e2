#include "picture_preparation.h"

#include "picture_limits.h"

#include <algorithm>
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
Placement Place(std::int64_t width, std::int64_t height, PictureSize target, bool fill) {
    const bool wider = width * target.height >= height * target.width;
    Placement place;
    if (wider != fill) {
        place.width = target.width;
        place.height = std::max<std::int64_t>(1, RoundedQuotient(height * target.width, width));
    } else {
        place.height = target.height;
        place.width = std::max<std::int64_t>(1, RoundedQuotient(width * target.height, height));
    }
    // Truncating division: when margin or overflow is odd, its extra pixel goes to the right or
    // the bottom, for fitting and filling alike.
    place.left = (target.width - place.width) / 2;
    place.top = (target.height - place.height) / 2;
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

// Display pixels row by row from the top.
std::size_t Index(int width, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

// A display pixel's neighbour that takes `parts` of its error, out of the kernel's `whole`.
struct ErrorShare {
    int dx;
    int dy;
    int parts;
};
struct DiffusionKernel {
    int whole;
    std::vector<ErrorShare> shares;
};

const DiffusionKernel &KernelOf(Dithering dithering) {
    static const DiffusionKernel floydSteinberg{16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    // Six eighths passed on, two dropped.
    static const DiffusionKernel atkinson{
        8, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};
    return dithering == Dithering::Atkinson ? atkinson : floydSteinberg;
}

// The picture's rectangle on the display, right and bottom exclusive.
struct Covered {
    int left, top, right, bottom;
};

// Error diffusion, only inside the picture's rectangle: error that would cross its edge is
// dropped, so the white margins never collect stray dots. Each neighbour's share is added as
// error × parts / whole, in the order the pixels are visited: the very arithmetic
// Floyd–Steinberg always did here, so its pictures do not change by a single pixel.
void Diffuse(const std::vector<std::int64_t> &sums, std::int64_t area, const Covered &covered,
             const DiffusionKernel &kernel, DisplayPixels &display) {
    constexpr double kMidGrey = 127.5;
    const int width = display.width();
    const auto at = [width](int x, int y) { return Index(width, x, y); };
    std::vector<double> level(sums.size());
    for (int y = covered.top; y < covered.bottom; ++y)
        for (int x = covered.left; x < covered.right; ++x)
            level[at(x, y)] = static_cast<double>(sums[at(x, y)]) /
                              (static_cast<double>(area) * static_cast<double>(kLumaScale));
    for (int y = covered.top; y < covered.bottom; ++y) {
        for (int x = covered.left; x < covered.right; ++x) {
            const double value = level[at(x, y)];
            const bool dark = value < kMidGrey;
            display.setDark(x, y, dark);
            const double error = value - (dark ? 0.0 : 255.0);
            for (const ErrorShare &share : kernel.shares) {
                const int nx = x + share.dx, ny = y + share.dy;
                if (nx >= covered.left && nx < covered.right && ny < covered.bottom)
                    level[at(nx, ny)] += error * share.parts / kernel.whole;
            }
        }
    }
}

// The classic recursive Bayer matrix: successive thresholds lie as far apart as the tile allows,
// so every level is an even, fine pattern (half of them a checkerboard).
constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Dark where the mean luma is below (m + ½) / 64 of white, m the matrix's entry at the display
// pixel: a level l leaves round(64 l / 255) pixels of each tile light, black stays all dark and
// white all light. Compared in whole numbers, sums against the threshold times the area.
void Order(const std::vector<std::int64_t> &sums, std::int64_t area, const Covered &covered,
           DisplayPixels &display) {
    for (int y = covered.top; y < covered.bottom; ++y)
        for (int x = covered.left; x < covered.right; ++x) {
            const std::int64_t sum = sums[Index(display.width(), x, y)];
            const std::int64_t limit = (2 * kBayer[y % 8][x % 8] + 1) * kWhiteLuma * area;
            display.setDark(x, y, 128 * sum < limit);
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
    // scaling would smear them all. Only where the conversion reads that layout: turned a
    // quarter, the LCD reads a picture of its upright size like any other display.
    const PictureSize reading = ReadingSize(m_options.display, m_options.mounting);
    m_layout = reading.height > m_size.height &&
               (uprightWidth == reading.width || uprightWidth == kDrawnWidth) &&
               uprightHeight == reading.height;
    const std::int64_t scaledWidth = m_layout ? m_size.width : uprightWidth;
    const std::int64_t scaledHeight = m_layout ? m_size.height : uprightHeight;
    m_area = scaledWidth * scaledHeight;
    m_darkness.assign(
        static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_size.height), 0);
    if (m_area == 0)
        return std::nullopt;

    const Placement place = Place(scaledWidth, scaledHeight, m_size, m_options.fill);
    m_columns = AxisTaps(scaledWidth, place.width, place.left, m_size.width);
    m_rows = AxisTaps(scaledHeight, place.height, place.top, m_size.height);
    m_left = static_cast<int>(std::max<std::int64_t>(0, place.left));
    m_top = static_cast<int>(std::max<std::int64_t>(0, place.top));
    m_right = static_cast<int>(std::min<std::int64_t>(m_size.width, place.left + place.width));
    m_bottom = static_cast<int>(std::min<std::int64_t>(m_size.height, place.top + place.height));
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
    const int lineSize = column ? m_size.height : m_size.width;
    const Position start = UprightPosition(m_orientation, x, y, m_storedWidth, m_storedHeight);
    std::int64_t fixed = column ? start.x : start.y;
    // The conversion's own layout: its skipped row and its 85th column never reach the display.
    if (m_layout) {
        if (!column && fixed == kSkippedRow)
            return;
        if (column && fixed >= kLayoutWidth)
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
            if (!column && moving >= kLayoutWidth)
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
                m_darkness[column ? Index(m_size.width, tap.display, i)
                                  : Index(m_size.width, i, tap.display)] += tap.weight * value;
        }
    }
}

DisplayPixels PicturePreparation::result() const {
    DisplayPixels display(m_size.width, m_size.height);
    if (m_area == 0)
        return display;
    // Each display pixel's weights add up to the area, so its sum is that many times its mean
    // luma.
    std::vector<std::int64_t> sums(m_darkness.size());
    for (std::size_t i = 0; i < sums.size(); ++i)
        sums[i] = kWhiteLuma * m_area - m_darkness[i];
    const Covered covered{m_left, m_top, m_right, m_bottom};
    if (!m_options.threshold) {
        if (m_options.dithering == Dithering::Bayer)
            Order(sums, m_area, covered, display);
        else
            Diffuse(sums, m_area, covered, KernelOf(m_options.dithering), display);
        return display;
    }
    // Dark below the threshold: the mean luma times the area, against the threshold times it.
    const std::int64_t limit = *m_options.threshold * kLumaScale * m_area;
    for (int y = m_top; y < m_bottom; ++y)
        for (int x = m_left; x < m_right; ++x)
            display.setDark(x, y, sums[Index(m_size.width, x, y)] < limit);
    return display;
}

DisplayPixels PreparePicture(const Picture &picture, const PrepareOptions &options) {
    PicturePreparation preparation(options, PictureKind::Unknown);
    if (preparation.begin(picture.keptWidth(), picture.keptHeight(), Orientation::Upright))
        return preparation.result();
    std::vector<PixelColor> row(static_cast<std::size_t>(picture.keptWidth()));
    for (std::int32_t y = 0; y < picture.keptHeight(); ++y) {
        for (std::int32_t x = 0; x < picture.keptWidth(); ++x)
            row[static_cast<std::size_t>(x)] = picture.pixel(x, y);
        preparation.put(0, y, row.data(), picture.keptWidth());
    }
    return preparation.result();
}

} // namespace velabrin
