#include "bmp_writer.h"
#include "icon_decoder.h"
#include "kept_pixels.h"
#include "picture_builder.h"
#include "picture_decoding.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using testing::BmpFixture;
using testing::KeptPixels;
using testing::MakeBmp;

constexpr PixelColor kRed = 0x0000FF;
constexpr PixelColor kGreen = 0x00FF00;
constexpr PixelColor kBlue = 0xFF0000;

void Put32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A directory of one entry in front of `image`: type 1 for an icon, 2 for a cursor.
std::vector<std::uint8_t> InDirectory(const std::vector<std::uint8_t> &image, int width, int height,
                                      int type = 1) {
    std::vector<std::uint8_t> file(22, 0);
    file[2] = static_cast<std::uint8_t>(type);
    file[4] = 1;
    file[6] = static_cast<std::uint8_t>(width);
    file[7] = static_cast<std::uint8_t>(height);
    Put32(file, 14, static_cast<std::uint32_t>(image.size()));
    Put32(file, 18, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// An icon's bitmap entry: the bitmap without its file header, its height doubled, and below its
// colours the mask, one bit a pixel from the bottom row up, set where the icon is transparent.
std::vector<std::uint8_t> IconBitmap(BmpFixture fixture,
                                     const std::function<bool(int x, int y)> &transparent) {
    const int width = fixture.width;
    const int height = fixture.height;
    std::vector<std::uint8_t> bmp = MakeBmp(fixture);
    std::vector<std::uint8_t> entry(bmp.begin() + 14, bmp.end());
    Put32(entry, 8, static_cast<std::uint32_t>(2 * height));
    const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    for (int row = 0; row < height; ++row) {
        std::vector<std::uint8_t> bits(stride, 0);
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x)
            if (transparent(x, y))
                bits[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
        entry.insert(entry.end(), bits.begin(), bits.end());
    }
    return entry;
}

// 3 × 2: red, green, blue on top; black, white and a transparent pixel below.
const std::vector<PixelColor> kSmall = {kRed, kGreen, kBlue, 0, 0xFFFFFF, kNoPixel};

bool SmallIsTransparent(int x, int y) {
    return x == 2 && y == 1;
}

BmpFixture SmallIndexed(std::uint16_t bits) {
    BmpFixture f;
    f.width = 3;
    f.height = 2;
    f.bitsPerPixel = bits;
    // The transparent pixel's colour is black: the mask alone hides it.
    f.palette = {kRed, kGreen, kBlue, 0, 0xFFFFFF};
    f.colorsUsed = 5;
    f.pixel = [](int x, int y) { return static_cast<std::uint32_t>(y == 0 ? x : x == 1 ? 4 : 3); };
    return f;
}

BmpFixture SmallDirect(std::uint16_t bits) {
    BmpFixture f;
    f.width = 3;
    f.height = 2;
    f.bitsPerPixel = bits;
    f.pixel = [bits](int x, int y) {
        const PixelColor colors[] = {kRed, kGreen, kBlue, 0, 0xFFFFFF, 0};
        const auto color = static_cast<std::uint32_t>(colors[y * 3 + x]);
        if (bits != 32)
            return color;
        // A 32-bit pixel is its raw value: alpha, red, green, blue from the top byte down.
        const std::uint32_t argb = ((color & 0xFF) << 16) | (color & 0xFF00) | (color >> 16);
        return argb | (SmallIsTransparent(x, y) ? 0u : 0xFF000000u);
    };
    return f;
}

std::vector<std::uint8_t> QtIcon() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 255, 0));
    image.setPixelColor(2, 0, QColor(0, 0, 255));
    image.setPixelColor(0, 1, QColor(0, 0, 0));
    image.setPixelColor(1, 1, QColor(255, 255, 255));
    image.setPixelColor(2, 1, QColor(0, 0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "ICO"));
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> PngEntry() {
    QImage image(3, 2, QImage::Format_ARGB32);
    for (int i = 0; i < 6; ++i) {
        const PixelColor c = kSmall[static_cast<std::size_t>(i)];
        image.setPixelColor(i % 3, i / 3,
                            c == kNoPixel ? QColor(0, 0, 0, 0)
                                          : QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return {bytes.begin(), bytes.end()};
}

// What the desktop's reader makes of the same bytes, fully transparent pixels uncovered.
std::vector<PixelColor> ReadWithQt(const std::vector<std::uint8_t> &bytes) {
    const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "ICO")
                             .convertToFormat(QImage::Format_ARGB32);
    std::vector<PixelColor> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            pixels.push_back(c.alpha() == 0 ? kNoPixel
                                            : MakePixelColor(static_cast<std::uint8_t>(c.red()),
                                                             static_cast<std::uint8_t>(c.green()),
                                                             static_cast<std::uint8_t>(c.blue())));
        }
    return pixels;
}

struct IconCase {
    const char *name;
    std::vector<std::uint8_t> bytes;
    // Qt's reader leaves the mask of a 24-bit entry aside and shows the hidden pixel's colour;
    // the format, and Windows, hide it.
    bool qtReadsTheMask = true;
};

class IconTest : public ::testing::TestWithParam<IconCase> {};

// Every kind of entry gives the same picture, and the desktop's reader agrees; the corner and
// the whole picture alike.
TEST_P(IconTest, DecodesAsTheDesktopReaderDoes) {
    const IconCase &c = GetParam();
    if (c.qtReadsTheMask) {
        EXPECT_EQ(ReadWithQt(c.bytes), kSmall) << "Qt's reading of the fixture";
    }
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        LoadResult result = DecodePicture(c.bytes.data(), c.bytes.size(), extent);
        ASSERT_TRUE(result) << result.reason();
        EXPECT_EQ(result.picture().width(), 3);
        EXPECT_EQ(result.picture().height(), 2);
        EXPECT_EQ(KeptPixels(result.picture()), kSmall);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, IconTest,
    ::testing::Values(
        IconCase{"written_by_qt", QtIcon()},
        IconCase{"four_bit_mask",
                 InDirectory(IconBitmap(SmallIndexed(4), SmallIsTransparent), 3, 2)},
        IconCase{"eight_bit_mask",
                 InDirectory(IconBitmap(SmallIndexed(8), SmallIsTransparent), 3, 2)},
        IconCase{"twenty_four_bit_mask",
                 InDirectory(IconBitmap(SmallDirect(24), SmallIsTransparent), 3, 2), false},
        // Alpha decides; a mask that hides nothing is ignored.
        IconCase{"thirty_two_bit_alpha",
                 InDirectory(IconBitmap(SmallDirect(32), [](int, int) { return false; }), 3, 2)},
        IconCase{"png_entry", InDirectory(PngEntry(), 3, 2)},
        IconCase{"cursor", InDirectory(IconBitmap(SmallIndexed(8), SmallIsTransparent), 3, 2, 2)}),
    [](const auto &info) { return std::string(info.param.name); });

std::vector<std::uint8_t> Valid() {
    return InDirectory(IconBitmap(SmallIndexed(8), SmallIsTransparent), 3, 2);
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> WithU32(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::uint32_t value) {
    Put32(bytes, at, value);
    return bytes;
}

struct BrokenCase {
    const char *name;
    std::vector<std::uint8_t> bytes;
    BitmapError error;
    const char *reasonPart;
};

class BrokenIconTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenIconTest, RefusedWithAReason) {
    const BrokenCase &c = GetParam();
    LoadResult result = DecodePicture(c.bytes.data(), c.bytes.size());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error) << result.reason();
    EXPECT_NE(result.reason().find(c.reasonPart), std::string::npos) << result.reason();
}

// The entry's header starts at byte 22 of these files; its height at 30, its bits at 36.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenIconTest,
    ::testing::Values(
        BrokenCase{"directory_cut", Cut(Valid(), 12), BitmapError::HeaderTruncated, "diretório"},
        BrokenCase{"entry_outside_the_file", WithU32(Valid(), 18, 5000), BitmapError::CannotDecode,
                   "fora do arquivo"},
        BrokenCase{"entry_header_cut", Cut(Valid(), 40), BitmapError::HeaderTruncated, "cabeçalho"},
        BrokenCase{"odd_height", WithU32(Valid(), 30, 3), BitmapError::CannotDecode, "altura"},
        BrokenCase{"unknown_depth", WithU32(Valid(), 36, 7), BitmapError::UnsupportedBitDepth,
                   "7 bits"},
        BrokenCase{"colours_cut", Cut(Valid(), Valid().size() - 12),
                   BitmapError::PixelDataTruncated, "dados"},
        BrokenCase{"mask_cut", Cut(Valid(), Valid().size() - 4), BitmapError::PixelDataTruncated,
                   "dados"}),
    [](const auto &info) { return std::string(info.param.name); });

// An icon may say it is a great deal larger than it is; the corner reads only the rows it shows,
// and the refusal is the bitmap decoder's.
TEST(IconSizeTest, CornerOfAHugeEntryIsRefusedFromItsSize) {
    const std::vector<std::uint8_t> huge = WithU32(WithU32(Valid(), 26, 60000), 30, 120000);
    PictureBuilder sink(PictureExtent::SurfaceCorner, PictureKind::Icon);
    MemoryByteSource source(huge.data(), huge.size());
    const auto failure = DecodeIcon(source, sink);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, BitmapError::PixelDataTruncated) << failure->reason;
}

} // namespace
} // namespace velabrin
