/*
 * Builds GIFs in memory, mostly with giflib's encoder, decodes them with DecodeGif and compares
 * the outcome with Qt's reading of the same bytes, with pixels computed from the function that
 * drew the frame, or with an expected failure. Fixtures go from a GifFixture through MakeGif to a
 * byte vector, which helpers then shorten or patch at fixed offsets, so the order of those helpers
 * matters. Decode joins a byte source and a PictureBuilder into an Outcome; two hand-written sinks
 * take the builder's place to check which pixels are delivered and what follows when the sink
 * refuses. The last tests bound how much is read and tell a failing device from a short file.
 */
#include "gif_decoder.h"
#include "kept_pixels.h"
#include "picture_builder.h"
#include "test_byte_sources.h"

#include <QByteArray>
#include <QImage>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using testing::CountingSource;
using testing::FailingSource;
using testing::KeptPixels;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Fixtures, written with giflib's encoder.

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool interlaced = false;
    // Empty means that the frame is written without a table of its own and uses the global one.
    // Otherwise the entry count must be a power of two, or giflib makes no map.
    std::vector<GifColorType> localTable;
    // Graphic control extensions written before the frame, in order: a transparent index, or -1
    // for one whose transparency flag is off.
    std::vector<int> controls;
    // Asked in the order in which rows are stored, with coordinates counted from the frame's own
    // corner: an interlaced frame asks for row 8 before row 1. The answer must therefore depend on
    // x and y alone, not on earlier calls.
    std::function<std::uint8_t(int x, int y)> index = [](int, int) { return 0; };
};

struct GifFixture {
    int width = 1;
    int height = 1;
    std::vector<GifColorType> globalTable;
    // Written as it stands, without a check against the table, so a fixture can name an entry that
    // does not exist, such as 9 with four colours.
    int background = 0;
    bool leadingExtensions = false; // a comment and a looping extension before everything
    std::vector<GifFrame> frames;
};

// giflib's output callback. UserData is the vector whose address MakeGif gave to EGifOpen, so that
// vector must stay in place until the file is closed. Returning less than `count` would count as a
// failed write.
int WriteToBytes(GifFileType *gif, const GifByteType *data, int count) {
    auto *bytes = static_cast<Bytes *>(gif->UserData);
    bytes->insert(bytes->end(), data, data + count);
    return count;
}

struct MapDeleter {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using Map = std::unique_ptr<ColorMapObject, MapDeleter>;

// An empty list becomes a null map, which the encoder writes as "no table". GifMakeMapObject
// copies the colours and wants a count that is a power of two; for another count it returns null,
// and the file would silently lack its table.
Map MakeMap(const std::vector<GifColorType> &colors) {
    if (colors.empty())
        return nullptr;
    return Map(GifMakeMapObject(static_cast<int>(colors.size()), colors.data()));
}

// Runs the encoder in the order the format needs: screen, extensions, then for each frame its
// control extensions, descriptor and rows. The checks are EXPECT and not ASSERT because an ASSERT
// can only stand in a function that returns void.
Bytes MakeGif(const GifFixture &fixture) {
    Bytes bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, WriteToBytes, &error);
    EXPECT_NE(gif, nullptr);
    // Must come before the screen descriptor, because the signature is written together with it.
    // Graphic control and application extensions belong to GIF89a.
    EGifSetGifVersion(gif, true);
    const Map global = MakeMap(fixture.globalTable);
    EXPECT_EQ(
        EGifPutScreenDesc(gif, fixture.width, fixture.height, 8, fixture.background, global.get()),
        GIF_OK);
    if (fixture.leadingExtensions) {
        EGifPutComment(gif, "feito para um teste");
        // Sub-block 1 of the looping extension, then a 16-bit repeat count, low byte first; 0
        // means endless.
        const GifByteType loop[] = {1, 0, 0};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrame &frame : fixture.frames) {
        for (int control : frame.controls) {
            // The four bytes are flags, a 16-bit delay and the transparent index. A control of 2
            // gives 1, 0, 0, 2; a control of -1 gives four zeros, an extension that is present but
            // has its transparency flag off.
            const GifByteType block[] = {static_cast<GifByteType>(control >= 0 ? 1 : 0), 0, 0,
                                         static_cast<GifByteType>(control >= 0 ? control : 0)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
        }
        const Map local = MakeMap(frame.localTable);
        EXPECT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                   frame.interlaced, local.get()),
                  GIF_OK);
        // An interlaced frame's rows are stored pass by pass.
        std::vector<int> order;
        if (frame.interlaced) {
            // Four passes: from row 0 by 8, from 4 by 8, from 2 by 4, from 1 by 2. For a height of
            // 10 the stored order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. In a short frame a pass may
            // have no rows: with height 3 the second one is empty.
            for (int y = 0; y < frame.height; y += 8)
                order.push_back(y);
            for (int y = 4; y < frame.height; y += 8)
                order.push_back(y);
            for (int y = 2; y < frame.height; y += 4)
                order.push_back(y);
            for (int y = 1; y < frame.height; y += 2)
                order.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                order.push_back(y);
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
        // The index function gets the row's place in the picture and not its turn in the file, so
        // an interlaced and a plain frame drawn by the same function show the same picture.
        for (int y : order) {
            for (int x = 0; x < frame.width; ++x)
                line[static_cast<std::size_t>(x)] = frame.index(x, y);
            EXPECT_EQ(EGifPutLine(gif, line.data(), frame.width), GIF_OK);
        }
    }
    // Writes the trailer through WriteToBytes and frees the encoder, so it has to run before the
    // bytes are returned.
    EGifCloseFile(gif, &error);
    return bytes;
}

const std::vector<GifColorType> kFour = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 240, 230}};
const std::vector<GifColorType> kOtherFour = {
    {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};

std::vector<GifColorType> Table256() {
    std::vector<GifColorType> table;
    // Red alone tells the entries apart. Blue wraps at 256: entry 40 is (40, 215, 24), since 40 ×
    // 7 = 280.
    for (int i = 0; i < 256; ++i)
        table.push_back({static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                         static_cast<GifByteType>(i * 7)});
    return table;
}

// Row 0 reads 0 1 2 3 and row 1 reads 2 3 0 1, repeating every four columns and every two rows.
// The result stays within a four-entry table.
std::uint8_t Stripes(int x, int y) {
    return static_cast<std::uint8_t>((x + 2 * y) % 4);
}

// Indices that look random, so that LZW cannot squeeze them much.
std::uint8_t Noise(int x, int y) {
    // The arithmetic is unsigned, so the products wrap in a defined way and the same x and y give
    // the same index on each run. Tests rely on that: they call this again to compute the pixels
    // they expect. The final mask keeps the index in 0 to 3.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<std::uint8_t>(h & 3);
}

// Index y × width + x: each index in turn, row by row.
std::function<std::uint8_t(int, int)> EveryIndex(int width) {
    // `width` is captured by value, since the returned function outlives this call. With width 16,
    // pixel (3, 2) gets index 35; past 255 the cast starts again at 0.
    return [width](int x, int y) { return static_cast<std::uint8_t>(y * width + x); };
}

// Leaves interlacing, control extensions and the local table at their defaults. The wrappers below
// add them, each to its own copy, so they can be nested and the frame passed in stays usable.
GifFrame Frame(int left, int top, int width, int height,
               std::function<std::uint8_t(int, int)> index = Stripes) {
    GifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.index = std::move(index);
    return frame;
}

// A table of four entries makes the file's global table end at offset 25, which the byte-level
// helpers count on.
GifFixture Screen(int width, int height, std::vector<GifColorType> table, int background,
                  std::vector<GifFrame> frames) {
    GifFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.globalTable = std::move(table);
    fixture.background = background;
    fixture.frames = std::move(frames);
    return fixture;
}

GifFrame Interlaced(GifFrame frame) {
    frame.interlaced = true;
    return frame;
}

GifFrame WithControls(GifFrame frame, std::vector<int> controls) {
    frame.controls = std::move(controls);
    return frame;
}

GifFrame WithLocalTable(GifFrame frame, std::vector<GifColorType> table) {
    frame.localTable = std::move(table);
    return frame;
}

// A file written with a 256-entry global table, cut down to 2 << bits entries: its LZW codes
// keep 8 bits, so its indices can point past the table.
Bytes ShrinkGlobalTable(Bytes bytes, int bits) {
    // Byte 10 holds the table flag in its top bit and the table size in its low three. With `bits`
    // 1 the size becomes 2 << 1 = 4 entries.
    bytes[10] = static_cast<std::uint8_t>((bytes[10] & ~0x07) | bits);
    // The table starts at 13 with three bytes an entry. Keeping 4 of 256 entries erases offsets 25
    // to 780. The input must really hold 256 entries, or the erase would take image data.
    bytes.erase(bytes.begin() + 13 + 3 * (2 << bits), bytes.begin() + 13 + 3 * 256);
    return bytes;
}

// Takes the global table of `entries` entries out; the screen keeps declaring its size.
Bytes DropGlobalTable(Bytes bytes, int entries) {
    // Clears the top bit, which says that a table follows. The three size bits are left alone, and
    // so still name a size.
    bytes[10] &= 0x7F;
    // `entries` has to be the size of the table now in the file: after ShrinkGlobalTable with 1
    // that is 4, and offsets 13 to 24 go.
    bytes.erase(bytes.begin() + 13, bytes.begin() + 13 + 3 * entries);
    return bytes;
}

// Keeps offsets 0 to `size` - 1, so Cut(SmallGif(), 61) ends with the last data byte. A size above
// the current one would append zeros instead.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Overwrites without inserting, so later offsets stay valid and patches can follow one another.
// The values must fit between `at` and the end of the file.
Bytes Patched(Bytes bytes, std::size_t at, std::vector<std::uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Low byte first, as GIF stores its sizes: 10000 is 0x2710 and becomes 0x10, 0x27. Values above
// 65535 do not fit.
std::vector<std::uint8_t> U16(int value) {
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// Hand-made, 3 × 2: red, green, blue / black, white, transparent. Its bytes, by offset: header
// 0-12, eight-entry colour table 13-36, graphic control extension 37-44, image descriptor 45-54,
// LZW code size 55, one data sub-block 56-60 (codes: clear, 0, 1, 2, 3, 4, 5, end), the empty
// sub-block 61, trailer 62.
Bytes SmallGif() {
    // Byte 10, 0xF2, announces a global table of 2 << 2 = 8 entries. A minimum code size of 3
    // makes 8 the clear code and 9 the end code, each code 4 bits wide, low half first: 0x08 is 8
    // then 0, 0x21 is 1 then 2, 0x43 is 3 then 4, 0x95 is 5 then 9. Entry 5 is gray in the table,
    // but the control extension makes it transparent.
    return {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0xF2, 0, 0,
            // Global colour table, eight entries of red, green, blue.
            255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 0, 0, 0,
            0,
            // Graphic control extension: entry 5 is transparent.
            0x21, 0xF9, 4, 0x01, 0, 0, 5, 0,
            // Image descriptor, then LZW data with a minimum code size of 3.
            0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 3, 4, 0x08, 0x21, 0x43, 0x95, 0, 0x3B};
}

// A 100 × 100 frame whose data is nothing but LZW clear codes (3 bits each), `size` bytes of
// them.
Bytes ClearCodeFlood(std::size_t size) {
    // 0x81 announces four colours, whose last entry is 1, 2, 3. The final 2 is the minimum code
    // size, which makes 4 the clear code and codes 3 bits wide.
    Bytes bytes = {'G', 'I',  'F', '8', '9', 'a', 100, 0, 100, 0,   0x81, 0,
                   0,   255,  0,   0,   0,   255, 0,   0, 0,   255, 1,    2,
                   3,   0x2C, 0,   0,   0,   0,   100, 0, 100, 0,   0,    2};
    // Eight 3-bit codes of 4 (binary 100) fill three bytes.
    const std::uint8_t clears[] = {0x24, 0x49, 0x92};
    // Whole sub-blocks of 255 bytes, so `size` is rounded up: 100000 gives 393 blocks with 100215
    // bytes of data. As 255 is a multiple of 3, the three-byte pattern runs on unbroken from block
    // to block.
    for (std::size_t done = 0; done < size; done += 255) {
        bytes.push_back(255);
        for (int i = 0; i < 255; ++i)
            bytes.push_back(clears[(done + i) % 3]);
    }
    bytes.push_back(0);
    bytes.push_back(0x3B);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Decoding.

struct Outcome {
    // After Decode exactly one of the two is set, so a test has to rule out a failure before it
    // looks into the picture.
    std::optional<LoadFailure> failure;
    std::optional<Picture> picture;
};

// The picture is taken from the builder only after a decode without failure; a partly filled one
// is dropped with the sink.
Outcome Decode(ByteSource &source, PictureExtent extent) {
    PictureBuilder sink(extent, PictureKind::Gif);
    Outcome outcome;
    outcome.failure = DecodeGif(source, sink);
    if (!outcome.failure)
        outcome.picture = sink.take();
    return outcome;
}

// The corner is the default extent, so tests that name none, such as GifErrorTest, decode no more
// than the corner needs.
Outcome Decode(const Bytes &bytes, PictureExtent extent = PictureExtent::SurfaceCorner) {
    MemoryByteSource source(bytes.data(), bytes.size());
    return Decode(source, extent);
}

std::string Reason(const Outcome &outcome) {
    return outcome.failure ? outcome.failure->reason : std::string("(sem falha)");
}

// Qt's reading of the same bytes, in our colours.
struct QtPicture {
    int width = 0;
    int height = 0;
    std::vector<PixelColor> pixels; // row by row

    // `columns` and `rows` may not exceed the picture's own size: a wider corner would run on into
    // the next row, and a taller one past the end of `pixels`.
    std::vector<PixelColor> topLeft(int columns, int rows) const {
        std::vector<PixelColor> corner;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                corner.push_back(pixels[static_cast<std::size_t>(y * width + x)]);
        return corner;
    }
};

QtPicture ReadWithQt(const Bytes &bytes) {
    // Bytes that Qt cannot read give a null image with width and height 0, and so an empty pixel
    // list. The caller has to check the width.
    const QImage image = QImage::fromData(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size())),
        "GIF");
    QtPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            // Whatever colour Qt keeps beneath a fully transparent pixel is dropped, because
            // kNoPixel is the single value that stands for no colour in this comparison.
            picture.pixels.push_back(qAlpha(rgb) == 0
                                         ? kNoPixel
                                         : MakePixelColor(static_cast<std::uint8_t>(qRed(rgb)),
                                                          static_cast<std::uint8_t>(qGreen(rgb)),
                                                          static_cast<std::uint8_t>(qBlue(rgb))));
        }
    return picture;
}

// ---------------------------------------------------------------------------------------------

struct QtCase {
    // Becomes part of the test's name, so it must be unique in its suite and made of letters,
    // digits and underscores.
    const char *name;
    Bytes gif;
};

class GifMatchesQtTest : public ::testing::TestWithParam<QtCase> {};

TEST_P(GifMatchesQtTest, WholeAndCornerAsQtReadsThem) {
    const QtCase &c = GetParam();
    const QtPicture qt = ReadWithQt(c.gif);
    // Guards the whole comparison: without it, a fixture that Qt rejects would be compared with an
    // empty image.
    ASSERT_GT(qt.width, 0) << "Qt does not read the fixture";
    for (PictureExtent extent : {PictureExtent::Whole, PictureExtent::SurfaceCorner}) {
        const char *name = extent == PictureExtent::Whole ? "whole" : "corner";
        const Outcome ours = Decode(c.gif, extent);
        ASSERT_FALSE(ours.failure) << name << ": " << Reason(ours);
        // Both sizes are compared with ASSERT before the pixels, since topLeft() steps through
        // Qt's rows by our kept size.
        ASSERT_EQ(ours.picture->width(), qt.width) << name;
        ASSERT_EQ(ours.picture->height(), qt.height) << name;
        EXPECT_EQ(KeptPixels(*ours.picture),
                  qt.topLeft(ours.picture->keptWidth(), ours.picture->keptHeight()))
            << name;
    }
}

// Order matters in no_colour_table: the table is cut to 4 entries and then taken out; the other
// way round the cut's fixed offsets would not fit the file. indices_past_table uses each index
// from 0 to 255 once over 4 entries, so 252 pixels point past the table.
// frame_past_the_screen_edges leaves 2 × 2 of its 4 × 4 pixels on the screen,
// frame_outside_the_screen none. In interlaced_offset_transparent the passes count from the
// frame's row 0, so the first one fills screen rows 3, 11 and 19.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, GifMatchesQtTest,
    ::testing::Values(
        QtCase{"global_table", MakeGif(Screen(7, 5, kFour, 0, {Frame(0, 0, 7, 5)}))},
        QtCase{"local_table_over_global",
               MakeGif(Screen(7, 5, kFour, 0, {WithLocalTable(Frame(0, 0, 7, 5), kOtherFour)}))},
        QtCase{"transparent_index",
               MakeGif(Screen(7, 5, kFour, 0, {WithControls(Frame(0, 0, 7, 5), {2})}))},
        QtCase{"last_control_extension_counts",
               MakeGif(Screen(7, 5, kFour, 0, {WithControls(Frame(0, 0, 7, 5), {2, -1})}))},
        QtCase{"extensions_before_the_image",
               [] {
                   // Screen() has no parameter for the leading extensions, so a lambda called on
                   // the spot sets the flag before encoding.
                   GifFixture fixture = Screen(7, 5, kFour, 0, {Frame(0, 0, 7, 5)});
                   fixture.leadingExtensions = true;
                   return MakeGif(fixture);
               }()},
        QtCase{"only_the_first_frame",
               MakeGif(Screen(7, 5, kFour, 0,
                              {Frame(0, 0, 7, 5), Frame(0, 0, 7, 5, [](int, int) { return 3; })}))},
        QtCase{"offset_frame_on_background",
               MakeGif(Screen(9, 8, kFour, 2, {Frame(2, 3, 4, 3)}))},
        QtCase{"offset_frame_on_transparency",
               MakeGif(Screen(9, 8, kFour, 2, {WithControls(Frame(2, 3, 4, 3), {1})}))},
        QtCase{"background_index_past_table",
               MakeGif(Screen(9, 8, kFour, 9, {Frame(2, 3, 4, 3)}))},
        QtCase{"offset_frame_without_global_table",
               DropGlobalTable(
                   MakeGif(Screen(9, 8, kFour, 2, {WithLocalTable(Frame(2, 3, 4, 3), kOtherFour)})),
                   4)},
        QtCase{"indices_past_table",
               ShrinkGlobalTable(
                   MakeGif(Screen(16, 16, Table256(), 0, {Frame(0, 0, 16, 16, EveryIndex(16))})),
                   1)},
        QtCase{"indices_past_table_with_transparency",
               ShrinkGlobalTable(
                   MakeGif(Screen(16, 16, Table256(), 0,
                                  {WithControls(Frame(0, 0, 16, 16, EveryIndex(16)), {1})})),
                   1)},
        QtCase{"no_colour_table",
               DropGlobalTable(
                   ShrinkGlobalTable(
                       MakeGif(Screen(8, 3, Table256(), 0, {Frame(0, 0, 8, 2, EveryIndex(8))})), 1),
                   4)},
        QtCase{"frame_past_the_screen_edges",
               MakeGif(Screen(5, 4, kFour, 1, {Frame(3, 2, 4, 4)}))},
        QtCase{"frame_outside_the_screen", MakeGif(Screen(5, 4, kFour, 1, {Frame(10, 10, 3, 3)}))},
        QtCase{"screen_size_zero", MakeGif(Screen(0, 0, kFour, 1, {Frame(1, 2, 3, 2)}))},
        QtCase{"interlaced", MakeGif(Screen(6, 19, kFour, 0, {Interlaced(Frame(0, 0, 6, 19))}))},
        QtCase{"interlaced_offset_transparent",
               MakeGif(Screen(10, 25, kFour, 0,
                              {WithControls(Interlaced(Frame(1, 3, 7, 17)), {3})}))},
        QtCase{"larger_than_the_surface",
               MakeGif(Screen(100, 60, kFour, 3, {Frame(4, 2, 90, 55, Noise)}))},
        QtCase{"larger_than_the_surface_interlaced",
               MakeGif(Screen(100, 60, kFour, 3, {Interlaced(Frame(4, 2, 90, 55, Noise))}))},
        QtCase{"hand_made", SmallGif()},
        // giflib reads the empty sub-block after the last pixel; a file without it lost nothing.
        QtCase{"cut_after_the_last_pixel", Cut(SmallGif(), 61)},
        QtCase{"without_trailer", Cut(SmallGif(), 62)}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

std::vector<PixelColor> PixelsOf(int columns, int rows,
                                 const std::function<PixelColor(int x, int y)> &color) {
    // Row by row from the top left, the order in which the kept pixels are compared.
    std::vector<PixelColor> pixels;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            pixels.push_back(color(x, y));
    return pixels;
}

PixelColor Four(std::uint8_t index) {
    const GifColorType &c = kFour[index];
    return MakePixelColor(c.Red, c.Green, c.Blue);
}

// The corner of a huge screen whose first frame is small, followed by far more data.
TEST(GifCornerTest, HugeScreenReadsOnlyTheFirstFrameRows) {
    // The first frame is 60 wide, so columns 60 to 83 of the corner must show the background,
    // entry 2. It has 18,000 pixels against the second frame's 2,250,000, under 0.8 % of the two
    // together, so reading far into the second frame breaks the 1 % bound below.
    const Bytes gif = MakeGif(Screen(
        65535, 65535, kFour, 2, {Frame(0, 0, 60, 300, Noise), Frame(0, 0, 1500, 1500, Noise)}));
    CountingSource source(gif);
    const Outcome corner = Decode(source, PictureExtent::SurfaceCorner);
    ASSERT_FALSE(corner.failure) << Reason(corner);
    EXPECT_EQ(corner.picture->width(), 65535);
    EXPECT_EQ(corner.picture->height(), 65535);
    EXPECT_EQ(KeptPixels(*corner.picture),
              PixelsOf(84, 49, [](int x, int y) { return x < 60 ? Four(Noise(x, y)) : Four(2); }));
    EXPECT_LT(source.bytesRead(), gif.size() / 100) << "of " << gif.size();
}

TEST(GifCornerTest, HugeFrameReadsOnlyItsFirstRows) {
    // Noise keeps the bytes of a row about equal down the frame. A regular pattern would compress
    // ever better, and the share of bytes read would no longer follow the share of rows.
    const Bytes gif = MakeGif(Screen(2000, 2000, kFour, 0, {Frame(0, 0, 2000, 2000, Noise)}));
    CountingSource source(gif);
    const Outcome corner = Decode(source, PictureExtent::SurfaceCorner);
    ASSERT_FALSE(corner.failure) << Reason(corner);
    EXPECT_EQ(KeptPixels(*corner.picture),
              PixelsOf(84, 49, [](int x, int y) { return Four(Noise(x, y)); }));
    // 49 rows of 2000 are under 2.5 % of the frame.
    EXPECT_LT(source.bytesRead(), gif.size() / 30) << "of " << gif.size();
}

TEST(GifCornerTest, InterlacedCornerEqualsTheNonInterlacedOne) {
    const GifFrame frame = Frame(0, 0, 120, 400, Noise);
    const Outcome plain = Decode(MakeGif(Screen(120, 400, kFour, 0, {frame})));
    const Outcome interlaced = Decode(MakeGif(Screen(120, 400, kFour, 0, {Interlaced(frame)})));
    ASSERT_FALSE(plain.failure) << Reason(plain);
    ASSERT_FALSE(interlaced.failure) << Reason(interlaced);
    EXPECT_EQ(KeptPixels(*interlaced.picture), KeptPixels(*plain.picture));
    // The plain corner is also checked against the source function; otherwise two equally wrong
    // corners would pass.
    EXPECT_EQ(KeptPixels(*plain.picture),
              PixelsOf(84, 49, [](int x, int y) { return Four(Noise(x, y)); }));
}

// Qt's reader puts the rows of 3- and 4-row interlaced frames in the wrong places: for a frame
// shorter than five rows it skips to the second pass where the third is meant. The passes here
// are the format's, whatever the height.
TEST(GifInterlaceTest, ShortFramesKeepTheFormatsRowOrder) {
    // Each pass gains its first row in this range: the fourth at height 2, the third at 3, the
    // second at 5. Height 9 gives the first pass a second row, row 8.
    for (int height = 1; height <= 9; ++height) {
        const GifFrame frame = Frame(0, 0, 3, height, Noise);
        const Outcome interlaced =
            Decode(MakeGif(Screen(3, height, kFour, 0, {Interlaced(frame)})), PictureExtent::Whole);
        ASSERT_FALSE(interlaced.failure) << height << ": " << Reason(interlaced);
        EXPECT_EQ(KeptPixels(*interlaced.picture),
                  PixelsOf(3, height, [](int x, int y) { return Four(Noise(x, y)); }))
            << height;
    }
}

// Qt counts the passes over the rows inside the screen, and scrambles this frame.
TEST(GifInterlaceTest, FrameTallerThanTheScreenKeepsTheFormatsRowOrder) {
    // The first pass stores frame rows 0, 8 and 16. Row 16 lies below the 10-row screen and is not
    // shown, yet its pixels must be consumed before row 4 can be read.
    const Outcome outcome =
        Decode(MakeGif(Screen(3, 10, kFour, 0, {Interlaced(Frame(0, 0, 3, 20, Noise))})),
               PictureExtent::Whole);
    ASSERT_FALSE(outcome.failure) << Reason(outcome);
    EXPECT_EQ(KeptPixels(*outcome.picture),
              PixelsOf(3, 10, [](int x, int y) { return Four(Noise(x, y)); }));
}

// Data cut short below the corner's rows costs the corner nothing; the whole picture needs it.
TEST(GifCornerTest, DataCutBelowTheCornerOnlyFailsTheWholePicture) {
    for (bool interlaced : {false, true}) {
        // Interlaced, 2000 rows end with a pass over rows 1, 3, 5 and so on, 1000 rows long. The
        // corner's last row from that pass, 47, is its 24th, far ahead of the bytes cut from the
        // end.
        GifFrame frame = Frame(0, 0, 84, 2000, Noise);
        frame.interlaced = interlaced;
        const Bytes full = MakeGif(Screen(84, 2000, kFour, 0, {frame}));
        // Interlaced, the corner's last rows come in the last pass, so only its end may go.
        const Bytes cut = Cut(full, interlaced ? full.size() - 200 : full.size() / 2);
        const Outcome corner = Decode(cut, PictureExtent::SurfaceCorner);
        ASSERT_FALSE(corner.failure) << interlaced << ": " << Reason(corner);
        EXPECT_EQ(KeptPixels(*corner.picture),
                  PixelsOf(84, 49, [](int x, int y) { return Four(Noise(x, y)); }))
            << interlaced;
        // The same bytes with the other extent: a whole picture that lacks rows is an error and is
        // not returned partly filled.
        const Outcome whole = Decode(cut, PictureExtent::Whole);
        ASSERT_TRUE(whole.failure) << interlaced;
        EXPECT_EQ(whole.failure->error, BitmapError::PixelDataTruncated) << interlaced;
    }
}

// ---------------------------------------------------------------------------------------------

// Keeps `rows` × `columns` and counts what it is given, pixel by pixel.
class CheckingSink final : public PixelSink {
public:
    CheckingSink(int rows, int columns) : m_rows(rows), m_columns(columns) {}

    // Sizes the counters, so it must run before the first put(). A sink for 8 rows and 6 columns
    // on a 20 × 30 screen keeps 48 counters; one for 1000 × 1000 is limited to the screen's 600.
    std::optional<LoadFailure> begin(std::int32_t width, std::int32_t height,
                                     Orientation) override {
        m_keptRows = std::min(m_rows, height);
        m_keptColumns = std::min(m_columns, width);
        m_given.assign(static_cast<std::size_t>(m_keptRows * m_keptColumns), 0);
        return std::nullopt;
    }
    std::int32_t keptRows() const override { return m_keptRows; }
    std::int32_t keptColumns() const override { return m_keptColumns; }
    // Checks pixel by pixel, so a run that crosses the edge counts on both sides: with 6 columns
    // kept, 4 pixels from x 4 are two inside and two outside. Outside pixels are counted and never
    // used as an index. The colours are ignored.
    void put(std::int32_t x, std::int32_t y, const PixelColor *, std::int32_t count) override {
        for (std::int32_t i = 0; i < count; ++i) {
            if (y < 0 || y >= m_keptRows || x + i < 0 || x + i >= m_keptColumns)
                ++m_outside;
            else
                ++m_given[static_cast<std::size_t>(y * m_keptColumns + x + i)];
        }
    }

    int outside() const { return m_outside; }
    // Pixels given other than exactly once.
    int notOnce() const {
        // Catches gaps, with a count of 0, as well as pixels written twice, such as background
        // laid down first and then covered by the frame.
        return static_cast<int>(
            std::count_if(m_given.begin(), m_given.end(), [](int n) { return n != 1; }));
    }

private:
    int m_rows;
    int m_columns;
    std::int32_t m_keptRows = 0;
    std::int32_t m_keptColumns = 0;
    std::vector<int> m_given;
    int m_outside = 0;
};

struct SinkCase {
    const char *name;
    Bytes gif;
    // Rows come before columns, the reverse of Screen(), which takes width and height.
    int rows;
    int columns;
};

class GifSinkTest : public ::testing::TestWithParam<SinkCase> {};

TEST_P(GifSinkTest, GivesEachKeptPixelOnceAndNothingElse) {
    const SinkCase &c = GetParam();
    MemoryByteSource source(c.gif.data(), c.gif.size());
    CheckingSink sink(c.rows, c.columns);
    const auto failure = DecodeGif(source, sink);
    ASSERT_FALSE(failure) << failure->reason;
    EXPECT_EQ(sink.outside(), 0);
    EXPECT_EQ(sink.notOnce(), 0);
}

// Sinks asked for 1000 × 1000 keep the full screen. With the frame at (3, 5) and 8 rows of 6
// columns kept, the frame supplies columns 3 to 5 of rows 5 to 7, 9 pixels, and the fill the other
// 39. A frame at x 10 or y 9 supplies none, so the 48 pixels are fill. Interlaced and cut at 13
// rows, frame rows 0 to 7 are kept, and they arrive spread over the four passes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GifSinkTest,
    ::testing::Values(
        SinkCase{"offset_frame_all_kept", MakeGif(Screen(20, 30, kFour, 1, {Frame(3, 5, 9, 11)})),
                 1000, 1000},
        SinkCase{"offset_frame_cut_by_the_sink",
                 MakeGif(Screen(20, 30, kFour, 1, {Frame(3, 5, 9, 11)})), 8, 6},
        SinkCase{"frame_right_of_kept_columns",
                 MakeGif(Screen(20, 30, kFour, 1, {Frame(10, 0, 9, 11)})), 8, 6},
        SinkCase{"frame_below_kept_rows", MakeGif(Screen(20, 30, kFour, 1, {Frame(0, 9, 9, 11)})),
                 8, 6},
        SinkCase{"frame_past_the_screen", MakeGif(Screen(20, 30, kFour, 1, {Frame(15, 25, 9, 11)})),
                 1000, 1000},
        SinkCase{"interlaced_offset_frame",
                 MakeGif(Screen(20, 30, kFour, 1, {Interlaced(Frame(3, 5, 9, 21))})), 1000, 1000},
        SinkCase{"interlaced_cut_by_the_sink",
                 MakeGif(Screen(20, 30, kFour, 1, {Interlaced(Frame(3, 5, 9, 21))})), 13, 6},
        SinkCase{"transparent_screen",
                 MakeGif(Screen(20, 30, kFour, 1, {WithControls(Frame(3, 5, 9, 11), {0})})), 1000,
                 1000}),
    [](const auto &info) { return std::string(info.param.name); });

class RefusingSink final : public PixelSink {
public:
    std::optional<LoadFailure> begin(std::int32_t, std::int32_t, Orientation) override {
        return LoadFailure{BitmapError::PictureTooLarge, "recusada pelo destino"};
    }
    // A size above zero is reported even after the refusal, so a decoder that carried on would
    // have rows to deliver and `puts` would show it.
    std::int32_t keptRows() const override { return 49; }
    std::int32_t keptColumns() const override { return 84; }
    void put(std::int32_t, std::int32_t, const PixelColor *, std::int32_t) override { ++puts; }

    int puts = 0;
};

TEST(GifSinkRefusalTest, ReturnsTheSinksFailureUnchanged) {
    const Bytes gif = SmallGif();
    MemoryByteSource source(gif.data(), gif.size());
    RefusingSink sink;
    const auto failure = DecodeGif(source, sink);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, BitmapError::PictureTooLarge);
    EXPECT_EQ(failure->reason, "recusada pelo destino");
    EXPECT_EQ(sink.puts, 0);
}

// ---------------------------------------------------------------------------------------------

struct ErrorCase {
    const char *name;
    Bytes gif;
    BitmapError error;
    // Looked for anywhere in the reason, so the remaining wording may change without touching the
    // test.
    const char *reasonPart;
};

class GifErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GifErrorTest, RefusedWithAReason) {
    const ErrorCase &c = GetParam();
    const Outcome outcome = Decode(c.gif);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error, c.error) << outcome.failure->reason;
    EXPECT_NE(outcome.failure->reason.find(c.reasonPart), std::string::npos)
        << outcome.failure->reason;
}

// A four-colour file whose screen and only frame, with no extension before it, declare
// `width` × `height`, its data the LZW codes of one pixel: the image descriptor starts at 25.
Bytes Declaring(int width, int height, bool interlaced) {
    // With four colours the descriptor's fields are at fixed places: width at 30, height at 32,
    // flags at 34, where 0x40 means interlaced. Screen and frame sizes are patched alike, so the
    // frame exactly covers the screen it declares.
    Bytes gif = MakeGif(Screen(1, 1, kFour, 0, {Frame(0, 0, 1, 1)}));
    gif = Patched(gif, 6, U16(width));
    gif = Patched(gif, 8, U16(height));
    gif = Patched(gif, 30, U16(width));
    gif = Patched(gif, 32, U16(height));
    return Patched(gif, 34, {static_cast<std::uint8_t>(interlaced ? 0x40 : 0)});
}

Bytes PlainNoise() {
    return MakeGif(Screen(30, 40, kFour, 0, {Frame(0, 0, 30, 40, Noise)}));
}

Bytes InterlacedNoise() {
    return MakeGif(Screen(30, 40, kFour, 0, {Interlaced(Frame(0, 0, 30, 40, Noise))}));
}

// Codes are 4 bits, low half first. The block 0x08, 0x21, 0x92 reads clear, 0, 1, 2, 2, end: row 0
// has its three pixels and row 1 stops after one. The two-byte block 0x08, 0x21 ends right after
// row 0, so row 1 is again the one reported. For interlaced files 10000 × 5000 is exactly
// 50,000,000 pixels and passes the limit; with 5001 rows it is 50,010,000 and does not.
INSTANTIATE_TEST_SUITE_P(
    Broken, GifErrorTest,
    ::testing::Values(
        ErrorCase{"signature_only", Cut(SmallGif(), 6), BitmapError::HeaderTruncated, "cabeçalho"},
        ErrorCase{"cut_in_screen_descriptor", Cut(SmallGif(), 10), BitmapError::HeaderTruncated,
                  "cabeçalho"},
        ErrorCase{"cut_in_global_table", Cut(SmallGif(), 20), BitmapError::HeaderTruncated,
                  "cabeçalho"},
        ErrorCase{"cut_in_control_extension", Cut(SmallGif(), 40), BitmapError::PixelDataTruncated,
                  "antes dos dados"},
        ErrorCase{"cut_in_image_descriptor", Cut(SmallGif(), 50), BitmapError::PixelDataTruncated,
                  "antes dos dados"},
        ErrorCase{"cut_in_first_row", Cut(SmallGif(), 58), BitmapError::PixelDataTruncated,
                  "antes da linha 0"},
        // giflib reads a sub-block whole, so a cut anywhere in it stops the row it starts in.
        ErrorCase{"cut_in_the_only_sub_block", Cut(SmallGif(), 60), BitmapError::PixelDataTruncated,
                  "antes da linha 0"},
        ErrorCase{"cut_in_a_later_row", Cut(PlainNoise(), PlainNoise().size() / 2),
                  BitmapError::PixelDataTruncated, "antes da linha "},
        ErrorCase{"empty_sub_block_before_the_end", Patched(SmallGif(), 56, {2, 0x08, 0x21, 0}),
                  BitmapError::PixelDataTruncated, "antes da linha 1"},
        ErrorCase{"end_code_before_the_end", Patched(SmallGif(), 56, {3, 0x08, 0x21, 0x92, 0}),
                  BitmapError::PixelDataTruncated, "antes da linha 1"},
        ErrorCase{"interlaced_cut", Cut(InterlacedNoise(), InterlacedNoise().size() / 2),
                  BitmapError::PixelDataTruncated, "passagem"},
        // After the clear code, 15 refers to no string yet.
        ErrorCase{"undefined_lzw_code", Patched(SmallGif(), 57, {0xF8}), BitmapError::CannotDecode,
                  "código LZW inválido"},
        ErrorCase{"lzw_code_size_9", Patched(SmallGif(), 55, {9}), BitmapError::CannotDecode,
                  "LZW maior que 8"},
        ErrorCase{"unknown_block", Patched(SmallGif(), 37, {0x99}), BitmapError::CannotDecode,
                  "bloco de tipo desconhecido"},
        ErrorCase{"no_image", Patched(Cut(SmallGif(), 38), 37, {0x3B}), BitmapError::CannotDecode,
                  "nenhuma imagem"},
        ErrorCase{"no_size", Declaring(0, 0, false), BitmapError::CannotDecode, "0 × 0"},
        ErrorCase{"clear_codes_only", ClearCodeFlood(100000), BitmapError::CannotDecode,
                  "bytes por pixel"},
        ErrorCase{"interlaced_past_the_limit", Declaring(10000, 5001, true),
                  BitmapError::PictureTooLarge,
                  "10000 × 5001 pixels; o limite para imagens "
                  "entrelaçadas é de 50 megapixels"},
        // At the limit it is decoded, and runs out of data.
        ErrorCase{"interlaced_at_the_limit", Declaring(10000, 5000, true),
                  BitmapError::PixelDataTruncated, "antes da linha 0"},
        ErrorCase{"non_interlaced_past_the_limit", Declaring(10000, 5001, false),
                  BitmapError::PixelDataTruncated, "antes da linha 0"}),
    [](const auto &info) { return std::string(info.param.name); });

// giflib spends a table reset on every clear code; data of nothing else is refused after
// little more than the pixels can need, not read to its end.
TEST(GifErrorBoundsTest, ClearCodesAreNotReadToTheirEnd) {
    // The frame has 10,000 pixels, so the bound below allows fewer than ten bytes a pixel, about a
    // hundredth of the ten million on offer.
    const Bytes gif = ClearCodeFlood(10'000'000);
    CountingSource source(gif);
    const Outcome outcome = Decode(source, PictureExtent::Whole);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error, BitmapError::CannotDecode);
    EXPECT_LT(source.bytesRead(), 100'000u);
}

// A device that fails is not a file cut short.
TEST(GifErrorBoundsTest, FailedReadIsNotTruncation) {
    const Bytes gif = SmallGif();
    // In SmallGif offset 4 is in the signature, 40 in the control extension and 58 in the LZW
    // data, so each stage of reading meets the failure. A file cut at 40 or 58 is reported as
    // truncated in GifErrorTest.
    for (std::uint64_t failFrom : {std::uint64_t{4}, std::uint64_t{40}, std::uint64_t{58}}) {
        FailingSource source(gif, failFrom);
        const Outcome outcome = Decode(source, PictureExtent::SurfaceCorner);
        ASSERT_TRUE(outcome.failure) << failFrom;
        EXPECT_EQ(outcome.failure->error, BitmapError::CannotRead) << failFrom;
    }
}

} // namespace
} // namespace velabrin
