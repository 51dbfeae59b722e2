#include "kept_pixels.h"
#include "picture_decoding.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::KeptPixels;

constexpr PixelColor kRed = 0x0000FF;
constexpr PixelColor kBlue = 0xFF0000;

// 3 × 2: red, green, blue on top; black, white and a transparent pixel below.
QImage SmallPicture(QImage::Format format = QImage::Format_ARGB32) {
    QImage image(3, 2, format);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 255, 0));
    image.setPixelColor(2, 0, QColor(0, 0, 255));
    image.setPixelColor(0, 1, QColor(0, 0, 0));
    image.setPixelColor(1, 1, QColor(255, 255, 255));
    image.setPixelColor(2, 1, QColor(0, 0, 0, 0));
    return image;
}

std::vector<std::uint8_t> Encode(const QImage &image, const char *format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return {bytes.begin(), bytes.end()};
}

// Qt cannot write GIF files, so this one is made by hand: the same 3 × 2 picture with a
// transparent palette entry. Six pixels never grow the LZW codes past four bits, so the data is
// the clear code, one code per pixel and the end code, packed low bits first.
std::vector<std::uint8_t> SmallGif() {
    return {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0xF2, 0, 0,
            // Global colour table, eight entries of red, green, blue.
            255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 0, 0, 0,
            0,
            // Graphic control extension: entry 5 is transparent.
            0x21, 0xF9, 4, 0x01, 0, 0, 5, 0,
            // Image descriptor, then LZW data with a minimum code size of 3.
            0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 3, 4, 0x08, 0x21, 0x43, 0x95, 0, 0x3B};
}

// The name says .bmp; only the content tells what the file is.
fs::path WriteAsBmp(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    const fs::path path = fs::path(::testing::TempDir()) / (name + ".bmp");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

int Red(PixelColor color) {
    return color & 0xFF;
}

class PictureKindsTest : public ::testing::Test {};

struct KindCase {
    const char *name;
    const char *format;
    std::vector<PixelColor> expected; // row by row
};

class KindByContentTest : public PictureKindsTest,
                          public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindByContentTest, LoadsByContentWithRedInTheLowByte) {
    const KindCase &c = GetParam();
    const fs::path path = WriteAsBmp(
        c.name, std::string(c.format) == "GIF" ? SmallGif() : Encode(SmallPicture(), c.format));
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        LoadResult result = LoadBitmapFile(path, extent);
        ASSERT_TRUE(result) << result.reason();
        ASSERT_EQ(result.picture().width(), 3);
        ASSERT_EQ(result.picture().height(), 2);
        EXPECT_EQ(KeptPixels(result.picture()), c.expected)
            << (extent == PictureExtent::Whole ? "whole" : "corner");
    }
    fs::remove(path);
}

// Fully transparent pixels are left uncovered, so the preview's background shows there; GIF
// keeps a transparent palette entry, and an icon its alpha.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindByContentTest,
    ::testing::Values(KindCase{"png", "PNG", {kRed, 0x00FF00, kBlue, 0, 0xFFFFFF, kNoPixel}},
                      KindCase{"gif", "GIF", {kRed, 0x00FF00, kBlue, 0, 0xFFFFFF, kNoPixel}},
                      KindCase{"ico", "ICO", {kRed, 0x00FF00, kBlue, 0, 0xFFFFFF, kNoPixel}}),
    [](const auto &info) { return std::string(info.param.name); });

// JPEG is lossy: a flat colour comes back close, not exact.
TEST_F(PictureKindsTest, JpegLoadsCloseToItsColours) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    const fs::path path = WriteAsBmp("jpeg", Encode(image, "JPEG", 100));
    LoadResult result = LoadBitmapFile(path);
    fs::remove(path);
    ASSERT_TRUE(result) << result.reason();
    const PixelColor color = result.picture().pixel(8, 8);
    EXPECT_GE(color & 0xFF, 240);
    EXPECT_LE((color >> 8) & 0xFF, 15);
    EXPECT_LE((color >> 16) & 0xFF, 15);
}

// A reader that can clip decodes only the visible corner; the picture keeps its true size.
TEST_F(PictureKindsTest, LargeJpegKeepsItsSizeAndItsCorner) {
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 49; ++y)
        image.setPixelColor(10, y, QColor(0, 0, 0));
    const fs::path path = WriteAsBmp("large_jpeg", Encode(image, "JPEG", 100));
    LoadResult result = LoadBitmapFile(path);
    fs::remove(path);
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(result.picture().width(), 3000);
    EXPECT_EQ(result.picture().height(), 2000);
    EXPECT_LT(result.picture().pixel(10, 20) & 0xFF, 60);
    EXPECT_GT(result.picture().pixel(40, 20) & 0xFF, 200);
}

// Larger than the surface, so the whole picture holds pixels that the corner leaves out; a
// transparent block stays uncovered.
TEST_F(PictureKindsTest, PngDecodesWhole) {
    const auto color = [](int x, int y) {
        if (x >= 150 && y >= 70)
            return QColor(0, 0, 0, 0);
        return QColor((x * 5) % 256, (y * 7) % 256, (x + y) % 2 == 0 ? 0 : 255);
    };
    QImage image(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixelColor(x, y, color(x, y));
    const std::vector<std::uint8_t> png = Encode(image, "PNG");

    LoadResult whole = DecodePicture(png.data(), png.size(), PictureExtent::Whole);
    ASSERT_TRUE(whole) << whole.reason();
    const Picture &picture = whole.picture();
    ASSERT_EQ(picture.keptWidth(), 200);
    ASSERT_EQ(picture.keptHeight(), 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QColor c = color(x, y);
            const PixelColor expected = c.alpha() == 0
                                            ? kNoPixel
                                            : MakePixelColor(static_cast<std::uint8_t>(c.red()),
                                                             static_cast<std::uint8_t>(c.green()),
                                                             static_cast<std::uint8_t>(c.blue()));
            ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
        }
    }

    LoadResult corner = DecodePicture(png.data(), png.size());
    ASSERT_TRUE(corner) << corner.reason();
    for (int y = 0; y < corner.picture().keptHeight(); ++y)
        for (int x = 0; x < corner.picture().keptWidth(); ++x)
            ASSERT_EQ(corner.picture().pixel(x, y), picture.pixel(x, y)) << x << "," << y;
}

// A photo far larger than the display is reduced while it is decoded, in its proportions, by
// the largest eighth that keeps its longer side at 1024 pixels or more: 4800 × 3200 comes at a
// quarter, 1200 × 800, black on the left, white on the right.
TEST_F(PictureKindsTest, LargeJpegDecodesWholeReduced) {
    QImage image(4800, 3200, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + image.width() / 2, qRgb(0, 0, 0));
    }
    const std::vector<std::uint8_t> jpeg = Encode(image, "JPEG", 90);
    LoadResult result = DecodePicture(jpeg.data(), jpeg.size(), PictureExtent::Whole);
    ASSERT_TRUE(result) << result.reason();
    const Picture &picture = result.picture();
    EXPECT_EQ(picture.width(), 1200);
    EXPECT_EQ(picture.height(), 800);
    EXPECT_EQ(picture.keptWidth(), picture.width());
    EXPECT_EQ(picture.keptHeight(), picture.height());
    const int middle = picture.height() / 2;
    EXPECT_LT(Red(picture.pixel(10, middle)), 40);
    EXPECT_LT(Red(picture.pixel(590, middle)), 40);
    EXPECT_GT(Red(picture.pixel(610, middle)), 215);
    EXPECT_GT(Red(picture.pixel(1190, middle)), 215);
}

// Exif's orientation tag (0x0112) set to 6: the stored picture is to be turned 90° clockwise.
std::vector<std::uint8_t> WithExifOrientation6(std::vector<std::uint8_t> jpeg) {
    const std::vector<std::uint8_t> app1 = {
        0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,
        // Little-endian TIFF header, then one directory of one entry: tag, SHORT, count 1, 6.
        'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// Cameras store a portrait photo on its side. The surface's corner keeps the stored order, as
// it always has; the whole picture is turned upright, so its stored left half is now its top.
TEST_F(PictureKindsTest, WholeJpegIsTurnedAsItsMetadataSays) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 0));
    const std::vector<std::uint8_t> jpeg = WithExifOrientation6(Encode(image, "JPEG", 100));

    LoadResult whole = DecodePicture(jpeg.data(), jpeg.size(), PictureExtent::Whole);
    ASSERT_TRUE(whole) << whole.reason();
    ASSERT_EQ(whole.picture().width(), 20);
    ASSERT_EQ(whole.picture().height(), 40);
    EXPECT_LT(Red(whole.picture().pixel(10, 5)), 40);
    EXPECT_GT(Red(whole.picture().pixel(10, 35)), 215);

    LoadResult corner = DecodePicture(jpeg.data(), jpeg.size());
    ASSERT_TRUE(corner) << corner.reason();
    ASSERT_EQ(corner.picture().width(), 40);
    EXPECT_LT(Red(corner.picture().pixel(5, 10)), 40);
    EXPECT_GT(Red(corner.picture().pixel(35, 10)), 215);
}

// Even reduced eightfold while decoding, a JPEG that claims 60000 × 60000 pixels would need
// 290 MB; it is refused from its header.
TEST_F(PictureKindsTest, HugeJpegIsRefusedWholeBeforeDecoding) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<std::uint8_t> jpeg = Encode(image, "JPEG");
    // The baseline frame header: marker, length, precision, then height and width, big-endian.
    std::size_t frame = 2;
    while (frame + 9 < jpeg.size() && !(jpeg[frame] == 0xFF && jpeg[frame + 1] == 0xC0))
        ++frame;
    ASSERT_LT(frame + 9, jpeg.size()) << "no baseline frame header";
    for (std::size_t at : {frame + 5, frame + 7}) {
        jpeg[at] = 60000 >> 8;
        jpeg[at + 1] = 60000 & 0xFF;
    }
    LoadResult result = DecodePicture(jpeg.data(), jpeg.size(), PictureExtent::Whole);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BitmapError::PictureTooLarge);
    EXPECT_NE(result.reason().find("60000 × 60000"), std::string::npos) << result.reason();
}

std::uint32_t Crc32(const std::uint8_t *data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG that claims 20000 × 20000 pixels costs only the rows the surface shows: its corner is
// read, and found cut short here, since the data holds six pixels. Whole, it is refused from
// its header before anything is decoded.
TEST_F(PictureKindsTest, HugePngCornerIsReadAndWholeIsRefused) {
    std::vector<std::uint8_t> png = Encode(SmallPicture(), "PNG");
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC after its 13 data bytes.
    const auto put32 = [&png](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put32(16, 20000);
    put32(20, 20000);
    put32(29, Crc32(&png[12], 17));
    LoadResult corner = DecodePicture(png.data(), png.size());
    ASSERT_FALSE(corner);
    EXPECT_EQ(corner.error(), BitmapError::PixelDataTruncated) << corner.reason();
    LoadResult whole = DecodePicture(png.data(), png.size(), PictureExtent::Whole);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), BitmapError::PictureTooLarge);
    EXPECT_NE(whole.reason().find("20000 × 20000"), std::string::npos) << whole.reason();
}

TEST_F(PictureKindsTest, DamagedPictureGetsAReason) {
    std::vector<std::uint8_t> png = Encode(SmallPicture(), "PNG");
    png.resize(png.size() / 2);
    LoadResult cut = DecodePicture(png.data(), png.size());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), BitmapError::PixelDataTruncated);
    EXPECT_NE(cut.reason().find("PNG"), std::string::npos) << cut.reason();

    const std::vector<std::uint8_t> signatureOnly = {0xFF, 0xD8, 0xFF, 0xE0};
    LoadResult jpeg = DecodePicture(signatureOnly.data(), signatureOnly.size());
    ASSERT_FALSE(jpeg);
    EXPECT_NE(jpeg.reason().find("JPEG"), std::string::npos) << jpeg.reason();
}

// Bitmaps keep our own decoder's reasons and variants, where another reader might guess.
TEST_F(PictureKindsTest, BitmapsStayWithOurDecoder) {
    const std::vector<std::uint8_t> bmp = Encode(SmallPicture(QImage::Format_RGB32), "BMP");
    std::vector<std::uint8_t> broken = bmp;
    broken[28] = 30; // 30 bits per pixel: another reader might guess, we refuse
    LoadResult result = DecodePicture(broken.data(), broken.size());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BitmapError::UnsupportedBitDepth);
}

} // namespace
} // namespace velabrin
