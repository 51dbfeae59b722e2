/*
 * Writes JPEG files in memory with libjpeg, patches or damages their bytes where a case calls for
 * it, and checks what DecodeJpeg makes of them. A JpegFixture describes the picture, EncodeJpeg
 * turns it into bytes, and Decode feeds those to a PictureBuilder, which ends in either a failure
 * or a finished Picture. Colours are compared with Qt's reading of the same bytes; size and
 * orientation are observed through RecordingSink, which keeps no rows and so lets a header claim a
 * size its data does not have. The byte helpers find their place by walking segment lengths from
 * the start of the file, so offsets have to be taken while those headers are still intact.
 * Refusals are checked by error kind and by a piece of the Portuguese reason, for the surface's
 * corner and for the whole picture in turn.
 */
#include "display_layout.h"
#include "jpeg_decoder.h"
#include "kept_pixels.h"
#include "picture_builder.h"
#include "test_byte_sources.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace velabrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::array<std::uint8_t, 4>;
using testing::CountingSource;
using testing::KeptPixels;

// A picture for libjpeg to write, in the colour space it is to be stored in. `pixel` gives the
// samples it is written from: red, green, blue for YCbCr and RGB; one grey; or Adobe's inverted
// cyan, magenta, yellow and black for CMYK and YCCK.
struct JpegFixture {
    // With 4:2:0 sampling a block group covers 16 × 16 pixels, so 101 columns are six groups and 5
    // pixels, and 61 rows are three groups and 13 pixels. The partly filled groups at the right
    // and bottom edges are thereby tested too.
    int width = 101; // past the surface's corner, and no whole number of blocks
    int height = 61;
    J_COLOR_SPACE stored = JCS_YCbCr;
    // 2 and 2 give 4:2:0, 2 and 1 give 4:2:2, 1 and 2 give 4:4:0, and 1 and 1 store the colour at
    // full resolution.
    int lumaH = 2; // the first component's sampling factors; the others' are 1
    int lumaV = 2;
    bool progressive = false;
    bool arithmetic = false;
    // Counted in rows of block groups, not of pixels; 0 writes no restart markers.
    int restartRows = 0;
    // EncodeJpeg lends this array to libjpeg without copying it, so the fixture has to stay
    // unchanged until the encoding ends. When it is not empty it replaces the script that
    // `progressive` would choose.
    std::vector<jpeg_scan_info> scans; // a scan script of its own, if any
    // Four samples are returned whatever the colour space, and EncodeJpeg takes the first ones it
    // needs. The products wrap at 256, which gives each channel a different pattern, so swapped
    // channels or shifted rows show up as wrong colours.
    std::function<Samples(int x, int y)> pixel = [](int x, int y) {
        return Samples{static_cast<std::uint8_t>(x * 5 % 256),
                       static_cast<std::uint8_t>(y * 9 % 256),
                       static_cast<std::uint8_t>(x * y % 256), static_cast<std::uint8_t>(255 - x)};
    };
};

// Chooses what libjpeg converts from: it makes YCbCr from RGB and YCCK from CMYK by itself.
// JCS_UNKNOWN has to map to itself, because libjpeg has no conversion into or out of it and copies
// the samples as they are.
J_COLOR_SPACE InputSpace(J_COLOR_SPACE stored) {
    switch (stored) {
    case JCS_GRAYSCALE:
        return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    case JCS_UNKNOWN:
        return JCS_UNKNOWN;
    default:
        return JCS_RGB;
    }
}

// libjpeg's own error handler stays: a fixture it cannot write is a broken test, and it stops the
// program loudly.
Bytes EncodeJpeg(const JpegFixture &fixture) {
    // The handler has to be in place before jpeg_create_compress, which can already report an
    // error through it.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer of size 0 makes libjpeg allocate the memory itself and enlarge
    // it as needed. The two variables hold the final address and length only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(fixture.width);
    info.image_height = static_cast<JDIMENSION>(fixture.height);
    info.in_color_space = InputSpace(fixture.stored);
    // Two components of no colour space: a kind the decoder refuses.
    info.input_components = info.in_color_space == JCS_GRAYSCALE ? 1
                            : info.in_color_space == JCS_UNKNOWN ? 2
                            : info.in_color_space == JCS_CMYK    ? 4
                                                                 : 3;
    // The defaults are derived from the input space and component count, so both are set first.
    // They would store RGB input as YCbCr, hence the explicit colour space that follows; that call
    // also resets the sampling factors, so the loop below has to come after it.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, fixture.stored);
    jpeg_set_quality(&info, 90, TRUE);
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = i == 0 ? fixture.lumaH : 1;
        info.comp_info[i].v_samp_factor = i == 0 ? fixture.lumaV : 1;
    }
    info.arith_code = fixture.arithmetic ? TRUE : FALSE;
    // libjpeg turns the rows into a restart interval in block groups when compression starts. For
    // a picture 96 wide in 4:2:0, one row is an interval of six.
    info.restart_in_rows = fixture.restartRows;
    if (fixture.progressive)
        jpeg_simple_progression(&info);
    // Set after the simple progression so that a script of the fixture's own wins over it.
    if (!fixture.scans.empty()) {
        info.scan_info = fixture.scans.data();
        info.num_scans = static_cast<int>(fixture.scans.size());
    }
    // TRUE writes the quantization and Huffman tables into the file, so that it can be decoded by
    // itself.
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(fixture.width) * info.input_components);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop. One row at a time
    // is enough, since libjpeg gathers the rows of a block group itself.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < fixture.width; ++x) {
            const Samples samples = fixture.pixel(x, y);
            for (int c = 0; c < info.input_components; ++c)
                row[static_cast<std::size_t>(x) * info.input_components + c] = samples[c];
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out what is still buffered and the end marker, and for a progressive picture does the
    // scans themselves. Reading `buffer` or `size` before this would give an incomplete file.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor leaves the output buffer to the caller. It came from malloc, so it
    // is copied first and then released with free.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// The same value in each sample gives grey from one component as well as from red, green and blue.
Samples Grey(std::uint8_t value) {
    return {value, value, value, value};
}

// The offset of the first marker `code` among the segments before the image data, or of the
// first start of scan.
std::size_t MarkerOffset(const Bytes &jpeg, std::uint8_t code) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == code)
            return at;
        if (jpeg[at + 1] == 0xDA)
            break;
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    // This failure does not stop the test, so the caller goes on with offset 0. The braces turn
    // the code into an int, which prints as a number and not as a character.
    ADD_FAILURE() << "no marker 0x" << std::hex << int{code};
    return 0;
}

// Every start of scan. Image data escapes each 0xFF byte it holds, so the marker cannot occur
// inside it.
std::vector<std::size_t> ScanOffsets(const Bytes &jpeg) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
            offsets.push_back(at);
    return offsets;
}

// Where the first scan's image data starts, after its header.
std::size_t ImageDataOffset(const Bytes &jpeg) {
    const std::size_t scan = MarkerOffset(jpeg, 0xDA);
    return scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]);
}

// Where the image data of a single-scan file ends: at its end marker.
std::size_t ScanDataEnd(const Bytes &jpeg) {
    return jpeg.size() - 2;
}

// The frame header (SOF0, SOF1 or SOF2): marker, length, precision, height, width.
std::size_t FrameOffset(const Bytes &jpeg) {
    for (std::uint8_t code : {0xC0, 0xC1, 0xC2}) {
        std::size_t at = 2;
        while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
            if (jpeg[at + 1] == code)
                return at;
            at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        }
    }
    ADD_FAILURE() << "no frame header";
    return 0;
}

// Changes what the header claims and leaves the image data alone, so the two can disagree. Height
// comes before width, both big-endian in 16 bits: 4800 is written as 0x12 0xC0. A value above
// 65535 would lose its upper bits.
Bytes WithFrameSize(Bytes jpeg, int width, int height) {
    const std::size_t frame = FrameOffset(jpeg);
    jpeg[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<std::uint8_t>(height);
    jpeg[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[frame + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

// `size` has to be within the file; a larger one would append zero bytes instead of cutting.
Bytes Cut(Bytes jpeg, std::size_t size) {
    jpeg.resize(size);
    return jpeg;
}

// A marker segment of `payload` right after the start of image.
Bytes WithSegment(Bytes jpeg, std::uint8_t code, const Bytes &payload) {
    const std::size_t length = payload.size() + 2;
    Bytes segment = {0xFF, code, static_cast<std::uint8_t>(length >> 8),
                     static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// Exactly one of the two is set after Decode.
struct Decoded {
    std::optional<LoadFailure> failure;
    std::optional<Picture> picture;
};

// The picture is taken from the builder only after a decode without failure; after a refusal it
// may have received some rows or none.
Decoded Decode(const Bytes &jpeg, PictureExtent extent) {
    MemoryByteSource source(jpeg.data(), jpeg.size());
    PictureBuilder sink(extent, PictureKind::Jpeg);
    Decoded decoded;
    decoded.failure = DecodeJpeg(source, sink);
    if (!decoded.failure)
        decoded.picture = sink.take();
    return decoded;
}

const char *ExtentName(PictureExtent extent) {
    return extent == PictureExtent::Whole ? "whole" : "corner";
}

// Qt's reader over the same system libjpeg-turbo, at libjpeg's defaults as ours: the reference
// for every colour. The clip and the scaled size are Qt's own ways to the corner and to a
// reduced picture.
QImage QtDecode(const Bytes &jpeg, QRect clip = {}, QSize scaled = {}) {
    QByteArray data(reinterpret_cast<const char *>(jpeg.data()), static_cast<int>(jpeg.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (clip.isValid())
        reader.setClipRect(clip);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    const QImage image = reader.read();
    // A null image fails the test here but does not end it, so a caller that goes on to read
    // pixels from it would be outside its bounds. JpegKindTest therefore asserts the size before
    // it compares.
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

// Row by row from the top left, the order in which KeptPixels is compared with it. A width or
// height smaller than the image's crops it to its corner; neither may be larger.
std::vector<PixelColor> QtPixels(const QImage &image, int width, int height) {
    std::vector<PixelColor> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = image.pixel(x, y);
            pixels.push_back(MakePixelColor(static_cast<std::uint8_t>(qRed(rgb)),
                                            static_cast<std::uint8_t>(qGreen(rgb)),
                                            static_cast<std::uint8_t>(qBlue(rgb))));
        }
    return pixels;
}

// The lowest byte of the colour. The tests that use it decode grey pictures, where one channel is
// enough to tell dark from light.
int Red(PixelColor color) {
    return color & 0xFF;
}

// Keeps nothing: records what begin() is told, so a test can see the size and orientation a
// decoder delivers at without giving it any image data to decode.
class RecordingSink final : public PixelSink {
public:
    // 0 asks for no reduction, so the decoder delivers the size the frame header gives.
    explicit RecordingSink(std::int32_t reducibleTo = 0) : m_reducibleTo(reducibleTo) {}

    std::int32_t reducibleTo() const override { return m_reducibleTo; }
    // Returns `refusal`, which is empty unless a test fills it before decoding. The values of the
    // last call overwrite earlier ones, and `begins` tells whether there was more than one.
    std::optional<LoadFailure> begin(std::int32_t width, std::int32_t height,
                                     Orientation orientation) override {
        ++begins;
        this->width = width;
        this->height = height;
        this->orientation = orientation;
        return refusal;
    }
    // With no rows and no columns kept there is nothing to deliver, so the decoder can finish
    // successfully on a file whose image data is far too short for its header.
    std::int32_t keptRows() const override { return 0; }
    std::int32_t keptColumns() const override { return 0; }
    void put(std::int32_t, std::int32_t, const PixelColor *, std::int32_t) override { ++puts; }

    // Together with `puts`, shows whether the decoder went on after a refusal.
    int begins = 0;
    int puts = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Orientation orientation = Orientation::Upright;
    std::optional<LoadFailure> refusal;

private:
    std::int32_t m_reducibleTo;
};

// The name becomes part of the test's own name, so it has to be unique in its table and made of
// letters, digits and underscores. The same holds for the other case tables here.
struct KindCase {
    const char *name;
    JpegFixture fixture;
};

class JpegKindTest : public ::testing::TestWithParam<KindCase> {};

// Both readers use the system's libjpeg-turbo at its defaults (accurate integer DCT, smooth
// upsampling), so the colours agree exactly, and the corner, cropped to the kept columns, holds
// the whole decode's pixels.
TEST_P(JpegKindTest, ColoursMatchQtExactly) {
    const JpegFixture &fixture = GetParam().fixture;
    const Bytes jpeg = EncodeJpeg(fixture);
    // The size is asserted before any comparison, because QtPixels reads that many columns and
    // rows from the image.
    const QImage reference = QtDecode(jpeg);
    ASSERT_EQ(reference.width(), fixture.width);
    ASSERT_EQ(reference.height(), fixture.height);

    const Decoded whole = Decode(jpeg, PictureExtent::Whole);
    ASSERT_FALSE(whole.failure) << whole.failure->reason;
    ASSERT_EQ(whole.picture->keptWidth(), fixture.width);
    ASSERT_EQ(whole.picture->keptHeight(), fixture.height);
    EXPECT_EQ(KeptPixels(*whole.picture), QtPixels(reference, fixture.width, fixture.height));

    // The corner keeps the full picture's width() and height() but stores only the surface's
    // pixels. The fixture is larger than the surface in both directions, so the kept size has to
    // be exactly the surface's.
    const Decoded corner = Decode(jpeg, PictureExtent::SurfaceCorner);
    ASSERT_FALSE(corner.failure) << corner.failure->reason;
    EXPECT_EQ(corner.picture->width(), fixture.width);
    EXPECT_EQ(corner.picture->height(), fixture.height);
    ASSERT_EQ(corner.picture->keptWidth(), kLayoutWidth);
    ASSERT_EQ(corner.picture->keptHeight(), kLayoutHeight);
    EXPECT_EQ(KeptPixels(*corner.picture), QtPixels(reference, kLayoutWidth, kLayoutHeight));
}

// Sampling is 1 × 1 unless given, unlike the fixture's own default of 2 × 2. Grey, RGB and CMYK
// are stored this way, with no component smaller than another.
JpegFixture Stored(J_COLOR_SPACE stored, int lumaH = 1, int lumaV = 1) {
    JpegFixture fixture;
    fixture.stored = stored;
    fixture.lumaH = lumaH;
    fixture.lumaV = lumaV;
    return fixture;
}

// This and the next helpers take and return the fixture by value, so they nest:
// Arithmetic(Progressive(...)) sets both flags.
JpegFixture Progressive(JpegFixture fixture) {
    fixture.progressive = true;
    return fixture;
}

JpegFixture Arithmetic(JpegFixture fixture) {
    fixture.arithmetic = true;
    return fixture;
}

// One row of block groups for each interval, so damage in one row need not spread past the next
// restart marker.
JpegFixture WithRestarts(JpegFixture fixture) {
    fixture.restartRows = 1;
    return fixture;
}

// Sequential, but each component in a scan of its own: read whole before any row comes out,
// as a progressive picture is.
JpegFixture SeparateScans(JpegFixture fixture) {
    for (int component = 0; component < 3; ++component) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = component;
        scan.Ss = 0;
        scan.Se = 63;
        fixture.scans.push_back(scan);
    }
    return fixture;
}

// The component index stays 0, the only component of a grey picture. `ss` to `se` is the range of
// coefficients in zigzag order; `ah` is 0 for their first scan and otherwise the `al` of the scan
// before, and `al` is how many low bits are still held back.
jpeg_scan_info GreyScan(int ss, int se, int ah, int al) {
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scan.Ss = ss;
    scan.Se = se;
    scan.Ah = ah;
    scan.Al = al;
    return scan;
}

// The DC coefficients, then each of the 63 others in a scan of its own: 64 scans, far more than
// libjpeg's own progressions have, still read.
JpegFixture SingleCoefficientScans() {
    JpegFixture fixture = Progressive(Stored(JCS_GRAYSCALE));
    fixture.scans.push_back(GreyScan(0, 0, 0, 0));
    for (int k = 1; k < 64; ++k)
        fixture.scans.push_back(GreyScan(k, k, 0, 0));
    return fixture;
}

// The first four cases differ only in the luma sampling factors. The progressive and separate-scan
// ones make the decoder gather the whole file before the first row, while the other ones can
// deliver rows as the data arrives, so both ways through the decoder are compared with Qt.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegKindTest,
    ::testing::Values(KindCase{"ycbcr_420", Stored(JCS_YCbCr, 2, 2)},
                      KindCase{"ycbcr_422", Stored(JCS_YCbCr, 2, 1)},
                      KindCase{"ycbcr_440", Stored(JCS_YCbCr, 1, 2)},
                      KindCase{"ycbcr_444", Stored(JCS_YCbCr)},
                      KindCase{"grey", Stored(JCS_GRAYSCALE)}, KindCase{"rgb", Stored(JCS_RGB)},
                      KindCase{"cmyk", Stored(JCS_CMYK)}, KindCase{"ycck", Stored(JCS_YCCK, 2, 2)},
                      KindCase{"progressive_420", Progressive(Stored(JCS_YCbCr, 2, 2))},
                      KindCase{"progressive_grey", Progressive(Stored(JCS_GRAYSCALE))},
                      KindCase{"progressive_cmyk", Progressive(Stored(JCS_CMYK))},
                      KindCase{"progressive_64_scans", SingleCoefficientScans()},
                      KindCase{"separate_scans_444", SeparateScans(Stored(JCS_YCbCr))},
                      KindCase{"arithmetic_420", Arithmetic(Stored(JCS_YCbCr, 2, 2))},
                      KindCase{"arithmetic_progressive",
                               Arithmetic(Progressive(Stored(JCS_YCbCr, 2, 2)))},
                      KindCase{"restart_intervals", WithRestarts(Stored(JCS_YCbCr, 2, 2))}),
    [](const auto &info) { return std::string(info.param.name); });

// A 24-megapixel photo: its corner is decoded from its first rows alone, cropped, and is the very
// corner Qt decodes.
TEST(JpegCornerTest, LargePictureKeepsItsSizeAndReadsOnlyItsFirstRows) {
    // 6000 × 4000 pixels; 4000 rows are 250 rows of 16-pixel block groups.
    JpegFixture fixture = Stored(JCS_YCbCr, 2, 2);
    fixture.width = 6000;
    fixture.height = 4000;
    // The noise is the top three bits of a 32-bit value, 0 to 7, added to red, and blue changes
    // from pixel to pixel. Detail throughout keeps the data spread over all rows, so that the
    // share of bytes read reflects the share of rows decoded.
    fixture.pixel = [](int x, int y) {
        const unsigned noise = (static_cast<unsigned>(x) * 2654435761u) ^ (y * 40503u);
        return Samples{static_cast<std::uint8_t>(x / 7 + (noise >> 29)),
                       static_cast<std::uint8_t>(y / 5), static_cast<std::uint8_t>((x ^ y) & 0x3F),
                       0};
    };
    const Bytes jpeg = EncodeJpeg(fixture);

    // Counts the bytes the decoder asks for, which is how the test can tell that it stopped early.
    CountingSource source(jpeg);
    PictureBuilder sink(PictureExtent::SurfaceCorner, PictureKind::Jpeg);
    const auto failure = DecodeJpeg(source, sink);
    ASSERT_FALSE(failure) << failure->reason;
    const Picture picture = sink.take();
    EXPECT_EQ(picture.width(), 6000);
    EXPECT_EQ(picture.height(), 4000);
    // Qt clips the same file to the surface's corner, so it gives just the pixels compared,
    // without a second whole picture of 24 million.
    EXPECT_EQ(KeptPixels(picture),
              QtPixels(QtDecode(jpeg, QRect(0, 0, kLayoutWidth, kLayoutHeight)), kLayoutWidth,
                       kLayoutHeight));
    // 49 rows are four of the 250 rows of 4:2:0 blocks, under 2 % of the data; a few blocks of
    // reading ahead come on top.
    EXPECT_LT(source.bytesRead(), jpeg.size() / 20)
        << source.bytesRead() << " of " << jpeg.size() << " bytes read";
}

// Reduced while decoding by eighths of its size, to no less than 1024 on the longer side: a
// quarter. Qt asked for the same size reduces the same way.
TEST(JpegWholeTest, LargePictureIsReducedWhileDecoding) {
    // One eighth would make the longer side 600, which is below 1024, and two eighths make it
    // 1200, so the result is 1200 × 800.
    JpegFixture fixture = Stored(JCS_YCbCr, 2, 2);
    fixture.width = 4800;
    fixture.height = 3200;
    // The edge at column 2400 falls on column 600 of the reduced picture.
    fixture.pixel = [](int x, int) { return Grey(x < 2400 ? 0 : 255); };
    const Bytes jpeg = EncodeJpeg(fixture);

    const Decoded whole = Decode(jpeg, PictureExtent::Whole);
    ASSERT_FALSE(whole.failure) << whole.failure->reason;
    const Picture &picture = *whole.picture;
    ASSERT_EQ(picture.width(), 1200);
    ASSERT_EQ(picture.height(), 800);
    ASSERT_EQ(picture.keptWidth(), 1200);
    ASSERT_EQ(picture.keptHeight(), 800);
    // Columns 590 and 610 lie ten pixels to either side of the edge and the other two near the
    // borders, so blurring from compression and scaling does not reach them. The bounds leave 40
    // levels of tolerance from black and from white.
    EXPECT_LT(Red(picture.pixel(10, 400)), 40);
    EXPECT_LT(Red(picture.pixel(590, 400)), 40);
    EXPECT_GT(Red(picture.pixel(610, 400)), 215);
    EXPECT_GT(Red(picture.pixel(1190, 400)), 215);
    EXPECT_EQ(KeptPixels(picture), QtPixels(QtDecode(jpeg, {}, QSize(1200, 800)), 1200, 800));
}

// `reducibleTo` is what the sink answers, the length the longer side may shrink to; 0 stands for
// no reduction. The expected sizes are those passed to begin().
struct ReductionCase {
    const char *name;
    int width, height;
    std::int32_t reducibleTo;
    std::int32_t expectedWidth, expectedHeight;
};

class JpegReductionTest : public ::testing::TestWithParam<ReductionCase> {};

// Only the frame header is read here, so a small picture's header claims the size.
TEST_P(JpegReductionTest, DeliversTheSmallestEighthsNoShorterThanAsked) {
    const ReductionCase &c = GetParam();
    JpegFixture fixture = Stored(JCS_GRAYSCALE);
    fixture.width = 16;
    fixture.height = 16;
    // The 16 × 16 file only supplies valid tables and headers. The claimed size can be as large as
    // 60000, because RecordingSink needs no row of it.
    const Bytes jpeg = WithFrameSize(EncodeJpeg(fixture), c.width, c.height);
    MemoryByteSource source(jpeg.data(), jpeg.size());
    RecordingSink sink(c.reducibleTo);
    const auto failure = DecodeJpeg(source, sink);
    ASSERT_FALSE(failure) << failure->reason;
    EXPECT_EQ(sink.width, c.expectedWidth);
    EXPECT_EQ(sink.height, c.expectedHeight);
}

// The longer side decides. 3000 at three eighths is 1125, while two eighths would be 750, so 1000
// × 3000 becomes 375 × 1125. 2048 at four eighths is exactly 1024 and is accepted. At 60000 an
// eighth still leaves 7500, but there is no smaller step, and 100 / 8 = 12.5 rounds up to 13. 1024
// stays whole, as seven eighths would be 896.
INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegReductionTest,
    ::testing::Values(ReductionCase{"to_a_quarter", 4800, 3200, 1024, 1200, 800},
                      ReductionCase{"to_exactly_half", 2048, 1000, 1024, 1024, 500},
                      // Half would be 1024.5, rounded up by libjpeg.
                      ReductionCase{"half_rounded_up", 2049, 1000, 1024, 1025, 500},
                      ReductionCase{"portrait_by_its_height", 1000, 3000, 1024, 375, 1125},
                      ReductionCase{"to_an_eighth_at_most", 60000, 100, 1024, 7500, 13},
                      ReductionCase{"no_larger_than_asked", 1024, 700, 1024, 1024, 700},
                      ReductionCase{"smaller_than_asked", 300, 200, 1024, 300, 200},
                      ReductionCase{"when_not_asked", 4800, 3200, 0, 4800, 3200}),
    [](const auto &info) { return std::string(info.param.name); });

// Writes the low 16 bits: 0x0112 becomes 01 12 in big-endian order and 12 01 in little-endian.
void Put16(Bytes &bytes, bool bigEndian, std::uint32_t value) {
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
}

// The halves have to be swapped as well as the bytes in them: 5000, 0x1388, becomes 00 00 13 88 in
// big-endian order and 88 13 00 00 in little-endian.
void Put32(Bytes &bytes, bool bigEndian, std::uint32_t value) {
    Put16(bytes, bigEndian, bigEndian ? value >> 16 : value & 0xFFFF);
    Put16(bytes, bigEndian, bigEndian ? value & 0xFFFF : value >> 16);
}

// One directory entry, by default the orientation tag with the value for an upright picture. Exif
// writes a count of 1 for it whatever its type.
struct ExifEntry {
    std::uint16_t tag = 0x0112;
    std::uint16_t type = 3; // SHORT
    std::uint32_t value = 1;
};

// An APP1 payload: "Exif\0\0", a TIFF header and its first directory of `entries`. The directory
// may be put elsewhere, and may claim more entries than it holds.
Bytes Exif(bool bigEndian, const std::vector<ExifEntry> &entries, std::uint32_t directory = 8,
           std::optional<std::uint16_t> claimedEntries = std::nullopt) {
    Bytes bytes = {'E', 'x', 'i', 'f', 0, 0};
    bytes.push_back(bigEndian ? 'M' : 'I');
    bytes.push_back(bigEndian ? 'M' : 'I');
    // The number that marks a TIFF header, in the byte order the two letters before it announce.
    Put16(bytes, bigEndian, 42);
    // This offset counts from the TIFF header, not from the start of the payload, hence the 6
    // added below for the identifier.
    Put32(bytes, bigEndian, directory);
    if (directory > 1000) // far past the segment: nothing is written there
        return bytes;
    // Fills the gap up to the directory with zeros. At the default of 8 the header already ends
    // there, at 14 bytes, and nothing is added; at 40 the payload grows to 46. An offset below 8
    // would cut into the header.
    bytes.resize(6 + directory, 0);
    Put16(bytes, bigEndian, claimedEntries.value_or(static_cast<std::uint16_t>(entries.size())));
    for (const ExifEntry &entry : entries) {
        Put16(bytes, bigEndian, entry.tag);
        Put16(bytes, bigEndian, entry.type);
        Put32(bytes, bigEndian, 1);
        // A value shorter than four bytes sits at the start of the field.
        if (entry.type == 3) {
            // In big-endian order 6 becomes 00 06 00 00. Written as one 32-bit number it would be
            // 00 00 00 06, and a reader taking the first two bytes would see 0.
            Put16(bytes, bigEndian, entry.value);
            Put16(bytes, bigEndian, 0);
        } else {
            Put32(bytes, bigEndian, entry.value);
        }
    }
    Put32(bytes, bigEndian, 0); // no next directory
    return bytes;
}

// Several payloads may be given, to test which segment counts; with none the file has no APP1
// segment.
struct OrientationCase {
    const char *name;
    std::vector<Bytes> app1; // in the file's order
    Orientation expected;
};

class JpegOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(JpegOrientationTest, ReadsExifOrientation) {
    const OrientationCase &c = GetParam();
    JpegFixture fixture = Stored(JCS_GRAYSCALE);
    fixture.width = 16;
    fixture.height = 16;
    Bytes jpeg = EncodeJpeg(fixture);
    // Inserted last to first, because WithSegment puts each one in front of those already there.
    // The file then has them in the order of the table, ahead of the segments libjpeg wrote.
    for (auto segment = c.app1.rbegin(); segment != c.app1.rend(); ++segment)
        jpeg = WithSegment(jpeg, 0xE1, *segment);
    MemoryByteSource source(jpeg.data(), jpeg.size());
    RecordingSink sink;
    const auto failure = DecodeJpeg(source, sink);
    ASSERT_FALSE(failure) << failure->reason;
    EXPECT_EQ(static_cast<int>(sink.orientation), static_cast<int>(c.expected));
}

// Shares the APP1 marker with Exif but starts with a different identifier. Its text holds the
// letters of an Exif header, so a decoder that searched the segment instead of comparing its start
// would be misled.
Bytes Xmp() {
    const std::string text = "http://ns.adobe.com/xap/1.0/";
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    const std::string packet = "<x:xmpmeta>Exif II*</x:xmpmeta>";
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    return bytes;
}

// Values 2, 3, 5, 6, 7 and 8 each have a case; 0, 9, a wrong type or an unreadable directory leave
// the picture upright without failing the decode. The cut entry keeps the 6-byte identifier, the
// 8-byte header, the 2-byte count and 9 of the entry's 12 bytes, so its value field, which starts
// at byte 8, has a single byte left. A directory claiming 5000 entries still has its one real
// entry read.
INSTANTIATE_TEST_SUITE_P(
    Exif, JpegOrientationTest,
    ::
        testing::
            Values(OrientationCase{"intel_6",
                                   {Exif(false, {{0x0112, 3, 6}})},
                                   Orientation::TurnedClockwise},
                   OrientationCase{
                       "motorola_6", {Exif(true, {{0x0112, 3, 6}})}, Orientation::TurnedClockwise},
                   OrientationCase{
                       "intel_3", {Exif(false, {{0x0112, 3, 3}})}, Orientation::Turned180},
                   OrientationCase{"motorola_8",
                                   {Exif(true, {{0x0112, 3, 8}})},
                                   Orientation::TurnedAnticlockwise},
                   OrientationCase{
                       "intel_2", {Exif(false, {{0x0112, 3, 2}})}, Orientation::Mirrored},
                   OrientationCase{
                       "motorola_5", {Exif(true, {{0x0112, 3, 5}})}, Orientation::Transposed},
                   OrientationCase{
                       "as_a_long", {Exif(true, {{0x0112, 4, 7}})}, Orientation::Transversed},
                   OrientationCase{"after_other_tags",
                                   {Exif(false, {{0x010F, 3, 5}, {0x0110, 3, 2}, {0x0112, 3, 6}})},
                                   Orientation::TurnedClockwise},
                   OrientationCase{"directory_further_on",
                                   {Exif(true, {{0x0112, 3, 6}}, 40)},
                                   Orientation::TurnedClockwise},
                   OrientationCase{"after_an_xmp_segment",
                                   {Xmp(), Exif(false, {{0x0112, 3, 6}})},
                                   Orientation::TurnedClockwise},
                   OrientationCase{"first_exif_segment_counts",
                                   {Exif(false, {{0x0112, 3, 3}}), Exif(false, {{0x0112, 3, 6}})},
                                   Orientation::Turned180},
                   // Bounds: a count beyond the segment reads the entries that are there.
                   OrientationCase{"more_entries_claimed_than_held",
                                   {Exif(false, {{0x0112, 3, 6}}, 8, 5000)},
                                   Orientation::TurnedClockwise},
                   OrientationCase{"no_exif", {}, Orientation::Upright},
                   OrientationCase{"only_xmp", {Xmp()}, Orientation::Upright},
                   OrientationCase{"no_orientation_tag",
                                   {Exif(false, {{0x010F, 3, 6}})},
                                   Orientation::Upright},
                   OrientationCase{
                       "value_9", {Exif(false, {{0x0112, 3, 9}})}, Orientation::Upright},
                   OrientationCase{"value_0", {Exif(true, {{0x0112, 3, 0}})}, Orientation::Upright},
                   OrientationCase{
                       "as_text", {Exif(false, {{0x0112, 2, 6}})}, Orientation::Upright},
                   OrientationCase{"directory_past_the_segment",
                                   {Exif(false, {{0x0112, 3, 6}}, 5000)},
                                   Orientation::Upright},
                   OrientationCase{"entry_cut_by_the_segment_end",
                                   {Cut(Exif(false, {{0x0112, 3, 6}}), 6 + 8 + 2 + 9)},
                                   Orientation::Upright},
                   OrientationCase{
                       "unknown_byte_order",
                       {[] {
                           Bytes bytes = Exif(false, {{0x0112, 3, 6}});
                           // The byte-order letters follow the six-byte identifier.
                           bytes[6] = bytes[7] = 'X';
                           return bytes;
                       }()},
                       Orientation::Upright},
                   OrientationCase{
                       "not_tiff",
                       {[] {
                           Bytes bytes = Exif(false, {{0x0112, 3, 6}});
                           // In little-endian order the low byte of 42 comes first, so changing
                           // this byte makes the number 43.
                           bytes[8] = 43;
                           return bytes;
                       }()},
                       Orientation::Upright},
                   OrientationCase{"header_only",
                                   {Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}},
                                   Orientation::Upright}),
    [](const auto &info) { return std::string(info.param.name); });

// A portrait photo stored on its side: the whole picture comes upright, the stored left half
// now its top; the surface's corner keeps the stored order.
TEST(JpegWholeTest, TurnedAsExifSaysOnlyWhole) {
    // The left 20 of 40 columns are black. Turned clockwise the picture is 20 × 40, and stored
    // column x becomes row x.
    JpegFixture fixture = Stored(JCS_GRAYSCALE);
    fixture.width = 40;
    fixture.height = 20;
    fixture.pixel = [](int x, int) { return Grey(x < 20 ? 0 : 255); };
    const Bytes jpeg = WithSegment(EncodeJpeg(fixture), 0xE1, Exif(false, {{0x0112, 3, 6}}));

    const Decoded whole = Decode(jpeg, PictureExtent::Whole);
    ASSERT_FALSE(whole.failure) << whole.failure->reason;
    ASSERT_EQ(whole.picture->width(), 20);
    ASSERT_EQ(whole.picture->height(), 40);
    // Row 5 comes from stored column 5 and is dark; row 35 comes from column 35 and is light.
    EXPECT_LT(Red(whole.picture->pixel(10, 5)), 40);
    EXPECT_GT(Red(whole.picture->pixel(10, 35)), 215);

    const Decoded corner = Decode(jpeg, PictureExtent::SurfaceCorner);
    ASSERT_FALSE(corner.failure) << corner.failure->reason;
    // For the corner the sizes are not swapped, and the same two halves are found side by side.
    ASSERT_EQ(corner.picture->width(), 40);
    ASSERT_EQ(corner.picture->height(), 20);
    EXPECT_LT(Red(corner.picture->pixel(5, 10)), 40);
    EXPECT_GT(Red(corner.picture->pixel(35, 10)), 215);
}

// Replaces the fixture's size and keeps its other settings. 96 columns are six 4:2:0 block groups,
// and a height divisible by 16 fills its rows of groups exactly, so the number of rows that decode
// can be predicted.
Bytes OfHeight(int height, JpegFixture fixture = Stored(JCS_YCbCr, 2, 2)) {
    fixture.width = 96;
    fixture.height = height;
    return EncodeJpeg(fixture);
}

// 96 × 256: sixteen rows of 4:2:0 blocks, of which the surface's corner needs the first four.
Bytes Tall() {
    return OfHeight(256);
}

// The same with a restart marker after each row of blocks.
Bytes TallWithRestarts() {
    return OfHeight(256, WithRestarts(Stored(JCS_YCbCr, 2, 2)));
}

Bytes ProgressiveTall() {
    return OfHeight(256, Progressive(Stored(JCS_YCbCr, 2, 2)));
}

// Image data from `offset` on replaced by `bytes`.
Bytes Overwritten(Bytes jpeg, std::size_t offset, const Bytes &bytes) {
    std::copy(bytes.begin(), bytes.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(offset));
    return jpeg;
}

// `offset` has to be that of a marker with a length behind it; the two marker bytes go as well.
Bytes WithoutSegment(Bytes jpeg, std::size_t offset) {
    const std::size_t length = 2 + (jpeg[offset + 2] << 8 | jpeg[offset + 3]);
    jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(offset),
               jpeg.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return jpeg;
}

// `field` counts from the marker: 1 is the marker's own code and 4 the sample precision. Once the
// code has been changed, FrameOffset may no longer find the header.
Bytes WithFrameByte(Bytes jpeg, std::size_t field, std::uint8_t value) {
    jpeg[FrameOffset(jpeg) + field] = value;
    return jpeg;
}

struct BrokenCase {
    const char *name;
    // A function, so that the file is encoded when its test runs and not while the table is built.
    std::function<Bytes()> bytes;
    std::optional<BitmapError> corner; // none: the corner decodes
    std::optional<BitmapError> whole;
    const char *reasonHas = "";
};

class JpegBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

// Each file is decoded for both extents, since damage below the corner may matter to the whole
// picture alone.
TEST_P(JpegBrokenTest, RefusedWithItsKindSilently) {
    const BrokenCase &c = GetParam();
    const Bytes jpeg = c.bytes();
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        SCOPED_TRACE(ExtentName(extent));
        const std::optional<BitmapError> expected =
            extent == PictureExtent::Whole ? c.whole : c.corner;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // libjpeg's standard handler prints its messages to stderr, so captured output would show
        // that one had got through. Both captures are ended before either `continue`, because
        // Google Test allows one capture of each stream at a time and the next round starts new
        // ones.
        const Decoded decoded = Decode(jpeg, extent);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        if (!expected) {
            EXPECT_FALSE(decoded.failure) << decoded.failure->reason;
            continue;
        }
        // Recorded without an assertion, so that the other extent is still tested.
        if (!decoded.failure) {
            ADD_FAILURE() << "decodes";
            continue;
        }
        EXPECT_EQ(decoded.failure->error, *expected) << decoded.failure->reason;
        EXPECT_NE(decoded.failure->reason.find(c.reasonHas), std::string::npos)
            << decoded.failure->reason;
    }
}

constexpr auto kHeaderTruncated = BitmapError::HeaderTruncated;
constexpr auto kDataTruncated = BitmapError::PixelDataTruncated;
constexpr auto kDamaged = BitmapError::CannotDecode;
constexpr auto kUnsupported = BitmapError::UnsupportedPictureKind;
constexpr auto kTooLarge = BitmapError::PictureTooLarge;
// Empty, which the test takes to mean that the file decodes.
const std::optional<BitmapError> kDecodes;

// Bytes of no pattern, none of them 0xFF, so no marker among them.
Bytes Garbage() {
    Bytes bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 64; ++i) {
        // A fixed starting value gives the same bytes on each run. The remainder by 255 lies
        // between 0 and 254, which is what keeps 0xFF out.
        state = state * 1103515245 + 12345;
        bytes.push_back(static_cast<std::uint8_t>((state >> 16) % 255));
    }
    return bytes;
}

// How far the data reaches decides the results. Data for 32 rows falls short of the corner's four
// rows of blocks, so both extents fail; 64 rows are exactly those four, so the corner decodes and
// only the whole picture, claimed to be 640 high, fails. The header changes are made on otherwise
// intact files, so each refusal has a single cause.
INSTANTIATE_TEST_SUITE_P(
    Files, JpegBrokenTest,
    ::testing::Values(
        BrokenCase{"signature_only",
                   [] {
                       return Bytes{0xFF, 0xD8, 0xFF, 0xE0};
                   },
                   kHeaderTruncated, kHeaderTruncated, "cabeçalho"},
        BrokenCase{"start_of_image_only",
                   [] {
                       return Bytes{0xFF, 0xD8};
                   },
                   kHeaderTruncated, kHeaderTruncated, "cabeçalho"},
        BrokenCase{"cut_in_the_tables",
                   [] {
                       const Bytes jpeg = Tall();
                       // Ten bytes in are the marker, the length and the first six bytes of the
                       // Huffman tables, so the segment has begun but is not complete.
                       return Cut(jpeg, MarkerOffset(jpeg, 0xC4) + 10);
                   },
                   kHeaderTruncated, kHeaderTruncated, "cabeçalho"},
        BrokenCase{"cut_in_the_scan_header",
                   [] {
                       const Bytes jpeg = Tall();
                       // The header takes 14 bytes with its marker, of which 6 are left.
                       return Cut(jpeg, MarkerOffset(jpeg, 0xDA) + 6);
                   },
                   kHeaderTruncated, kHeaderTruncated, "cabeçalho"},
        BrokenCase{"cut_before_the_image_data",
                   [] {
                       const Bytes jpeg = Tall();
                       // The headers are complete here, which moves the failure from a truncated
                       // header to truncated image data.
                       return Cut(jpeg, ImageDataOffset(jpeg));
                   },
                   kDataTruncated, kDataTruncated, "antes da primeira das 256 linhas"},
        BrokenCase{"cut_in_the_first_rows",
                   [] {
                       const Bytes jpeg = Tall();
                       const std::size_t data = ImageDataOffset(jpeg);
                       // One of sixteen rows of blocks takes about a sixteenth of the data. A
                       // fortieth ends inside the first, so no pixel row can be finished.
                       return Cut(jpeg, data + (jpeg.size() - data) / 40);
                   },
                   kDataTruncated, kDataTruncated, "antes da primeira das 256 linhas"},
        // The surface shows none of the rows lost.
        BrokenCase{"cut_past_the_corner",
                   [] {
                       const Bytes jpeg = Tall();
                       // The corner needs about the first quarter of the data, and nine tenths are
                       // left.
                       return Cut(jpeg, jpeg.size() * 9 / 10);
                   },
                   kDecodes, kDataTruncated, "das 256 linhas"},
        BrokenCase{"only_the_end_marker_missing",
                   [] {
                       const Bytes jpeg = Tall();
                       // Takes away the two bytes of the end marker; the data of all 256 rows is
                       // still there.
                       return Cut(jpeg, jpeg.size() - 2);
                   },
                   kDecodes, kDecodes},
        BrokenCase{"frame_taller_than_its_data",
                   [] { return WithFrameSize(OfHeight(32), 96, 640); }, kDataTruncated,
                   kDataTruncated, "depois de 32 das 640 linhas"},
        BrokenCase{"frame_taller_than_its_data_past_the_corner",
                   [] { return WithFrameSize(OfHeight(64), 96, 640); }, kDecodes, kDataTruncated,
                   "depois de 64 das 640 linhas"},
        // Decoding streams row by row, so nothing is refused before the data runs out.
        BrokenCase{"frame_of_20000_by_20000_holding_16_by_16",
                   [] { return WithFrameSize(OfHeight(16), 20000, 20000); }, kDataTruncated,
                   kDataTruncated, "antes da primeira das 20000 linhas"},
        // libjpeg-turbo decodes an invalid Huffman code as zero without a word, and garbage may
        // use up no more data than was there; the end of a restart interval is where the
        // damage shows.
        BrokenCase{"garbage_in_a_restart_interval",
                   [] {
                       const Bytes jpeg = TallWithRestarts();
                       const std::size_t data = ImageDataOffset(jpeg);
                       // A tenth of the way in is about the second of the sixteen intervals, among
                       // the four the corner needs, so both extents meet the damage.
                       return Overwritten(jpeg, data + (ScanDataEnd(jpeg) - data) / 10, Garbage());
                   },
                   kDamaged, kDamaged, "imagem JPEG danificada: "},
        BrokenCase{"stray_marker_in_the_data",
                   [] {
                       const Bytes jpeg = Tall();
                       // 0xD3 is a restart marker, but this file declares no restart interval. 200
                       // bytes in is early enough to lie within the corner's rows.
                       return Overwritten(jpeg, ImageDataOffset(jpeg) + 200, {0xFF, 0xD3});
                   },
                   kDamaged, kDamaged, "imagem JPEG danificada: um marcador 0xD3 interrompe"},
        BrokenCase{"no_frame_header",
                   [] {
                       const Bytes jpeg = Tall();
                       // The scan header then names components that no frame has declared.
                       return WithoutSegment(jpeg, FrameOffset(jpeg));
                   },
                   kDamaged, kDamaged, "SOF"},
        BrokenCase{"no_image",
                   [] {
                       return Bytes{0xFF, 0xD8, 0xFF, 0xD9};
                   },
                   kDamaged, kDamaged, "não contém imagem"},
        BrokenCase{"twelve_bit_samples", [] { return WithFrameByte(Tall(), 4, 12); }, kUnsupported,
                   kUnsupported, "12 bits"},
        BrokenCase{"lossless", [] { return WithFrameByte(Tall(), 1, 0xC3); }, kUnsupported,
                   kUnsupported, "sem perdas"},
        BrokenCase{"two_components", [] { return EncodeJpeg(Stored(JCS_UNKNOWN)); }, kUnsupported,
                   kUnsupported, "2 componentes"},
        BrokenCase{"height_left_to_a_later_marker", [] { return WithFrameSize(Tall(), 96, 0); },
                   kUnsupported, kUnsupported, "DNL"},
        BrokenCase{"wider_than_libjpeg_reads", [] { return WithFrameSize(Tall(), 65535, 256); },
                   kTooLarge, kTooLarge,
                   "65535 × 256 pixels); o limite é de 65500 pixels por lado"},
        // Read whole before any row comes out, so any loss is a loss to the corner too.
        BrokenCase{"progressive_cut_in_a_later_scan",
                   [] {
                       // Index 5 is the sixth scan, so the cut halfway to the seventh leaves it
                       // unfinished, and the reason names 6.
                       const Bytes jpeg = ProgressiveTall();
                       const auto scans = ScanOffsets(jpeg);
                       return Cut(jpeg, (scans[5] + scans[6]) / 2);
                   },
                   kDataTruncated, kDataTruncated, "no meio da varredura 6"},
        BrokenCase{"progressive_cut_between_scans",
                   [] {
                       const Bytes jpeg = ProgressiveTall();
                       // Cut where the fifth scan would start: four scans are complete, and what
                       // is missing is the rest of the file.
                       return Cut(jpeg, ScanOffsets(jpeg)[4]);
                   },
                   kDataTruncated, kDataTruncated, "depois da varredura 4, antes do fim"},
        BrokenCase{"progressive_stray_bytes_before_the_end",
                   [] {
                       Bytes jpeg = ProgressiveTall();
                       // Goes in front of the end marker, after the last scan's data.
                       jpeg.insert(jpeg.end() - 2, {0x12, 0x34, 0x56, 0x78, 0x9A});
                       return jpeg;
                   },
                   kDamaged, kDamaged, "bytes soltos antes do marcador 0xD9"}),
    [](const auto &info) { return std::string(info.param.name); });

// `kind` is text the reason has to contain, naming what sort of file had to be held whole.
struct HugeCase {
    const char *name;
    JpegFixture fixture;
    const char *kind;
};

class JpegHugeTest : public ::testing::TestWithParam<HugeCase> {};

// Such a picture is held whole as coefficients before its first row: 20000 × 20000 in 4:2:0
// would take over a gigabyte. Refused from its header, for the corner as for the whole.
TEST_P(JpegHugeTest, RefusedFromItsHeaderNamingTheLimit) {
    JpegFixture fixture = GetParam().fixture;
    fixture.width = 16;
    fixture.height = 16;
    // Only the claimed size is large. The bound on the file's own size below makes sure that the
    // refusal cannot come from the amount of data.
    const Bytes jpeg = WithFrameSize(EncodeJpeg(fixture), 20000, 20000);
    ASSERT_LT(jpeg.size(), 2000u);
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        SCOPED_TRACE(ExtentName(extent));
        const Decoded decoded = Decode(jpeg, extent);
        ASSERT_TRUE(decoded.failure);
        EXPECT_EQ(decoded.failure->error, BitmapError::PictureTooLarge);
        const std::string &reason = decoded.failure->reason;
        EXPECT_NE(reason.find(GetParam().kind), std::string::npos) << reason;
        EXPECT_NE(reason.find("20000 × 20000"), std::string::npos) << reason;
        // The limit is compared with the coefficients' memory, not with the file or the finished
        // pixels.
        EXPECT_NE(reason.find("o limite é de 96 MiB"), std::string::npos) << reason;
    }
}

// 20000 is 1250 block groups of 16, so nothing is added at the edges. 4:2:0 has one and a half
// samples for each pixel and a coefficient takes two bytes: 400,000,000 × 1.5 × 2 is 1,200,000,000
// bytes, or 1144.4 MiB, given in the reason as 1145. Grey needs 800,000,000 bytes, still well
// above the limit.
INSTANTIATE_TEST_SUITE_P(
    Pictures, JpegHugeTest,
    ::testing::Values(
        HugeCase{
            "progressive_420", Progressive(Stored(JCS_YCbCr, 2, 2)),
            "progressiva grande demais (20000 × 20000 pixels): decodificá-la exigiria 1145 MiB"},
        HugeCase{"progressive_grey", Progressive(Stored(JCS_GRAYSCALE)), "progressiva"},
        HugeCase{"separate_scans", SeparateScans(Stored(JCS_YCbCr)), "em várias varreduras"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every scan walks every block of its components, whatever little data it brings.
TEST(JpegScansTest, EndlessScansAreCutShort) {
    // 16 × 16 grey pixels are four blocks, so the refusal cannot be due to size; the number of
    // scans is the only thing out of the ordinary.
    JpegFixture fixture = Progressive(Stored(JCS_GRAYSCALE));
    fixture.width = 16;
    fixture.height = 16;
    // Each coefficient sent a bit at a time, most significant first: 704 valid scans.
    for (int k = 0; k < 64; ++k) {
        // The first scan of a coefficient holds back its low 10 bits, and the ten that follow add
        // one bit each, from 10 to 9 down to 1 to 0. That is 11 scans for each of 64 coefficients.
        // Each has to take up where the one before stopped, or libjpeg would reject the script.
        fixture.scans.push_back(GreyScan(k, k, 0, 10));
        for (int bit = 10; bit >= 1; --bit)
            fixture.scans.push_back(GreyScan(k, k, bit, bit - 1));
    }
    const Bytes jpeg = EncodeJpeg(fixture);
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        SCOPED_TRACE(ExtentName(extent));
        const Decoded decoded = Decode(jpeg, extent);
        ASSERT_TRUE(decoded.failure);
        EXPECT_EQ(decoded.failure->error, BitmapError::CannotDecode);
        EXPECT_NE(decoded.failure->reason.find("mais de 100 varreduras"), std::string::npos)
            << decoded.failure->reason;
    }
}

// A source whose reads fail partway, as a file on a failing disk does.
class FailingByteSource final : public ByteSource {
public:
    explicit FailingByteSource(const Bytes &bytes) : m_source(bytes.data(), bytes.size()) {}

    std::uint64_t size() const override { return m_source.size(); }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override {
        // Only a read from the very start succeeds; one at any later offset fails, even though
        // size() promises the bytes are there.
        return offset == 0 && m_source.read(offset, destination, count);
    }

private:
    MemoryByteSource m_source;
};

TEST(JpegSourceTest, FailingReadIsReported) {
    JpegFixture fixture = Stored(JCS_YCbCr, 2, 2);
    fixture.width = 2000;
    fixture.height = 2000;
    const Bytes jpeg = EncodeJpeg(fixture);
    // The failure needs a second read, so the file must not fit into the first one. This guards
    // against a fixture that compresses too well to test anything.
    ASSERT_GT(jpeg.size(), 64u * 1024);
    FailingByteSource source(jpeg);
    PictureBuilder sink(PictureExtent::Whole, PictureKind::Jpeg);
    const auto failure = DecodeJpeg(source, sink);
    ASSERT_TRUE(failure);
    // A failed read has to stay distinct from a file that ends early, which would be
    // PixelDataTruncated.
    EXPECT_EQ(failure->error, BitmapError::CannotRead);
}

TEST(JpegSinkTest, RefusalFromBeginIsReturnedUnchanged) {
    const Bytes jpeg = EncodeJpeg(Stored(JCS_YCbCr, 2, 2));
    MemoryByteSource source(jpeg.data(), jpeg.size());
    RecordingSink sink;
    // Kind and text are both compared below, so the decoder may neither replace the sink's failure
    // nor add to its reason.
    sink.refusal = LoadFailure{BitmapError::PictureTooLarge, "recusada"};
    const auto failure = DecodeJpeg(source, sink);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, BitmapError::PictureTooLarge);
    EXPECT_EQ(failure->reason, "recusada");
    // begin() is called once, and after its refusal no row is delivered.
    EXPECT_EQ(sink.begins, 1);
    EXPECT_EQ(sink.puts, 0);
}

} // namespace
} // namespace velabrin
