#include "bitmap_loader.h"
#include "qt_picture_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;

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

class QtPictureTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterQtPictureDecoder(); }
    void TearDown() override { SetForeignPictureDecoder(nullptr); }
};

struct KindCase {
    const char *name;
    const char *format;
    std::vector<PixelColor> expected; // row by row
};

class QtKindTest : public QtPictureTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(QtKindTest, LoadsByContentWithRedInTheLowByte) {
    const KindCase &c = GetParam();
    const fs::path path = WriteAsBmp(
        c.name, std::string(c.format) == "GIF" ? SmallGif() : Encode(SmallPicture(), c.format));
    LoadResult result = LoadBitmapFile(path);
    fs::remove(path);
    ASSERT_TRUE(result) << result.reason();
    ASSERT_EQ(result.picture().width(), 3);
    ASSERT_EQ(result.picture().height(), 2);
    std::vector<PixelColor> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pixels.push_back(result.picture().pixel(x, y));
    EXPECT_EQ(pixels, c.expected);
}

// Fully transparent pixels are left uncovered, so the preview's background shows there; GIF
// keeps a transparent palette entry, and an icon its alpha.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QtKindTest,
    ::testing::Values(KindCase{"png", "PNG", {kRed, 0x00FF00, kBlue, 0, 0xFFFFFF, kNoPixel}},
                      KindCase{"gif", "GIF", {kRed, 0x00FF00, kBlue, 0, 0xFFFFFF, kNoPixel}},
                      KindCase{"ico", "ICO", {kRed, 0x00FF00, kBlue, 0, 0xFFFFFF, kNoPixel}}),
    [](const auto &info) { return std::string(info.param.name); });

// JPEG is lossy: a flat colour comes back close, not exact.
TEST_F(QtPictureTest, JpegLoadsCloseToItsColours) {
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
TEST_F(QtPictureTest, LargeJpegKeepsItsSizeAndItsCorner) {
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

std::uint32_t Crc32(const std::uint8_t *data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG cannot be clipped while decoding, so one that claims 20000 × 20000 pixels would need
// 1.6 GB; it is refused from its header before anything is allocated.
TEST_F(QtPictureTest, HugePngIsRefusedBeforeDecoding) {
    std::vector<std::uint8_t> png = Encode(SmallPicture(), "PNG");
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC after its 13 data bytes.
    const auto put32 = [&png](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put32(16, 20000);
    put32(20, 20000);
    put32(29, Crc32(&png[12], 17));
    LoadResult result = DecodePicture(png.data(), png.size());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BitmapError::PictureTooLarge);
    EXPECT_NE(result.reason().find("20000 × 20000"), std::string::npos) << result.reason();
}

TEST_F(QtPictureTest, DamagedPictureGetsAReason) {
    std::vector<std::uint8_t> png = Encode(SmallPicture(), "PNG");
    png.resize(png.size() / 2);
    LoadResult cut = DecodePicture(png.data(), png.size());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), BitmapError::CannotDecode);
    EXPECT_NE(cut.reason().find("PNG"), std::string::npos) << cut.reason();

    const std::vector<std::uint8_t> signatureOnly = {0xFF, 0xD8, 0xFF, 0xE0};
    LoadResult jpeg = DecodePicture(signatureOnly.data(), signatureOnly.size());
    ASSERT_FALSE(jpeg);
    EXPECT_NE(jpeg.reason().find("JPEG"), std::string::npos) << jpeg.reason();
}

// Bitmaps never go to Qt: our own decoder's reasons and variants stay in force.
TEST_F(QtPictureTest, BitmapsStayWithOurDecoder) {
    const std::vector<std::uint8_t> bmp = Encode(SmallPicture(QImage::Format_RGB32), "BMP");
    std::vector<std::uint8_t> broken = bmp;
    broken[28] = 30; // 30 bits per pixel: Qt might guess, we refuse
    LoadResult result = DecodePicture(broken.data(), broken.size());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BitmapError::UnsupportedBitDepth);
}

} // namespace
} // namespace velabrin
