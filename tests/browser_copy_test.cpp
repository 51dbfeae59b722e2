// The copy of a picture the web page hands the browser: every Exif orientation says upright,
// nothing else changes, and the orientation our decoders would turn by is kept aside.

#include "browser_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes &bytes, const Bytes &more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void AppendNumber(Bytes &bytes, std::uint32_t value, int width, bool bigEndian) {
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A TIFF structure whose first directory holds a tag before the orientation and the
// orientation itself, as SHORT or LONG.
Bytes Tiff(std::uint32_t orientation, bool bigEndian, bool fourBytes) {
    Bytes tiff = bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    AppendNumber(tiff, 8, 4, bigEndian);
    AppendNumber(tiff, 2, 2, bigEndian);
    // ImageWidth, a tag that must be left as it is.
    AppendNumber(tiff, 0x0100, 2, bigEndian);
    AppendNumber(tiff, 3, 2, bigEndian);
    AppendNumber(tiff, 1, 4, bigEndian);
    AppendNumber(tiff, 6, 2, bigEndian);
    AppendNumber(tiff, 0, 2, bigEndian);
    AppendNumber(tiff, 0x0112, 2, bigEndian);
    AppendNumber(tiff, fourBytes ? 4 : 3, 2, bigEndian);
    AppendNumber(tiff, 1, 4, bigEndian);
    AppendNumber(tiff, orientation, fourBytes ? 4 : 2, bigEndian);
    if (!fourBytes)
        AppendNumber(tiff, 0, 2, bigEndian);
    AppendNumber(tiff, 0, 4, bigEndian);
    return tiff;
}

Bytes Exif(const Bytes &tiff) {
    Bytes body{'E', 'x', 'i', 'f', 0, 0};
    Append(body, tiff);
    return body;
}

Bytes Segment(std::uint8_t marker, const Bytes &body) {
    Bytes segment{0xFF, marker};
    AppendNumber(segment, static_cast<std::uint32_t>(body.size() + 2), 2, true);
    Append(segment, body);
    return segment;
}

// The start of a JPEG: its segments, then a scan whose data must never be read as segments.
Bytes Jpeg(const std::vector<Bytes> &segments, const Bytes &afterScan = {}) {
    Bytes jpeg{0xFF, 0xD8};
    for (const Bytes &segment : segments)
        Append(jpeg, segment);
    Append(jpeg, Segment(0xDA, {1, 1, 0, 0, 63, 0}));
    Append(jpeg, afterScan);
    Append(jpeg, {0x12, 0x34, 0xFF, 0xD9});
    return jpeg;
}

struct CopyCase {
    const char *name;
    PictureKind kind;
    Bytes file;
    Bytes expected; // the copy the browser gets
    Orientation orientation;
    std::int64_t declaredWidth = 0;
    std::int64_t declaredHeight = 0;
};

class BrowserCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(BrowserCopyTest, SaysUprightAndKeepsTheOrientationOurDecoderTurnsBy) {
    const CopyCase &c = GetParam();
    const BrowserCopy copy = MakeBrowserCopy(c.file.data(), c.file.size(), c.kind);
    EXPECT_EQ(copy.bytes, c.expected);
    EXPECT_EQ(copy.orientation, c.orientation);
    EXPECT_EQ(copy.declaredWidth, c.declaredWidth);
    EXPECT_EQ(copy.declaredHeight, c.declaredHeight);
}

Bytes JpegWith(std::uint32_t orientation, bool bigEndian, bool fourBytes) {
    return Jpeg({Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}),
                 Segment(0xE1, Exif(Tiff(orientation, bigEndian, fourBytes)))});
}

Bytes Xmp() {
    const std::string text = "http://ns.adobe.com/xap/1.0/";
    Bytes body(text.begin(), text.end());
    body.push_back(0);
    return body;
}

// A baseline frame of 300 × 100 pixels: precision, height, width, one component.
Bytes Frame() {
    return Segment(0xC0, {8, 0, 100, 1, 44, 1, 1, 0x11, 0});
}

// A huffman table's marker sits among the frame markers and states no size.
Bytes HuffmanTable() {
    return Segment(0xC4, {0x00, 0, 1, 2, 3, 4, 5, 6, 7});
}

Bytes Gif() {
    return {'G', 'I', 'F', '8', '9', 'a', 0x10, 0x27, 0x20, 0x4E, 0, 0, 0};
}

// Exif-looking bytes after the first scan are picture data, never a segment.
Bytes ScanData() {
    return Exif(Tiff(6, false, false));
}

// A segment whose stated length runs past the end of the file.
Bytes CutJpeg() {
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0};
    Append(jpeg, Exif(Tiff(6, false, false)));
    return jpeg;
}

Bytes CutJpegUpright() {
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0};
    Append(jpeg, Exif(Tiff(1, false, false)));
    return jpeg;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrowserCopyTest,
    ::testing::Values(
        CopyCase{"JpegIntelShort", PictureKind::Jpeg, JpegWith(6, false, false),
                 JpegWith(1, false, false), Orientation::TurnedClockwise},
        CopyCase{"JpegMotorolaLong", PictureKind::Jpeg, JpegWith(8, true, true),
                 JpegWith(1, true, true), Orientation::TurnedAnticlockwise},
        CopyCase{"JpegFirstExifSegmentCounts", PictureKind::Jpeg,
                 Jpeg({Segment(0xE1, Xmp()), Segment(0xE1, Exif(Tiff(3, false, false))),
                       Segment(0xE1, Exif(Tiff(6, true, false)))}),
                 Jpeg({Segment(0xE1, Xmp()), Segment(0xE1, Exif(Tiff(1, false, false))),
                       Segment(0xE1, Exif(Tiff(1, true, false)))}),
                 Orientation::Turned180},
        CopyCase{"JpegOrientationOutOfRangeLeftAsItIs", PictureKind::Jpeg,
                 JpegWith(9, false, false), JpegWith(9, false, false), Orientation::Upright},
        CopyCase{"JpegScanDataNeverRead", PictureKind::Jpeg, Jpeg({}, ScanData()),
                 Jpeg({}, ScanData()), Orientation::Upright},
        CopyCase{"JpegSegmentCutShort", PictureKind::Jpeg, CutJpeg(), CutJpegUpright(),
                 Orientation::TurnedClockwise},
        CopyCase{"JpegFrameGivesTheSize", PictureKind::Jpeg, Jpeg({HuffmanTable(), Frame()}),
                 Jpeg({HuffmanTable(), Frame()}), Orientation::Upright, 300, 100},
        CopyCase{"GifScreenGivesTheSize", PictureKind::Gif, Gif(), Gif(), Orientation::Upright,
                 10000, 20000},
        CopyCase{"OtherKindsUntouched", PictureKind::Icon, JpegWith(6, false, false),
                 JpegWith(6, false, false), Orientation::Upright}),
    [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace velabrin
