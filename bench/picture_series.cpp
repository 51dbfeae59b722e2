#include "picture_series.h"

#include "bmp_writer.h"
#include "picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace velabrin::bench {
namespace {

constexpr int kWidth = 85;
constexpr int kHeight = 49;

// A pixel's value is its colour read as 0xBBGGRR: light above 100000, dark below 1000, and in
// between it keeps the bit of the pixel above. Each list holds colours right at those edges
// beside the ones a drawing program offers (pure red is dark, pure green and yellow in between).
constexpr std::array<PixelColor, 8> kNotLight = {0x000000, 999,      1000,     100000,
                                                 0x0000FF, 0x00FF00, 0x00FFFF, 0x007F40};
constexpr std::array<PixelColor, 5> kLight = {100001, 0xFFFFFF, 0xFF0000, 0x808080, 0x020000};

class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    // mt19937's sequence is the same everywhere, unlike the standard distributions'.
    std::uint32_t below(std::uint32_t limit) { return m_engine() % limit; }
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    PixelColor anyColor() { return static_cast<PixelColor>(m_engine() & 0xFFFFFF); }

private:
    std::mt19937 m_engine;
};

struct Colors {
    std::vector<PixelColor> table;
    std::uint32_t light = 0;    // an index of a light colour
    std::uint32_t notLight = 0; // and of one that is not
};

Colors PickColors(Dice &dice, std::uint32_t count) {
    Colors colors;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t from = dice.below(3);
        colors.table.push_back(from == 0   ? kNotLight[dice.below(kNotLight.size())]
                               : from == 1 ? kLight[dice.below(kLight.size())]
                                           : dice.anyColor());
    }
    // Either order in a two-colour file: a 1 bit is not always the light one.
    colors.light = dice.below(2);
    colors.notLight = 1 - colors.light;
    colors.table[colors.light] = kLight[dice.below(kLight.size())];
    colors.table[colors.notLight] = kNotLight[dice.below(kNotLight.size())];
    return colors;
}

// Colour indices, top row first: noise, overlapping shapes, or columns of runs, so that light
// pixels sit above in-between ones in every way.
std::vector<std::uint32_t> Draw(Dice &dice, std::uint32_t colorCount) {
    std::vector<std::uint32_t> grid(kWidth * kHeight, dice.below(colorCount));
    const auto at = [&grid](int x, int y) -> std::uint32_t & { return grid[y * kWidth + x]; };
    const std::uint32_t style = dice.below(3);
    if (style == 0) {
        const std::uint32_t density = 5 + dice.below(90);
        for (std::uint32_t &cell : grid)
            if (dice.chance(density))
                cell = dice.below(colorCount);
    } else if (style == 1) {
        const std::uint32_t shapes = 2 + dice.below(8);
        for (std::uint32_t s = 0; s < shapes; ++s) {
            const int cx = static_cast<int>(dice.below(kWidth));
            const int cy = static_cast<int>(dice.below(kHeight));
            const int rx = 1 + static_cast<int>(dice.below(30));
            const int ry = 1 + static_cast<int>(dice.below(20));
            const bool ellipse = dice.chance(50);
            const std::uint32_t index = dice.below(colorCount);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int dx = x - cx, dy = y - cy;
                    const bool inside =
                        ellipse ? dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry
                                : std::abs(dx) <= rx && std::abs(dy) <= ry;
                    if (inside)
                        at(x, y) = index;
                }
        }
    } else {
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight;) {
                const int run = 1 + static_cast<int>(dice.below(7));
                const std::uint32_t index = dice.below(colorCount);
                for (int end = std::min(kHeight, y + run); y < end; ++y)
                    at(x, y) = index;
            }
    }
    return grid;
}

bool Write(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

std::vector<std::string> WritePictureSeries(const std::filesystem::path &folder, int count) {
    constexpr std::array<std::uint16_t, 6> kDepths = {1, 1, 1, 4, 8, 24};
    std::vector<std::string> paths;
    for (int n = 0; n < count; ++n) {
        Dice dice(0x5EED0000u + static_cast<std::uint32_t>(n));
        const std::uint16_t depth = kDepths[static_cast<std::size_t>(n) % kDepths.size()];
        // A 24-bit picture draws from a table of its own too, written out as colours.
        const std::uint32_t colorCount = depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 256 : 24;
        const Colors colors = PickColors(dice, colorCount);
        std::vector<std::uint32_t> grid = Draw(dice, colorCount);
        // The picture's number in the top row, light for a 1, makes every one's banks differ.
        for (int bit = 0; bit < 10; ++bit)
            grid[static_cast<std::size_t>(bit)] = (n >> bit & 1) ? colors.light : colors.notLight;

        testing::BmpFixture fixture;
        fixture.width = kWidth;
        fixture.height = kHeight;
        fixture.bitsPerPixel = depth;
        if (depth <= 8)
            fixture.palette = colors.table;
        fixture.pixel = [&](int x, int y) {
            const std::uint32_t index = grid[static_cast<std::size_t>(y * kWidth + x)];
            return depth <= 8 ? index : static_cast<std::uint32_t>(colors.table[index]);
        };
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.bmp", n);
        const std::filesystem::path path = folder / name;
        if (!Write(path, testing::MakeBmp(fixture)))
            return {};
        paths.push_back(path.string());
    }
    return paths;
}

} // namespace velabrin::bench
