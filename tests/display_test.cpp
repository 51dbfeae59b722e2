// Displays other than the program's own LCD: where each byte order puts a pixel, a display
// mounted turned or mirrored, the named displays, and conversions for them.
#include "bitmap_loader.h"
#include "code_text.h"
#include "conversion_request.h"
#include "display_catalog.h"
#include "display_mounting.h"
#include "display_picture.h"
#include "display_reading.h"
#include "display_tables.h"
#include "generator.h"
#include "generator_state.h"
#include "pixel_rows.h"
#include "sample_picture.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velabrin {
namespace {

DisplayDescription Sized(int width, int height, ByteRun run) {
    return *DisplayOfSize(width, height, run).display;
}

// A 100 × 30 display: neither side a multiple of 8, so the last page and each row's last byte
// are partly outside the glass.
TEST(DisplayBytesTest, EachByteOrderPutsThePixelWhereItsControllerTakesIt) {
    const struct {
        const char *row;
        ByteRun run;
        int x, y;
        std::size_t byte;
        std::uint8_t mask;
    } cases[] = {
        {"pages bit 0, top left", ByteRun::PageColumnsTopBit0, 0, 0, 0, 0x01},
        {"pages bit 0, second page", ByteRun::PageColumnsTopBit0, 5, 9, 105, 0x02},
        {"pages bit 0, last pixel", ByteRun::PageColumnsTopBit0, 99, 29, 399, 0x20},
        {"pages bit 7, top left", ByteRun::PageColumnsTopBit7, 0, 0, 0, 0x80},
        {"pages bit 7, last pixel", ByteRun::PageColumnsTopBit7, 99, 29, 399, 0x04},
        {"rows bit 7, top left", ByteRun::RowsLeftmostBit7, 0, 0, 0, 0x80},
        {"rows bit 7, ninth column", ByteRun::RowsLeftmostBit7, 8, 1, 14, 0x80},
        {"rows bit 7, last pixel", ByteRun::RowsLeftmostBit7, 99, 29, 389, 0x10},
        {"rows bit 0, last pixel", ByteRun::RowsLeftmostBit0, 99, 29, 389, 0x08},
    };
    for (const auto &c : cases) {
        const DisplayDescription display = Sized(100, 30, c.run);
        DisplayPixels pixels(100, 30);
        pixels.setDark(c.x, c.y, true);
        std::vector<std::uint8_t> expected(DisplayByteCount(display));
        expected[c.byte] = c.mask;
        EXPECT_EQ(DisplayBytesOf(display, pixels, false), expected) << c.row;
        // Inverted, every pixel of the glass is on but that one, and the bits past it stay 0.
        const auto inverted = DisplayBytesOf(display, pixels, true);
        const auto back = DisplayFromBytes(display, inverted, true);
        ASSERT_TRUE(back) << c.row;
        EXPECT_EQ(*back, pixels) << c.row;
        const std::string preview = PreviewText(display, inverted);
        EXPECT_EQ(std::count(preview.begin(), preview.end(), '.'), 1) << c.row;
        EXPECT_EQ(preview.size(), 101u * 30u) << c.row;
        // Any order rewritten into another and back is the same bytes.
        for (const ByteRun other : {ByteRun::PageColumnsTopBit0, ByteRun::RowsLeftmostBit0})
            EXPECT_EQ(RebyteDisplay(WithRun(display, other),
                                    RebyteDisplay(display, inverted, other), c.run),
                      inverted)
                << c.row;
    }
    EXPECT_EQ(DisplayByteCount(Sized(100, 30, ByteRun::PageColumnsTopBit0)), 400u);
    EXPECT_EQ(DisplayByteCount(Sized(100, 30, ByteRun::RowsLeftmostBit7)), 390u);
}

// Pad bits are 0 whatever the inversion: the last page's two missing rows, each row's four
// missing columns.
TEST(DisplayBytesTest, BitsPastTheGlassAreZeroEvenInverted) {
    const DisplayDescription pages = Sized(100, 30, ByteRun::PageColumnsTopBit0);
    const auto allOn = DisplayBytesOf(pages, DisplayPixels(100, 30), true);
    EXPECT_EQ(allOn[0], 0xFF);
    EXPECT_EQ(allOn[399], 0x3F);
    const DisplayDescription rows = Sized(100, 30, ByteRun::RowsLeftmostBit7);
    const auto rowsOn = DisplayBytesOf(rows, DisplayPixels(100, 30), true);
    EXPECT_EQ(rowsOn[0], 0xFF);
    EXPECT_EQ(rowsOn[12], 0xF0);
}

TEST(DisplayBytesTest, EPaperTakesOneAsWhite) {
    const DisplayDescription epaper = *DisplayNamed("epaper-200x200");
    DisplayPixels pixels(200, 200);
    pixels.setDark(0, 0, true);
    const auto bytes = DisplayBytesOf(epaper, pixels, false);
    EXPECT_EQ(bytes[0], 0x7F);
    EXPECT_EQ(bytes[1], 0xFF);
    // The preview shows what the glass shows: the dark pixel is the one drawn.
    EXPECT_EQ(PreviewText(epaper, bytes).substr(0, 3), "#..");
}

// A 3 × 2 picture with every pixel told apart by its place: a dark top-left corner and a dark
// pixel in the bottom row's middle.
DisplayPixels Asymmetric() {
    DisplayPixels pixels(3, 2);
    pixels.setDark(0, 0, true);
    pixels.setDark(1, 1, true);
    return pixels;
}

TEST(MountingTest, TurnsClockwiseThenMirrors) {
    const struct {
        const char *row;
        Mounting mounting;
        const char *glass;
    } cases[] = {
        {"upright", {}, "#..\n.#.\n"},
        {"90", {90, false, false}, ".#\n#.\n..\n"},
        {"180", {180, false, false}, ".#.\n..#\n"},
        {"270", {270, false, false}, "..\n.#\n#.\n"},
        {"mirrored", {0, true, false}, "..#\n.#.\n"},
        {"upside down", {0, false, true}, ".#.\n#..\n"},
        {"90 then mirrored", {90, true, false}, "#.\n.#\n..\n"},
    };
    for (const auto &c : cases) {
        const DisplayPixels glass = Mount(Asymmetric(), c.mounting);
        EXPECT_EQ(testing::PixelRows(glass), c.glass) << c.row;
        EXPECT_EQ(Unmount(glass, c.mounting), Asymmetric()) << c.row;
    }
}

TEST(DisplayCatalogTest, NamesPickTheirDisplayAndTheDefaultIsTheLcd) {
    EXPECT_STREQ(kDisplays.front().word, kLph7xxxDisplay.word);
    for (const DisplayDescription &display : kDisplays) {
        const auto named = DisplayNamed(display.word);
        ASSERT_TRUE(named) << display.word;
        EXPECT_STREQ(named->name, display.name);
        EXPECT_NE(DisplayListText().find(display.word), std::string::npos) << display.word;
    }
    EXPECT_FALSE(DisplayNamed("ssd1306"));
    EXPECT_FALSE(DisplayOfSize(0, 8, ByteRun::PageColumnsTopBit0).display);
    EXPECT_FALSE(DisplayOfSize(801, 8, ByteRun::PageColumnsTopBit0).display);
    EXPECT_FALSE(DisplayOfSize(800, 800, ByteRun::PageColumnsTopBit0).display);
    EXPECT_TRUE(DisplayOfSize(800, 480, ByteRun::PageColumnsTopBit0).display);
}

Picture SamplePicture84() {
    LoadResult loaded = DecodeBitmap(SamplePicture().data(), SamplePicture().size());
    return loaded.takePicture();
}

// The tables any display gets are written apart from the program's own conversion; on the LCD's
// bytes they must be its text exactly, in every layout of the tables.
TEST(DisplayTablesTest, AreTheConversionsOwnTextOnTheLcdsBytes) {
    for (const Language language : {Language::C, Language::Assembler})
        for (const NumberBase base : {NumberBase::Hexadecimal, NumberBase::Decimal})
            for (const bool imageOnly : {false, true})
                for (const bool pageSafe : {false, true}) {
                    if (pageSafe && (imageOnly || language == Language::C))
                        continue;
                    ConversionRequest request;
                    request.language = language;
                    request.base = base;
                    request.imageOnly = imageOnly;
                    request.pageSafe = pageSafe;
                    request.name = imageOnly ? "" : "logo";
                    const Conversion conversion = Convert(request, SamplePicture84());
                    const FixedCodeOptions options(language, base, false, imageOnly);
                    EXPECT_EQ(DisplayTablesText(kLph7xxxDisplay, conversion.bytes, options,
                                                {request.name, pageSafe}),
                              conversion.code)
                        << static_cast<int>(language) << static_cast<int>(base) << imageOnly
                        << pageSafe;
                }
}

// The sample picture is 85 × 49 drawn for the LCD's layout: on a display read pixel for pixel,
// its row 8 is shown and everything below it sits one row higher.
TEST(DisplayConversionTest, OneToOneDisplaysReadEveryRow) {
    PictureSurface surface(kWhite, {128, 64});
    Picture picture(128, 64, kWhite, PictureExtent::SurfaceCorner, {128, 64});
    picture.setPixel(0, 0, kBlack);
    picture.setPixel(0, 8, kBlack);
    picture.setPixel(127, 63, kBlack);
    surface.SetPicture(picture);
    ConversionRequest request;
    request.form = CodeForm::Raw;
    request.display = *DisplayNamed("ssd1306-128x64");
    const Conversion conversion = Convert(request, surface);
    std::vector<std::uint8_t> expected(1024);
    expected[0] = 0x01;
    expected[128] = 0x01;
    expected[1023] = 0x80;
    EXPECT_EQ(conversion.bytes, expected);

    // Turned upside down, the same picture lands at the other corners.
    request.mounting.rotation = 180;
    std::vector<std::uint8_t> turned(1024);
    turned[0] = 0x01;
    turned[1023] = 0x80;
    turned[1023 - 128] = 0x80;
    EXPECT_EQ(Convert(request, surface).bytes, turned);
}

// A diagonal and the bottom row of an 8 × 10 display: the last page has two rows, the rest of its
// bits stay 0.
Picture Diagonal() {
    Picture picture(8, 10, kWhite, PictureExtent::SurfaceCorner, {8, 10});
    for (int x = 0; x < 8; ++x) {
        picture.setPixel(x, x, kBlack);
        picture.setPixel(x, 9, kBlack);
    }
    return picture;
}

// The LCD's tables say nothing of themselves; another display's open with what they are for, so
// that they can be read back without being told.
TEST(DisplayConversionTest, TablesOfAnotherDisplayOpenWithItsComment) {
    ConversionRequest request;
    request.display = Sized(8, 10, ByteRun::PageColumnsTopBit0);
    const std::string comment =
        "// Imagem de 8 × 10 pixels para o display de 8 × 10, gerada pelo Velabrin. 16 bytes na "
        "ordem em\r\n"
        "// que o display os recebe: 2 bancos de 8 linhas, de cima para baixo; em cada banco, as "
        "colunas\r\n"
        "// 0 a 7, um byte cada, com o bit 0 na linha de cima. Um bit 1 é um pixel aceso. O último "
        "banco\r\n"
        "// tem só 2 linhas no display: os bits das outras são 0. Uma tabela por banco, de cima "
        "para\r\n"
        "// baixo. Para ler de volta: velabrin-convert --decode --size 8x10.\r\n";
    EXPECT_EQ(Convert(request, Diagonal()).code,
              comment + "char const grafico1[8]={0x1,0x2,0x4,0x8,0x10,0x20,0x40,0x80};\r\n\r\n"
                        "char const grafico2[8]={0x2,0x2,0x2,0x2,0x2,0x2,0x2,0x2};\r\n\r\n");

    // Several pictures share one comment, which counts them.
    CodeSeries series(request);
    series.add("a.bmp", "a", Diagonal());
    series.add("b.bmp", "b", Diagonal());
    const std::string text = series.text();
    EXPECT_EQ(text.rfind("// 2 imagens de 8 × 10 pixels para o display de 8 × 10, geradas", 0), 0u)
        << text;
    EXPECT_EQ(text.find("Imagem de"), std::string::npos) << text;
    EXPECT_NE(text.find("char const b2[8]"), std::string::npos) << text;
}

TEST(DisplayConversionTest, TheLcdTurnedUpsideDownStillSkipsRow8) {
    ConversionRequest upright;
    upright.form = CodeForm::Raw;
    ConversionRequest turned = upright;
    turned.mounting.rotation = 180;
    const auto uprightPixels = DisplayFromBytes(Convert(upright, SamplePicture84()).bytes, false);
    const auto turnedPixels = DisplayFromBytes(Convert(turned, SamplePicture84()).bytes, false);
    ASSERT_TRUE(uprightPixels && turnedPixels);
    EXPECT_EQ(Mount(*uprightPixels, turned.mounting), *turnedPixels);
}

TEST(DisplayConversionTest, RequestsADisplayCannotTakeAreRefused) {
    ConversionRequest quarter;
    quarter.mounting.rotation = 90;
    EXPECT_EQ(CheckRequest(quarter)->conflict, RequestConflict::QuarterTurnOfLayout);
    quarter.display = *DisplayNamed("pcd8544");
    EXPECT_FALSE(CheckRequest(quarter));

    ConversionRequest wide;
    wide.language = Language::Assembler;
    wide.display = *DisplayNamed("epaper-400x300");
    // Eight rows of 50 bytes: 400 values, more than W can index.
    EXPECT_EQ(CheckRequest(wide)->conflict, RequestConflict::TableTooLong);
    wide.imageOnly = true;
    EXPECT_FALSE(CheckRequest(wide));

    ConversionRequest python;
    python.form = CodeForm::MicroPython;
    python.display = Sized(64, 32, ByteRun::PageColumnsTopBit7);
    EXPECT_EQ(CheckRequest(python)->conflict, RequestConflict::FormNotForDisplay);
}

} // namespace
} // namespace velabrin
