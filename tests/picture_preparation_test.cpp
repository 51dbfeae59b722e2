#include "picture_preparation.h"

#include "display_catalog.h"
#include "pixel_rows.h"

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

std::string Drawing(const DisplayPixels &pixels) {
    return testing::PixelRows(pixels);
}

std::string Drawing(const DarkAt &dark, PictureSize size = {kDisplayWidth, kDisplayHeight}) {
    DisplayPixels pixels(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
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

DisplayDescription Sized(int width, int height) {
    return *DisplayOfSize(width, height, ByteRun::PageColumnsTopBit0).display;
}

DisplayDescription Named(const char *word) {
    return *DisplayNamed(word);
}

Mounting Turned(int rotation) {
    Mounting mounting;
    mounting.rotation = rotation;
    return mounting;
}

PrepareOptions Options(bool fill, std::optional<int> threshold,
                       Dithering dithering = Dithering::FloydSteinberg,
                       const DisplayDescription &display = kLph7xxxDisplay,
                       const Mounting &mounting = {}) {
    PrepareOptions options;
    options.fill = fill;
    options.threshold = threshold;
    options.dithering = dithering;
    options.display = display;
    options.mounting = mounting;
    return options;
}

PrepareOptions Threshold(int level) {
    return Options(false, level);
}

PrepareOptions Dithered(Dithering dithering, const DisplayDescription &display = kLph7xxxDisplay) {
    return Options(false, {}, dithering, display);
}

PictureSize SizeOf(const PrepareOptions &options) {
    return UprightSize(options.display, options.mounting);
}

Picture GreyPicture(PictureSize size, int level) {
    return WholePicture(size.width, size.height, [level](int, int) { return Grey(level); });
}

// ---------------------------------------------------------------------------------------------

// Rows of parameterised tests are named by their `name`.
const auto kCaseName = [](const auto &info) { return std::string(info.param.name); };

struct OptionsCase {
    const char *name;
    PrepareOptions options;
};

// A picture that is already black and white at the display's size needs nothing done to it,
// fitted or filled, dithered in any way or thresholded, on any display.
class BlackAndWhiteTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(BlackAndWhiteTest, DisplaySizedPictureIsCopied) {
    const PictureSize size = SizeOf(GetParam().options);
    const Picture picture = WholePicture(size.width, size.height, BlackWhere(Mark));
    EXPECT_EQ(Drawing(PreparePicture(picture, GetParam().options)), Drawing(Mark, size));
}

// Transparent pixels, and those a run-length file skips, are the white ground.
TEST_P(BlackAndWhiteTest, UncoveredPixelsAreWhite) {
    const PictureSize size = SizeOf(GetParam().options);
    const Picture picture = WholePicture(
        size.width, size.height, [](int x, int y) { return Mark(x, y) ? kBlack : kNoPixel; });
    EXPECT_EQ(Drawing(PreparePicture(picture, GetParam().options)), Drawing(Mark, size));
}

const OptionsCase kLcdCases[] = {
    {"fit_diffused", Options(false, {})},
    {"fill_diffused", Options(true, {})},
    {"fit_threshold_128", Options(false, 128)},
    {"fill_threshold_128", Options(true, 128)},
    {"fit_threshold_1", Options(false, 1)},
    {"fill_threshold_255", Options(true, 255)},
    {"fit_bayer", Options(false, {}, Dithering::Bayer)},
    {"fill_atkinson", Options(true, {}, Dithering::Atkinson)},
};

// Sides that are no multiple of 8, a quarter turn, the largest display there is.
const OptionsCase kOtherDisplayCases[] = {
    {"oled_128x64_diffused", Dithered(Dithering::FloydSteinberg, Named("ssd1306-128x64"))},
    {"oled_128x64_bayer", Dithered(Dithering::Bayer, Named("ssd1306-128x64"))},
    {"odd_100x30_fill_atkinson", Options(true, {}, Dithering::Atkinson, Sized(100, 30))},
    {"odd_100x30_threshold", Options(false, 128, Dithering::Bayer, Sized(100, 30))},
    {"oled_turned_90_fill_diffused",
     Options(true, {}, Dithering::FloydSteinberg, Named("ssd1306-128x64"), Turned(90))},
    {"lcd_turned_270_bayer", Options(false, {}, Dithering::Bayer, kLph7xxxDisplay, Turned(270))},
    {"lcd_turned_180_diffused",
     Options(false, {}, Dithering::FloydSteinberg, kLph7xxxDisplay, Turned(180))},
    {"largest_display_atkinson", Dithered(Dithering::Atkinson, Sized(800, 480))},
};

INSTANTIATE_TEST_SUITE_P(Lcd, BlackAndWhiteTest, ::testing::ValuesIn(kLcdCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(OtherDisplays, BlackAndWhiteTest, ::testing::ValuesIn(kOtherDisplayCases),
                         kCaseName);

class LayoutPictureTest : public ::testing::TestWithParam<OptionsCase> {};

// The conversion's own 84 × 49 layout, and the 85 × 49 one the help tells users to draw: row 8
// is never shown, so it is dropped and the rows below it move up one, rather than 49 rows being
// squashed into 48; an 85th column is cut, as the preview cuts it.
TEST_P(LayoutPictureTest, LayoutSizedPictureDropsTheSkippedRow) {
    for (int width : {kDisplayWidth, kDisplayWidth + 1}) {
        const Picture picture = WholePicture(width, kDisplayHeight + 1, [](int x, int y) {
            if (y == 8 || x == kDisplayWidth)
                return kBlack;
            return Mark(x, y < 8 ? y : y - 1) ? kBlack : kWhite;
        });
        EXPECT_EQ(Drawing(PreparePicture(picture, GetParam().options)), Drawing(Mark)) << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Lcd, LayoutPictureTest, ::testing::ValuesIn(kLcdCases), kCaseName);

// ---------------------------------------------------------------------------------------------

struct PlacementCase {
    const char *name;
    int width;
    int height;
    bool fill;
    Rect dark; // where the black picture lands; everything else is white ground
    DisplayDescription display = kLph7xxxDisplay;
    int rotation = 0;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, BlackPictureCoversItsScaledRectangle) {
    const PlacementCase &c = GetParam();
    const PrepareOptions options =
        Options(c.fill, {}, Dithering::FloydSteinberg, c.display, Turned(c.rotation));
    const Picture picture = WholePicture(c.width, c.height, [](int, int) { return kBlack; });
    EXPECT_EQ(Drawing(PreparePicture(picture, options)),
              Drawing([&c](int x, int y) { return c.dark.contains(x, y); }, SizeOf(options)));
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
    kCaseName);

// The same rules scale to every display's upright size. Only the LCD not turned reads the 84 ×
// 49 layout: everywhere else such a picture is scaled whole, its 49 rows kept.
INSTANTIATE_TEST_SUITE_P(
    OtherDisplays, PlacementTest,
    ::testing::Values(
        PlacementCase{
            "oled_wide_halved", 256, 64, false, {0, 16, 128, 48}, Named("ssd1306-128x64")},
        PlacementCase{"oled_tall", 30, 60, false, {48, 0, 80, 64}, Named("ssd1306-128x64")},
        PlacementCase{"oled_odd_margin", 128, 21, false, {0, 21, 128, 42}, Named("ssd1306-128x64")},
        PlacementCase{
            "oled_layout_sized_is_scaled", 84, 49, false, {9, 0, 119, 64}, Named("ssd1306-128x64")},
        PlacementCase{"odd_display_same_height", 50, 30, false, {25, 0, 75, 30}, Sized(100, 30)},
        PlacementCase{"odd_display_odd_margin", 51, 30, false, {24, 0, 75, 30}, Sized(100, 30)},
        PlacementCase{"odd_display_wide", 200, 30, false, {0, 7, 100, 22}, Sized(100, 30)},
        PlacementCase{"odd_display_fill_one_pixel", 1, 1, true, {0, 0, 100, 30}, Sized(100, 30)},
        // A 128 × 64 display turned a quarter takes a 64 × 128 picture.
        PlacementCase{
            "turned_90_wide", 128, 64, false, {0, 48, 64, 80}, Named("ssd1306-128x64"), 90},
        PlacementCase{
            "turned_270_tall", 30, 60, false, {0, 0, 64, 128}, Named("ssd1306-128x64"), 270},
        PlacementCase{"turned_180_keeps_sides",
                      256,
                      64,
                      false,
                      {0, 16, 128, 48},
                      Named("ssd1306-128x64"),
                      180},
        // 48 × 28 from 84 × 49; dropping row 8 would leave 27 rows.
        PlacementCase{"lcd_turned_90_layout_sized_is_scaled",
                      84,
                      49,
                      false,
                      {0, 28, 48, 56},
                      kLph7xxxDisplay,
                      90},
        // The PCD8544 read pixel for pixel: 82 × 48 from 84 × 49.
        PlacementCase{
            "pcd8544_layout_sized_is_scaled", 84, 49, false, {1, 0, 83, 48}, Named("pcd8544")},
        PlacementCase{
            "largest_display_one_pixel", 1, 1, false, {160, 0, 640, 480}, Sized(800, 480)}),
    kCaseName);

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
            for (Dithering dithering :
                 {Dithering::FloydSteinberg, Dithering::Bayer, Dithering::Atkinson}) {
                const DisplayPixels pixels = PreparePicture(
                    WholePicture(c.width, c.height, [level](int, int) { return Grey(level); }),
                    Dithered(dithering));
                EXPECT_EQ(DarkCount(pixels, kWholeDisplay), DarkCount(pixels, c.picture))
                    << c.name << " at grey " << level << ", dithering "
                    << static_cast<int>(dithering) << ":\n"
                    << Drawing(pixels);
                if (dithering != Dithering::Atkinson) {
                    EXPECT_NEAR(DarkShare(pixels, c.picture), 1 - level / 255.0, 0.03)
                        << c.name << " at grey " << level << ", dithering "
                        << static_cast<int>(dithering);
                }
            }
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
    DisplayDescription display = kLph7xxxDisplay;
    int rotation = 0;
};

class FillCropTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(FillCropTest, OverflowIsCroppedAboutTheCentre) {
    const CropCase &c = GetParam();
    const PrepareOptions options =
        Options(true, {}, Dithering::FloydSteinberg, c.display, Turned(c.rotation));
    const Picture picture = WholePicture(c.width, c.height, [&c](int x, int y) {
        return Mark(x / c.block, y / c.block) ? kBlack : kWhite;
    });
    EXPECT_EQ(Drawing(PreparePicture(picture, options)),
              Drawing([&c](int x, int y) { return Mark(x + c.dx, y + c.dy); }, SizeOf(options)));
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
                         kCaseName);

INSTANTIATE_TEST_SUITE_P(
    OtherDisplays, FillCropTest,
    ::testing::Values(CropCase{"oled_wide", 256, 64, 1, 64, 0, Named("ssd1306-128x64")},
                      CropCase{"oled_tall_halved", 256, 512, 2, 0, 96, Named("ssd1306-128x64")},
                      CropCase{"odd_display_one_over", 100, 31, 1, 0, 0, Sized(100, 30)},
                      CropCase{"odd_display_three_over", 100, 33, 1, 0, 1, Sized(100, 30)},
                      CropCase{"odd_display_wide_odd", 105, 30, 1, 2, 0, Sized(100, 30)},
                      CropCase{"turned_90_wide", 128, 128, 1, 32, 0, Named("ssd1306-128x64"), 90},
                      CropCase{"turned_270_tall_halved", 128, 512, 2, 0, 64,
                               Named("ssd1306-128x64"), 270}),
    kCaseName);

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
    kCaseName);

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

// ---------------------------------------------------------------------------------------------

// Seven columns from grey 32 to 224 in steps of 32, four rows, on a display of that size so
// every pixel keeps its grey exactly; each way of dithering worked by hand. Atkinson along the
// top row: 32 is dark and passes 4 to each neighbour, 64 + 4 is dark and passes 8.5, 96 + 4 +
// 8.5 is dark, 128 + 8.5 + 13.6 light. Floyd–Steinberg passes 7/16 of 32 right: 64 + 14 is
// dark, then 96 + 34.1 light. Bayer: a pixel is light where the matrix holds at most
// 64 × grey / 255 − ½, 7.5 for grey 32: of the first column's 0, 48, 12 and 60 only 0.
TEST(PrepareDitheringTest, SmallGradientGivesTheHandWorkedPattern) {
    const struct {
        const char *name;
        Dithering dithering;
        const char *expected;
    } cases[] = {
        {"floyd_steinberg", Dithering::FloydSteinberg, "##.#...\n###.#..\n#.#..#.\n###.#..\n"},
        {"atkinson", Dithering::Atkinson, "###....\n###.#..\n##..#..\n####...\n"},
        {"bayer", Dithering::Bayer, ".#.#...\n###.#.#\n##.#...\n###.#..\n"},
    };
    const Picture gradient = WholePicture(7, 4, [](int x, int) { return Grey(32 * (x + 1)); });
    for (const auto &c : cases)
        EXPECT_EQ(Drawing(PreparePicture(gradient, Dithered(c.dithering, Sized(7, 4)))), c.expected)
            << c.name;
}

// Atkinson drops a quarter of each error, so a field keeps less of its grey than under
// Floyd–Steinberg: light greys lose dots, dark greys gain them.
TEST(PrepareDitheringTest, AtkinsonPushesGreysTowardsWhiteOrBlack) {
    const DisplayDescription display = Named("ssd1306-128x64");
    const Rect whole{0, 0, display.width, display.height};
    for (int level : {40, 70, 180, 215}) {
        const Picture field = GreyPicture({display.width, display.height}, level);
        const double atkinson =
            DarkShare(PreparePicture(field, Dithered(Dithering::Atkinson, display)), whole);
        const double floydSteinberg =
            DarkShare(PreparePicture(field, Dithered(Dithering::FloydSteinberg, display)), whole);
        if (level < 128)
            EXPECT_GT(atkinson, floydSteinberg + 0.02) << "grey " << level;
        else
            EXPECT_LT(atkinson, floydSteinberg - 0.02) << "grey " << level;
    }
}

// The classic 8 × 8 matrix from the display's top-left corner: a flat grey is one tile repeated,
// cut where the display ends (the LCD's 84 columns are ten tiles and a half, 100 × 30 leaves
// parts of tiles at both edges). Half grey is a checkerboard.
TEST(PrepareDitheringTest, BayerTurnsAFlatGreyIntoItsTile) {
    const struct {
        const char *name;
        int level;
        const char *tile; // 8 rows of 8
    } cases[] = {
        {"black", 0, "################################################################"},
        {"grey_32_one_light_in_eight", 32,
         ".###.###"
         "########"
         "##.###.#"
         "########"
         ".###.###"
         "########"
         "##.###.#"
         "########"},
        {"grey_64_one_light_in_four", 64,
         ".#.#.#.#"
         "########"
         ".#.#.#.#"
         "########"
         ".#.#.#.#"
         "########"
         ".#.#.#.#"
         "########"},
        {"grey_128_checkerboard", 128,
         ".#.#.#.#"
         "#.#.#.#."
         ".#.#.#.#"
         "#.#.#.#."
         ".#.#.#.#"
         "#.#.#.#."
         ".#.#.#.#"
         "#.#.#.#."},
        {"grey_192_one_dark_in_four", 192,
         "........"
         "#.#.#.#."
         "........"
         "#.#.#.#."
         "........"
         "#.#.#.#."
         "........"
         "#.#.#.#."},
        {"white", 255, "................................................................"},
    };
    for (const DisplayDescription &display : {kLph7xxxDisplay, Sized(100, 30)}) {
        const PictureSize size{display.width, display.height};
        for (const auto &c : cases) {
            const DisplayPixels pixels =
                PreparePicture(GreyPicture(size, c.level), Dithered(Dithering::Bayer, display));
            EXPECT_EQ(
                Drawing(pixels),
                Drawing([&c](int x, int y) { return c.tile[y % 8 * 8 + x % 8] == '#'; }, size))
                << c.name << " on " << display.width << " × " << display.height;
        }
    }
}

// The tile is laid from the display's corner, not the picture's: a fitted grey field 27 pixels
// from the left edge shows the display's checkerboard, not one shifted by a column.
TEST(PrepareDitheringTest, BayerTileStartsAtTheDisplaysCorner) {
    const Rect field{27, 0, 57, 48};
    const DisplayPixels pixels =
        PreparePicture(GreyPicture({30, 48}, 128), Dithered(Dithering::Bayer));
    EXPECT_EQ(Drawing(pixels),
              Drawing([&field](int x, int y) { return field.contains(x, y) && (x + y) % 2 == 1; }));
}

// Grey l leaves round(64 l / 255) of every tile's 64 pixels light: the 65 levels are reached
// at every step, the darkest grey above black still a dot and the lightest below white empty.
TEST(PrepareDitheringTest, BayerTileHoldsTheLevelsShareOfDarkPixels) {
    const struct {
        int level;
        int dark;
    } cases[] = {
        {1, 64}, {2, 63}, {100, 39}, {127, 32}, {160, 24}, {252, 1}, {253, 1}, {254, 0},
    };
    const DisplayDescription display = Named("ssd1306-128x64");
    for (const auto &c : cases) {
        const DisplayPixels pixels =
            PreparePicture(GreyPicture({display.width, display.height}, c.level),
                           Dithered(Dithering::Bayer, display));
        for (int top = 0; top < display.height; top += 8)
            for (int left = 0; left < display.width; left += 8)
                EXPECT_EQ(DarkCount(pixels, {left, top, left + 8, top + 8}), c.dark)
                    << "grey " << c.level << ", tile at " << left << "," << top;
    }
}

// The threshold wins over any way of dithering.
TEST(PrepareDitheringTest, ThresholdOverridesDithering) {
    const Picture gradient = WholePicture(kDisplayWidth, kDisplayHeight,
                                          [](int x, int y) { return Grey((x * 3 + y) % 256); });
    const std::string thresholded = Drawing(PreparePicture(gradient, Threshold(128)));
    for (Dithering dithering : {Dithering::Bayer, Dithering::Atkinson})
        EXPECT_EQ(Drawing(PreparePicture(gradient, Options(false, 128, dithering))), thresholded)
            << static_cast<int>(dithering);
}

// Two frames of an animation on a grey ramp: a small black square moves four pixels to the
// right. Ordered dithering decides each pixel from its own grey, so every pixel away from the
// square stays as it was; under Floyd–Steinberg the changed error reshuffles dots far below and
// to the right of it, and the still background shimmers.
TEST(PrepareDitheringTest, BayerKeepsStillAreasStillBetweenFrames) {
    const DisplayDescription display = Named("ssd1306-128x64");
    const auto frame = [&display](int squareLeft) {
        return WholePicture(display.width, display.height, [squareLeft](int x, int y) {
            if (x >= squareLeft && x < squareLeft + 6 && y >= 10 && y < 16)
                return kBlack;
            return Grey(60 + x);
        });
    };
    const Picture first = frame(20), second = frame(24);
    // At least four pixels from either square.
    const Rect near{16, 6, 34, 20};
    const auto changedFarAway = [&](Dithering dithering) {
        const DisplayPixels a = PreparePicture(first, Dithered(dithering, display));
        const DisplayPixels b = PreparePicture(second, Dithered(dithering, display));
        int changed = 0;
        for (int y = 0; y < display.height; ++y)
            for (int x = 0; x < display.width; ++x)
                changed += !near.contains(x, y) && a.dark(x, y) != b.dark(x, y);
        return changed;
    };
    EXPECT_EQ(changedFarAway(Dithering::Bayer), 0);
    EXPECT_GT(changedFarAway(Dithering::FloydSteinberg), 100);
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
    const struct {
        const char *name;
        PrepareOptions options;
    } optionCases[] = {
        {"fitted, diffused", Options(false, {})},
        {"filled, threshold", Options(true, 128)},
        {"oled, Atkinson", Dithered(Dithering::Atkinson, Named("ssd1306-128x64"))},
        {"oled turned 90, filled, Bayer",
         Options(true, {}, Dithering::Bayer, Named("ssd1306-128x64"), Turned(90))},
    };
    for (const auto &[name, options] : optionCases) {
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
        EXPECT_EQ(Drawing(preparation.result()), Drawing(expected)) << name;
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
    kCaseName);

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
