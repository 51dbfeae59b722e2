#include "picture_preparation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using ColorAt = std::function<PixelColor(int x, int y)>;
using DarkAt = std::function<bool(int x, int y)>;

Picture WholePicture(int width, int height, const ColorAt &color) {
    Picture picture(width, height, kBlack, PictureExtent::Whole);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, color(x, y));
    return picture;
}

PixelColor Grey(int level) {
    const auto value = static_cast<std::uint8_t>(level);
    return MakePixelColor(value, value, value);
}

// An irregular black and white drawing: a copy shifted by a row or a column differs from it.
bool Mark(int x, int y) {
    return (x * x + 3 * y) % 7 < 3 || x == y;
}

ColorAt BlackWhere(const DarkAt &dark) {
    return [dark](int x, int y) { return dark(x, y) ? kBlack : kWhite; };
}

// The display as rows of '#' (dark) and '.' (light), so a failure shows where it differs.
std::string Drawing(const DisplayPixels &pixels) {
    std::string text;
    for (int y = 0; y < kDisplayHeight; ++y) {
        for (int x = 0; x < kDisplayWidth; ++x)
            text += pixels.dark(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

std::string Drawing(const DarkAt &dark) {
    DisplayPixels pixels;
    for (int y = 0; y < kDisplayHeight; ++y)
        for (int x = 0; x < kDisplayWidth; ++x)
            pixels.setDark(x, y, dark(x, y));
    return Drawing(pixels);
}

struct Rect {
    int left, top, right, bottom; // right and bottom exclusive

    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int area() const { return (right - left) * (bottom - top); }
};

constexpr Rect kWholeDisplay{0, 0, kDisplayWidth, kDisplayHeight};

int DarkCount(const DisplayPixels &pixels, const Rect &rect) {
    int dark = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            dark += pixels.dark(x, y);
    return dark;
}

double DarkShare(const DisplayPixels &pixels, const Rect &rect) {
    return static_cast<double>(DarkCount(pixels, rect)) / rect.area();
}

PrepareOptions Fill() {
    PrepareOptions options;
    options.fill = true;
    return options;
}

PrepareOptions Threshold(int level) {
    PrepareOptions options;
    options.threshold = level;
    return options;
}

// ---------------------------------------------------------------------------------------------

struct OptionsCase {
    const char *name;
    PrepareOptions options;
};

// A picture that is already black and white at the display's size needs nothing done to it,
// fitted or filled, diffused or thresholded.
class BlackAndWhiteTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(BlackAndWhiteTest, DisplaySizedPictureIsCopied) {
    const Picture picture = WholePicture(kDisplayWidth, kDisplayHeight, BlackWhere(Mark));
    EXPECT_EQ(Drawing(PreparePicture(picture, GetParam().options)), Drawing(Mark));
}

// The conversion's own 84 × 49 layout, and the 85 × 49 one the help tells users to draw: row 8
// is never shown, so it is dropped and the rows below it move up one, rather than 49 rows being
// squashed into 48; an 85th column is cut, as the preview cuts it.
TEST_P(BlackAndWhiteTest, LayoutSizedPictureDropsTheSkippedRow) {
    for (int width : {kDisplayWidth, kDisplayWidth + 1}) {
        const Picture picture = WholePicture(width, kDisplayHeight + 1, [](int x, int y) {
            if (y == 8 || x == kDisplayWidth)
                return kBlack;
            return Mark(x, y < 8 ? y : y - 1) ? kBlack : kWhite;
        });
        EXPECT_EQ(Drawing(PreparePicture(picture, GetParam().options)), Drawing(Mark)) << width;
    }
}

// Transparent pixels, and those a run-length file skips, are the white ground.
TEST_P(BlackAndWhiteTest, UncoveredPixelsAreWhite) {
    const Picture picture = WholePicture(
        kDisplayWidth, kDisplayHeight, [](int x, int y) { return Mark(x, y) ? kBlack : kNoPixel; });
    EXPECT_EQ(Drawing(PreparePicture(picture, GetParam().options)), Drawing(Mark));
}

INSTANTIATE_TEST_SUITE_P(Options, BlackAndWhiteTest,
                         ::testing::Values(OptionsCase{"fit_diffused", {false, {}}},
                                           OptionsCase{"fill_diffused", {true, {}}},
                                           OptionsCase{"fit_threshold_128", {false, 128}},
                                           OptionsCase{"fill_threshold_128", {true, 128}},
                                           OptionsCase{"fit_threshold_1", {false, 1}},
                                           OptionsCase{"fill_threshold_255", {true, 255}}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct PlacementCase {
    const char *name;
    int width;
    int height;
    bool fill;
    Rect dark; // where the black picture lands; everything else is white ground
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, BlackPictureCoversItsScaledRectangle) {
    const PlacementCase &c = GetParam();
    PrepareOptions options;
    options.fill = c.fill;
    const Picture picture = WholePicture(c.width, c.height, [](int, int) { return kBlack; });
    EXPECT_EQ(Drawing(PreparePicture(picture, options)),
              Drawing([&c](int x, int y) { return c.dark.contains(x, y); }));
}

// Fitting scales by the tighter of 84 / width and 48 / height and rounds the other side to the
// nearest pixel (a half rounds up), never below one pixel. An odd margin puts its extra pixel
// on the right or at the bottom.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PlacementTest,
    ::testing::Values(
        PlacementCase{"wide_halved", 168, 48, false, {0, 12, 84, 36}},
        PlacementCase{"wide_odd_margin", 84, 21, false, {0, 13, 84, 34}},
        PlacementCase{"wide_rounded_down", 200, 99, false, {0, 3, 84, 45}},    // 41.58 rows
        PlacementCase{"wide_half_rounds_up", 168, 45, false, {0, 12, 84, 35}}, // 22.5 rows
        PlacementCase{"tall_same_scale", 30, 48, false, {27, 0, 57, 48}},
        PlacementCase{"tall_odd_margin", 31, 48, false, {26, 0, 57, 48}},
        PlacementCase{"tall_reduced", 100, 200, false, {30, 0, 54, 48}},
        PlacementCase{"small_enlarged_to_fit", 21, 12, false, kWholeDisplay},
        PlacementCase{"one_pixel", 1, 1, false, {18, 0, 66, 48}},
        PlacementCase{"thin_row", 1000, 1, false, {0, 23, 84, 24}},
        PlacementCase{"thin_column", 1, 1000, false, {41, 0, 42, 48}},
        PlacementCase{"fill_one_pixel", 1, 1, true, kWholeDisplay},
        PlacementCase{"fill_thin_row", 1000, 1, true, kWholeDisplay},
        PlacementCase{"fill_tall", 30, 48, true, kWholeDisplay}),
    [](const auto &info) { return std::string(info.param.name); });

// Diffused error stops at the picture's edge: a grey picture's margins get no stray dots.
TEST(PrepareMarginTest, GreyPictureLeavesMarginsWhite) {
    const struct {
        const char *name;
        int width;
        int height;
        Rect picture;
    } cases[] = {
        {"wide", 168, 48, {0, 12, 84, 36}},
        {"tall", 31, 48, {26, 0, 57, 48}},
    };
    for (const auto &c : cases) {
        for (int level : {64, 128, 200}) {
            const DisplayPixels pixels = PreparePicture(
                WholePicture(c.width, c.height, [level](int, int) { return Grey(level); }), {});
            EXPECT_EQ(DarkCount(pixels, kWholeDisplay), DarkCount(pixels, c.picture))
                << c.name << " at grey " << level << ":\n"
                << Drawing(pixels);
            EXPECT_NEAR(DarkShare(pixels, c.picture), 1 - level / 255.0, 0.03)
                << c.name << " at grey " << level;
        }
    }
}

// ---------------------------------------------------------------------------------------------

struct CropCase {
    const char *name;
    int width;
    int height;
    int block; // each pixel of the drawing is block × block pixels of the picture
    int dx;    // display (x, y) shows the drawing's (x + dx, y + dy)
    int dy;
};

class FillCropTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(FillCropTest, OverflowIsCroppedAboutTheCentre) {
    const CropCase &c = GetParam();
    const Picture picture = WholePicture(c.width, c.height, [&c](int x, int y) {
        return Mark(x / c.block, y / c.block) ? kBlack : kWhite;
    });
    EXPECT_EQ(Drawing(PreparePicture(picture, Fill())),
              Drawing([&c](int x, int y) { return Mark(x + c.dx, y + c.dy); }));
}

// Filling scales by the looser of the two ratios. An odd overflow loses its extra pixel on the
// right or at the bottom. Halving 2 × 2 blocks of one colour keeps them pure.
INSTANTIATE_TEST_SUITE_P(Sizes, FillCropTest,
                         ::testing::Values(CropCase{"wide", 168, 48, 1, 42, 0},
                                           CropCase{"wide_one_over", 85, 48, 1, 0, 0},
                                           CropCase{"wide_three_over", 87, 48, 1, 1, 0},
                                           CropCase{"tall", 84, 100, 1, 0, 26},
                                           CropCase{"tall_odd", 84, 101, 1, 0, 26},
                                           CropCase{"wide_halved", 336, 96, 2, 42, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// A one-pixel checkerboard halved averages every display pixel to 127.5: sampling single
// pixels instead would give one uniform colour.
TEST(PrepareScalingTest, ReductionAveragesAreas) {
    const Picture checker = WholePicture(2 * kDisplayWidth, 2 * kDisplayHeight, [](int x, int y) {
        return (x + y) % 2 == 0 ? kBlack : kWhite;
    });
    EXPECT_EQ(DarkCount(PreparePicture(checker, Threshold(128)), kWholeDisplay),
              kWholeDisplay.area());
    EXPECT_EQ(DarkCount(PreparePicture(checker, Threshold(127)), kWholeDisplay), 0);
    EXPECT_NEAR(DarkShare(PreparePicture(checker, {}), kWholeDisplay), 0.5, 0.03);
}

// Five pixels across, 16.8 display pixels each, fill 84 × 17 rows from row 15. Display column
// 16 takes 4/5 of pixel 0 (black) and 1/5 of pixel 1 (white): luminance 51. Column 33 takes
// 3/5 of pixel 1 and 2/5 of pixel 2 (black): 153.
TEST(PrepareScalingTest, BoundaryPixelsMixByCoverage) {
    const Picture stripes =
        WholePicture(5, 1, [](int x, int) { return x % 2 == 0 ? kBlack : kWhite; });
    const struct {
        int column;
        int threshold;
        bool dark;
    } cases[] = {
        {16, 51, false}, {16, 52, true}, {33, 153, false}, {33, 154, true},
        {0, 1, true},    {83, 1, true},  {20, 255, false},
    };
    for (const auto &c : cases) {
        const DisplayPixels pixels = PreparePicture(stripes, Threshold(c.threshold));
        for (int y = 15; y < 32; ++y)
            EXPECT_EQ(pixels.dark(c.column, y), c.dark)
                << "column " << c.column << ", row " << y << ", threshold " << c.threshold;
        EXPECT_FALSE(pixels.dark(c.column, 14));
        EXPECT_FALSE(pixels.dark(c.column, 32));
    }
}

// ---------------------------------------------------------------------------------------------

struct ThresholdCase {
    const char *name;
    PixelColor color;
    int threshold;
    bool dark;
};

class ThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdTest, DarkBelowTheThreshold) {
    const ThresholdCase &c = GetParam();
    const Picture picture =
        WholePicture(kDisplayWidth, kDisplayHeight, [&c](int, int) { return c.color; });
    const DisplayPixels pixels = PreparePicture(picture, Threshold(c.threshold));
    EXPECT_EQ(DarkCount(pixels, kWholeDisplay), c.dark ? kWholeDisplay.area() : 0);
}

// Luminance is 0.299 red + 0.587 green + 0.114 blue. Red 255 is 76.245, green 255 is 149.685,
// blue 255 is 29.07; 255, 255, 254 is 254.886. Threshold 255 is the highest there is, so pure
// white never turns dark.
INSTANTIATE_TEST_SUITE_P(
    Levels, ThresholdTest,
    ::testing::Values(ThresholdCase{"black_at_0_is_light", kBlack, 0, false},
                      ThresholdCase{"black_at_1", kBlack, 1, true},
                      ThresholdCase{"grey_128_at_128_is_light", Grey(128), 128, false},
                      ThresholdCase{"grey_128_at_129", Grey(128), 129, true},
                      ThresholdCase{"white_at_255_is_light", kWhite, 255, false},
                      ThresholdCase{"nearly_white_at_255", MakePixelColor(255, 255, 254), 255,
                                    true},
                      ThresholdCase{"red_at_76_is_light", MakePixelColor(255, 0, 0), 76, false},
                      ThresholdCase{"red_at_77", MakePixelColor(255, 0, 0), 77, true},
                      ThresholdCase{"green_at_149_is_light", MakePixelColor(0, 255, 0), 149, false},
                      ThresholdCase{"green_at_150", MakePixelColor(0, 255, 0), 150, true},
                      ThresholdCase{"blue_at_29_is_light", MakePixelColor(0, 0, 255), 29, false},
                      ThresholdCase{"blue_at_30", MakePixelColor(0, 0, 255), 30, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// Error diffusion keeps a grey field's mean: the dark share is 1 − level / 255, spread as a
// fine pattern; every 4 × 4 tile holds both dark and light pixels, none is a solid block.
TEST(PrepareDiffusionTest, GreyFieldBecomesAFinePattern) {
    for (int level : {64, 128, 191}) {
        const DisplayPixels pixels = PreparePicture(
            WholePicture(kDisplayWidth, kDisplayHeight, [level](int, int) { return Grey(level); }),
            {});
        EXPECT_NEAR(DarkShare(pixels, kWholeDisplay), 1 - level / 255.0, 0.02) << level;
        for (int top = 0; top < kDisplayHeight; top += 4) {
            for (int left = 0; left < kDisplayWidth; left += 4) {
                const int dark = DarkCount(pixels, {left, top, left + 4, top + 4});
                EXPECT_TRUE(dark > 0 && dark < 16)
                    << "grey " << level << ", tile at " << left << "," << top << ":\n"
                    << Drawing(pixels);
            }
        }
    }
}

// Alone on a ground that passes on no error, a pixel turns dark only below mid-grey (127.5);
// the error it passes on leaves its neighbours as they were.
TEST(PrepareDiffusionTest, LonePixelIsDarkOnlyBelowMidGrey) {
    for (PixelColor ground : {kWhite, kBlack}) {
        for (int level : {127, 128}) {
            const Picture picture =
                WholePicture(kDisplayWidth, kDisplayHeight, [ground, level](int x, int y) {
                    return x == 40 && y == 20 ? Grey(level) : ground;
                });
            const DisplayPixels pixels = PreparePicture(picture, {});
            const bool dark = level < 128;
            EXPECT_EQ(pixels.dark(40, 20), dark) << "grey " << level << " on " << ground;
            const int groundDark = ground == kBlack ? kWholeDisplay.area() - 1 : 0;
            EXPECT_EQ(DarkCount(pixels, kWholeDisplay), groundDark + dark)
                << "grey " << level << " on " << ground << ":\n"
                << Drawing(pixels);
        }
    }
}

// Black at the left to white at the right: seven bands of twelve columns, each lighter than the
// one before it.
TEST(PrepareDiffusionTest, GradientLightensFromLeftToRight) {
    const int width = 10 * kDisplayWidth;
    const Picture gradient = WholePicture(
        width, 10 * kDisplayHeight, [width](int x, int) { return Grey(x * 255 / (width - 1)); });
    const DisplayPixels pixels = PreparePicture(gradient, {});
    std::vector<double> shares;
    for (int left = 0; left < kDisplayWidth; left += 12)
        shares.push_back(DarkShare(pixels, {left, 0, left + 12, kDisplayHeight}));
    EXPECT_GT(shares.front(), 0.8);
    EXPECT_LT(shares.back(), 0.2);
    for (std::size_t band = 1; band < shares.size(); ++band)
        EXPECT_LT(shares[band], shares[band - 1]) << "band " << band << ":\n" << Drawing(pixels);
}

// A decoder gives stored rows in any order and in pieces, and says how to turn them upright;
// the result is that of the upright picture given whole. The drawing has no symmetry, so a wrong
// turn or a row counted twice changes it. Sizes: one reduced, one of the conversion's layout.
struct StreamCase {
    const char *name;
    Orientation orientation;
    int uprightWidth;
    int uprightHeight;
    // Which upright pixel the stored pixel (x, y) of a w × h stored picture is, as Exif defines
    // the orientation: 6 says the stored picture is to be turned clockwise to be seen.
    std::function<Position(int x, int y, int w, int h)> shows;
};

class StreamedPreparationTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamedPreparationTest, AnyOrderAndTurnGiveTheUprightResult) {
    const StreamCase &c = GetParam();
    const ColorAt upright = [](int x, int y) { return Grey((x * 37 + y * y * 11) % 256); };
    const bool swap = c.orientation >= Orientation::Transposed;
    const int storedWidth = swap ? c.uprightHeight : c.uprightWidth;
    const int storedHeight = swap ? c.uprightWidth : c.uprightHeight;
    for (const PrepareOptions &options : {PrepareOptions{}, PrepareOptions{true, 128}}) {
        const DisplayPixels expected =
            PreparePicture(WholePicture(c.uprightWidth, c.uprightHeight, upright), options);
        PicturePreparation preparation(options, PictureKind::Png);
        ASSERT_FALSE(preparation.begin(storedWidth, storedHeight, c.orientation));
        ASSERT_EQ(preparation.keptRows(), storedHeight);
        ASSERT_EQ(preparation.keptColumns(), storedWidth);
        // Bottom row first, each row in two pieces, right piece first.
        for (int y = storedHeight - 1; y >= 0; --y) {
            std::vector<PixelColor> row;
            for (int x = 0; x < storedWidth; ++x) {
                const Position at = c.shows(x, y, storedWidth, storedHeight);
                row.push_back(upright(at.x, at.y));
            }
            const int half = storedWidth / 2;
            preparation.put(half, y, row.data() + half, storedWidth - half);
            preparation.put(0, y, row.data(), half);
        }
        EXPECT_EQ(Drawing(preparation.result()), Drawing(expected))
            << (options.fill ? "filled, threshold" : "fitted, diffused");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, StreamedPreparationTest,
    ::testing::Values(StreamCase{"upright", Orientation::Upright, 300, 130,
                                 [](int x, int y, int, int) {
                                     return Position{x, y};
                                 }},
                      StreamCase{"mirrored", Orientation::Mirrored, 300, 130,
                                 [](int x, int y, int w, int) {
                                     return Position{w - 1 - x, y};
                                 }},
                      StreamCase{"turned_180", Orientation::Turned180, 300, 130,
                                 [](int x, int y, int w, int h) {
                                     return Position{w - 1 - x, h - 1 - y};
                                 }},
                      StreamCase{"mirrored_vertically", Orientation::MirroredVertically, 300, 130,
                                 [](int x, int y, int, int h) {
                                     return Position{x, h - 1 - y};
                                 }},
                      // The stored top row is the upright left column.
                      StreamCase{"transposed", Orientation::Transposed, 300, 130,
                                 [](int x, int y, int, int) {
                                     return Position{y, x};
                                 }},
                      // The stored top row is the upright right column, read downwards.
                      StreamCase{"turned_clockwise", Orientation::TurnedClockwise, 300, 130,
                                 [](int x, int y, int, int h) {
                                     return Position{h - 1 - y, x};
                                 }},
                      // The stored top row is the upright right column, read upwards.
                      StreamCase{"transversed", Orientation::Transversed, 300, 130,
                                 [](int x, int y, int w, int h) {
                                     return Position{h - 1 - y, w - 1 - x};
                                 }},
                      // The stored top row is the upright left column, read upwards.
                      StreamCase{"turned_anticlockwise", Orientation::TurnedAnticlockwise, 300, 130,
                                 [](int x, int y, int w, int) {
                                     return Position{y, w - 1 - x};
                                 }},
                      StreamCase{"layout_upright", Orientation::Upright, 85, 49,
                                 [](int x, int y, int, int) {
                                     return Position{x, y};
                                 }},
                      StreamCase{"layout_turned_clockwise", Orientation::TurnedClockwise, 85, 49,
                                 [](int x, int y, int, int h) {
                                     return Position{h - 1 - y, x};
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// Nothing of the picture is kept, so it may be as large as a 50-megapixel photo; past that it is
// refused from its size, naming the kind and the limit.
TEST(StreamedPreparationTest, SizeLimitIsFiftyMegapixels) {
    PicturePreparation fits({}, PictureKind::Jpeg);
    EXPECT_FALSE(fits.begin(10000, 5000, Orientation::Upright));
    PicturePreparation turned({}, PictureKind::Jpeg);
    const auto tooLarge = turned.begin(5000, 10001, Orientation::TurnedClockwise);
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->error, BitmapError::PictureTooLarge);
    EXPECT_NE(tooLarge->reason.find("imagem JPEG"), std::string::npos) << tooLarge->reason;
    EXPECT_NE(tooLarge->reason.find("10001 × 5000"), std::string::npos) << tooLarge->reason;
    EXPECT_NE(tooLarge->reason.find("50 megapixels"), std::string::npos) << tooLarge->reason;
}

} // namespace
} // namespace velabrin
