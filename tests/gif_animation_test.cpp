/*
 * Checks GIF decoding from three sides: composed frames against ImageMagick's, the repository's
 * own fixture and writer against known pixels and delays, and damaged or oversized files against
 * the error each must give. Nearly every test builds or reads a byte vector and passes it to
 * Decode, which gathers the frames, delays and failure that the decoder hands out one at a time.
 * Pictures are then mostly compared as text made by Rows. The composition cases come from drafts
 * encoded by WriteAnimatedGif, while the damaged files are put together by hand from small byte
 * helpers. The fixture on disk has to match its generator, because one helper works out offsets in
 * the file from the generator's draft.
 */
#include "child_process.h"
#include "gif_animation.h"
#include "gif_fixture.h"
#include "gif_writer.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using testing::AnimatedGifDraft;
using testing::GifColor;
using testing::GifFrameDraft;
using testing::WriteAnimatedGif;
using Bytes = std::vector<std::uint8_t>;

const std::string kFixture = std::string(VELABRIN_ANIMATION_DIR) + "/dez_quadros.gif";

// A file that cannot be opened gives an empty vector and no error, so a missing fixture shows up
// later as a failed comparison or a decoding failure.
Bytes ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

struct Decoded {
    std::optional<LoadFailure> failure;
    std::vector<Picture> frames;
    std::vector<int> delays;
};

// Frames delivered before a failure stay in the result beside it, so a caller must check `failure`
// before it relies on the number of frames. `corner` matters to the tests that pass SurfaceCorner;
// the others leave it at its default.
Decoded Decode(const Bytes &bytes, PictureExtent extent = PictureExtent::Whole,
               CornerSize corner = kLayoutCorner) {
    MemoryByteSource source(bytes.data(), bytes.size());
    Decoded decoded;
    decoded.failure =
        DecodeGifFrames(source, extent, corner, [&](const Picture &frame, int delayMs) {
            // The callback only gets a reference, so the picture is copied here to be still there
            // after the decoding ends. Returning an empty optional below tells the decoder to go
            // on.
            decoded.frames.push_back(frame);
            decoded.delays.push_back(delayMs);
            return std::optional<LoadFailure>{};
        });
    return decoded;
}

// A frame's kept pixels as rows of text, one character a colour, so that a difference shows
// where it is: '.' transparent, '#' black, ' ' white, or the colour's hex.
std::string Rows(const Picture &picture) {
    // Only the kept area is written, which may be smaller than width() by height(). Colours hold
    // red in the low byte and are not padded, so pure red prints as "<ff>" and pure blue as
    // "<ff0000>".
    std::ostringstream out;
    for (std::int32_t y = 0; y < picture.keptHeight(); ++y) {
        for (std::int32_t x = 0; x < picture.keptWidth(); ++x) {
            const PixelColor color = picture.pixel(x, y);
            if (color == kNoPixel)
                out << '.';
            else if (color == kBlack)
                out << '#';
            else if (color == kWhite)
                out << ' ';
            else
                out << '<' << std::hex << color << std::dec << '>';
        }
        out << '\n';
    }
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// ImageMagick's -coalesce is the reference a browser's composition is held against.

// Every frame of a PAM file of RGB_ALPHA frames, one after another.
std::vector<Picture> ReadPamFrames(const std::string &path) {
    const Bytes bytes = ReadFile(path);
    std::vector<Picture> frames;
    std::size_t at = 0;
    // Each round reads one text header and then the pixels behind it, leaving `at` on the first
    // byte of the next frame's header.
    while (at < bytes.size()) {
        int width = 0;
        int height = 0;
        int depth = 0;
        // Header lines with other keys are skipped. Reaching the end of the bytes also leaves the
        // loop, otherwise a header without ENDHDR would never finish.
        for (;;) {
            std::size_t end = at;
            while (end < bytes.size() && bytes[end] != '\n')
                ++end;
            const std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(end));
            at = end + 1;
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "WIDTH")
                words >> width;
            else if (key == "HEIGHT")
                words >> height;
            else if (key == "DEPTH")
                words >> depth;
            else if (key == "ENDHDR" || at >= bytes.size())
                break;
        }
        // The pixel loop below steps four bytes at a time, so any other depth would put it out of
        // step with the file.
        EXPECT_EQ(depth, 4) << "ImageMagick wrote no alpha channel";
        // The frame starts fully transparent and only pixels with a non-zero alpha are set, so
        // partial alpha counts as opaque. `at` moves on for skipped pixels too, and the bounds
        // check lets a short file leave the rest transparent.
        Picture frame(width, height, kNoPixel, PictureExtent::Whole);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, at += 4)
                if (at + 3 < bytes.size() && bytes[at + 3] != 0)
                    frame.setPixel(x, y, MakePixelColor(bytes[at], bytes[at + 1], bytes[at + 2]));
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Gives each test a folder in which the GIF and ImageMagick's answer are exchanged as files.
// Running these tests needs the `convert` program.
class ImageMagickTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = testing::FreshTestFolder("gif_coalesce"); }
    void TearDown() override {
        // After a failure the folder stays, so that in.gif and out.pam can be looked at.
        if (!HasFailure())
            std::filesystem::remove_all(m_folder);
    }

    // Returns nothing because the ASSERT macros leave a function with a plain return. They end
    // only this helper, so a test that adds steps after calling it would still run them.
    void ExpectAsImageMagickComposes(const Bytes &gif) {
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before `convert` opens it.
        std::ofstream(m_folder / "in.gif", std::ios::binary)
            .write(reinterpret_cast<const char *>(gif.data()),
                   static_cast<std::streamsize>(gif.size()));
        // `-alpha set` makes sure of the fourth channel and `-depth 8` of one byte per sample;
        // ReadPamFrames depends on both.
        const testing::ProcessOutcome run =
            testing::RunIn(m_folder, {"convert", "in.gif", "-coalesce", "-alpha", "set", "-depth",
                                      "8", "PAM:out.pam"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Picture> expected = ReadPamFrames((m_folder / "out.pam").string());
        const Decoded ours = Decode(gif);
        ASSERT_FALSE(ours.failure) << ours.failure->reason;
        // The counts must agree before the loop, which indexes both vectors with the same `k`.
        ASSERT_EQ(ours.frames.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(ours.frames[k].width(), expected[k].width());
            ASSERT_EQ(ours.frames[k].height(), expected[k].height());
            EXPECT_EQ(Rows(ours.frames[k]), Rows(expected[k])) << "frame " << k;
        }
    }

    std::filesystem::path m_folder;
};

// The frame drafts name colours by position here: 0 black, 1 white, 2 red, 3 blue.
const std::vector<GifColor> kFourColors = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};

// A frame of one colour, or of stripes of two where `other` is given.
GifFrameDraft Block(int left, int top, int width, int height, std::uint8_t index, int disposal,
                    int transparent = -1, int other = -1) {
    // `disposal` says what becomes of the frame's area once its time is over: 2 clears it, 3 puts
    // back what was there before, 0 and 1 leave it. A negative `transparent` or `other` means
    // there is none.
    GifFrameDraft frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.disposal = disposal;
    frame.transparent = transparent;
    frame.delay = 10;
    // Pixels where x + y is odd take `other`, so with index 1 and other 3 a row starts 1, 3, 1.
    // The values are captured by copy because the function lives on in the returned frame.
    frame.index = [=](int x, int y) {
        return static_cast<std::uint8_t>(other >= 0 && (x + y) % 2 ? other : index);
    };
    return frame;
}

// The cases below count on this screen of 8 by 6 when they place frames across or beyond its
// edges.
AnimatedGifDraft Screen(std::vector<GifFrameDraft> frames) {
    AnimatedGifDraft draft;
    draft.width = 8;
    draft.height = 6;
    draft.globalTable = kFourColors;
    draft.frames = std::move(frames);
    return draft;
}

// The name also becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
struct CoalesceCase {
    std::string name;
    AnimatedGifDraft draft;
};

// Lets GoogleTest show the case by name in its messages instead of dumping the bytes of the
// struct.
void PrintTo(const CoalesceCase &c, std::ostream *out) {
    *out << c.name;
}

std::vector<CoalesceCase> CoalesceCases() {
    std::vector<CoalesceCase> cases;
    // A white frame over the entire screen that is left in place, so every later clearing or
    // restoring has something visible to act on.
    const GifFrameDraft ground = Block(0, 0, 8, 6, 1, 1);
    // Covers all values of the three-bit disposal field, including 4 to 7, to which the format
    // gives no meaning.
    for (int disposal = 0; disposal < 8; ++disposal) {
        const std::string n = std::to_string(disposal);
        // The third frame covers only part of the second, so pixels such as (1, 1) show how the
        // second was disposed of.
        cases.push_back({"disposal_" + n + "_alone", Screen({ground, Block(1, 1, 4, 3, 2, disposal),
                                                             Block(3, 2, 4, 3, 3, 0)})});
        // Same layout, but every other pixel of the second and third frames is transparent: index
        // 1 in the second, index 0 in the third. What lies beneath must show through these gaps.
        cases.push_back({"disposal_" + n + "_with_transparency",
                         Screen({ground, Block(1, 1, 4, 3, 2, disposal, 1, 1),
                                 Block(3, 2, 4, 3, 3, 0, 0, 0)})});
    }
    // The first number is the disposal of the second frame and the second number that of the
    // third, so {2, 3} is named disposal_3_after_2. The fourth frame is there to make the third
    // one's disposal visible.
    const int pairs[][2] = {{2, 3}, {3, 2}, {3, 3}, {2, 2}, {1, 3}, {3, 1}, {0, 2}};
    for (const auto &pair : pairs)
        cases.push_back(
            {"disposal_" + std::to_string(pair[1]) + "_after_" + std::to_string(pair[0]),
             Screen({ground, Block(1, 1, 4, 3, 2, pair[0]), Block(2, 2, 5, 3, 3, pair[1]),
                     Block(0, 3, 3, 3, 0, 0)})});
    // Both frames with disposal 3 must be undone back to the ground with the black square on it.
    // The last frame touches neither of them, so anything left behind is seen.
    cases.push_back({"restore_previous_twice_in_a_row_over_a_drawn_frame",
                     Screen({ground, Block(0, 0, 3, 3, 0, 1), Block(1, 1, 4, 4, 2, 3),
                             Block(2, 0, 4, 4, 3, 3), Block(5, 4, 2, 2, 0, 0)})});
    // ImageMagick starts the screen transparent only when the first frame names a transparent
    // index; otherwise it starts from the opaque background colour, which no browser shows. These
    // frames name one they do not use.
    cases.push_back({"first_frame_not_covering_the_screen",
                     Screen({Block(2, 1, 3, 2, 2, 1, 0), Block(4, 3, 3, 2, 3, 0)})});
    // The first frame has disposal 2 and nothing lies under it, so the second picture should hold
    // only its own 2 by 2 block, with the rest transparent.
    cases.push_back({"first_frame_cleared_leaves_nothing",
                     Screen({Block(2, 1, 3, 2, 2, 2, 0), Block(0, 0, 2, 2, 3, 0)})});
    // The second frame reaches to column 11 and row 9 of a screen of 8 by 6, so drawing, clearing
    // and restoring all have to be clipped.
    cases.push_back({"frames_past_the_right_and_bottom_edges",
                     Screen({ground, Block(6, 4, 5, 5, 2, 2), Block(5, 3, 6, 6, 3, 3),
                             Block(7, 5, 1, 1, 0, 0)})});
    // Starts at (9, 7), beyond the screen. It draws nothing but still has to count as a frame.
    cases.push_back({"frame_wholly_outside_the_screen",
                     Screen({ground, Block(9, 7, 3, 3, 2, 0), Block(1, 1, 2, 2, 3, 0)})});
    // Index 0 means green and 1 yellow in this frame alone. The frame after it uses indexes 1 and
    // 2 again from the global table, so a local table that lingered would give wrong colours.
    GifFrameDraft local = Block(1, 1, 5, 4, 0, 1, -1, 1);
    local.localTable = {{0, 255, 0}, {255, 255, 0}};
    cases.push_back(
        {"local_table_for_one_frame", Screen({ground, local, Block(2, 2, 3, 3, 1, 0, -1, 2)})});
    GifFrameDraft interlaced = Block(1, 0, 5, 6, 2, 1);
    interlaced.interlaced = true;
    // The colour changes from row to row, so a row that an interlace pass puts in the wrong place
    // shows up; a plain block would hide it.
    interlaced.index = [](int x, int y) { return static_cast<std::uint8_t>((x * y + y) % 4); };
    GifFrameDraft tallInterlaced = interlaced;
    tallInterlaced.top = 2;
    tallInterlaced.height = 11; // past the screen's bottom: every pass reaches below it
    cases.push_back({"interlaced_frames", Screen({ground, interlaced, tallInterlaced})});
    GifFrameDraft uncontrolled = Block(2, 2, 3, 3, 3, 0);
    // Disposal, delay and transparency travel in the control block, so this frame carries none of
    // them, and the one before it has disposal 2.
    uncontrolled.control = false;
    cases.push_back(
        {"frame_without_control_block", Screen({ground, Block(0, 0, 4, 4, 2, 2), uncontrolled})});
    cases.push_back({"dez_quadros", testing::DezQuadrosDraft()});
    return cases;
}

class CoalesceTest : public ImageMagickTest, public ::testing::WithParamInterface<CoalesceCase> {};

TEST_P(CoalesceTest, FramesEqualImageMagicksCoalescedFrames) {
    ExpectAsImageMagickComposes(WriteAnimatedGif(GetParam().draft));
}

INSTANTIATE_TEST_SUITE_P(Compositions, CoalesceTest, ::testing::ValuesIn(CoalesceCases()),
                         [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The shared fixture, and what is ours alone.

TEST(GifAnimationTest, FixtureIsWhatItsGeneratorWrites) {
    // Compared byte for byte because FixtureCutInFrame measures the generator's output to find a
    // place in this file.
    EXPECT_EQ(ReadFile(kFixture), WriteAnimatedGif(testing::DezQuadrosDraft()))
        << "run make_dez_quadros again (tests/data/animation/README.md)";
}

TEST(GifAnimationTest, FixtureFramesComeWithTheirPlayedDelays) {
    const Bytes bytes = ReadFile(kFixture);
    MemoryByteSource source(bytes.data(), bytes.size());
    AnimationScreen screen;
    // The scan is checked apart from the decoding: it has to give the screen's size and the number
    // of frames by itself.
    ASSERT_FALSE(ScanGifAnimation(source, screen));
    EXPECT_EQ(screen.width, 84);
    EXPECT_EQ(screen.height, 48);
    EXPECT_EQ(screen.frames, 10u);
    const Decoded decoded = Decode(bytes);
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    // 0 and 1 hundredths play as 100 ms; 2 plays as itself.
    EXPECT_EQ(decoded.delays, (std::vector<int>{200, 100, 100, 150, 300, 50, 70, 250, 20, 400}));
}

TEST(GifAnimationTest, CornerFramesAreTheWholeFramesCorners) {
    const Bytes bytes = ReadFile(kFixture);
    const Decoded whole = Decode(bytes);
    ASSERT_FALSE(whole.failure);
    // The sizes cover a corner inside the picture, one equal to it, and one that is wider but
    // lower. The last keeps 84 by 10, since each side is limited separately, while width() still
    // tells the full 84.
    for (const CornerSize corner : {CornerSize{30, 20}, CornerSize{84, 48}, CornerSize{200, 10}}) {
        const Decoded kept = Decode(bytes, PictureExtent::SurfaceCorner, corner);
        ASSERT_FALSE(kept.failure) << kept.failure->reason;
        ASSERT_EQ(kept.frames.size(), whole.frames.size());
        for (std::size_t k = 0; k < kept.frames.size(); ++k) {
            const Picture &frame = kept.frames[k];
            EXPECT_EQ(frame.width(), 84);
            ASSERT_EQ(frame.keptWidth(), std::min(corner.width, 84));
            ASSERT_EQ(frame.keptHeight(), std::min(corner.height, 48));
            for (std::int32_t y = 0; y < frame.keptHeight(); ++y)
                for (std::int32_t x = 0; x < frame.keptWidth(); ++x)
                    ASSERT_EQ(frame.pixel(x, y), whole.frames[k].pixel(x, y))
                        << "frame " << k << " at " << x << ", " << y;
        }
    }
}

TEST(GifAnimationTest, ScreenOfSizeZeroReachesAsFarAsTheFirstFrame) {
    AnimatedGifDraft draft = Screen({Block(1, 2, 3, 2, 2, 1), Block(0, 0, 9, 9, 3, 0)});
    draft.width = 0;
    draft.height = 0;
    const Decoded decoded = Decode(WriteAnimatedGif(draft));
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    ASSERT_EQ(decoded.frames.size(), 2u);
    // The first frame starts at (1, 2) and measures 3 by 2, so it reaches to 4 by 4, and that
    // becomes the screen. The second frame's 9 by 9 is cut to it.
    EXPECT_EQ(Rows(decoded.frames[0]), "....\n....\n.<ff><ff><ff>\n.<ff><ff><ff>\n");
    EXPECT_EQ(decoded.frames[1].width(), 4);
    // Blue, since the high byte of a colour holds the blue part.
    EXPECT_EQ(decoded.frames[1].pixel(3, 3), 0xFF0000);
}

TEST(GifAnimationTest, IndexPastTheFramesTableDrawsBlack) {
    // The pixels take indexes 1, 3, 1, and the local table below has just two entries. The
    // expected row is therefore white, black, white, then five transparent pixels, as the frame
    // covers three of the screen's eight columns.
    GifFrameDraft frame = Block(0, 0, 3, 1, 1, 0, -1, 3);
    frame.localTable = {{0, 255, 0}, {255, 255, 255}};
    const Decoded decoded = Decode(WriteAnimatedGif(Screen({frame})));
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    EXPECT_EQ(Rows(decoded.frames[0]).substr(0, 9), " # .....\n");
}

TEST(GifAnimationTest, ConsumersFailureStopsTheDecoding) {
    const Bytes bytes = ReadFile(kFixture);
    MemoryByteSource source(bytes.data(), bytes.size());
    int calls = 0;
    const auto failure = DecodeGifFrames(source, PictureExtent::Whole, kLayoutCorner,
                                         [&](const Picture &, int) -> std::optional<LoadFailure> {
                                             // The failure comes on the third of ten frames. The
                                             // count must still be 3 afterwards, which shows that
                                             // no further frame was delivered, and the reason must
                                             // come back unchanged.
                                             if (++calls == 3)
                                                 return LoadFailure{BitmapError::CannotRead, "x"};
                                             return std::nullopt;
                                         });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, "x");
    EXPECT_EQ(calls, 3);
}

TEST(GifWriterTest, DecodingGivesBackTheFramesAndDelaysWritten) {
    Picture first(5, 3, kWhite, PictureExtent::Whole);
    first.setPixel(0, 0, kBlack);
    first.setPixel(4, 2, 0x7F7F7F); // just darker than mid-grey
    // A transparent pixel comes back white: the middle row expected below is five spaces and has
    // no dot.
    first.setPixel(2, 1, kNoPixel);
    Picture second(5, 3, kBlack, PictureExtent::Whole);
    second.setPixel(1, 1, 0x808080); // just lighter
    GifWriter writer(5, 3);
    writer.add(first, 40);
    writer.add(second, 0);
    // Adding the first picture again after a mostly black one shows that nothing of the frame
    // before remains. Its 1234 ms are stored as 123 hundredths and come back as 1230.
    writer.add(first, 1234);
    const Decoded decoded = Decode(writer.bytes());
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    ASSERT_EQ(decoded.frames.size(), 3u);
    EXPECT_EQ(Rows(decoded.frames[0]), "#    \n     \n    #\n");
    EXPECT_EQ(Rows(decoded.frames[1]), "#####\n# ###\n#####\n");
    EXPECT_EQ(Rows(decoded.frames[2]), Rows(decoded.frames[0]));
    // At least 2 hundredths, and rounded to the nearest.
    EXPECT_EQ(decoded.delays, (std::vector<int>{40, 20, 1230}));
}

// ---------------------------------------------------------------------------------------------
// Broken and hostile files, built byte by byte where giflib's encoder would not write them.

void Put16(Bytes &bytes, int value) {
    // GIF stores numbers with the low byte first, so 1000 (0x03E8) becomes E8 03.
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// Writes the signature, the screen's size and the colour table. In the byte 0x80 the top bit
// announces a global table and the zero low bits give its size, 2 to the power of 0 + 1. The
// background index and the aspect ratio follow, both zero.
Bytes Header(int width, int height) {
    Bytes bytes = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(bytes, width);
    Put16(bytes, height);
    // A global table of two entries: black, white.
    bytes.insert(bytes.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    return bytes;
}

// A frame's descriptor and its LZW data, as sub-blocks of up to 255 bytes.
void PutFrame(Bytes &bytes, int width, int height, std::uint8_t codeSize, const Bytes &data) {
    // The declared size is written as given and not held against the data, which lets a case claim
    // 65535 by 65535 pixels and supply a single one.
    bytes.push_back(0x2C);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, width);
    Put16(bytes, height);
    bytes.push_back(0);
    // Codes start one bit wider than this value. With 2 they have three bits, 4 is clear and 5 is
    // end, so clear, 0, end packs from the low bits up to 4 + (5 << 6) = 0x144, the bytes 44 01 of
    // kOnePixel.
    bytes.push_back(codeSize);
    // 300 bytes become a block of 255 and one of 45. Empty data writes no block, only the
    // terminator.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        bytes.push_back(static_cast<std::uint8_t>(length));
        bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    // A block of length zero ends the frame's data.
    bytes.push_back(0);
}

// One pixel of index 0 in 3-bit codes: clear, 0, end.
const Bytes kOnePixel = {0x44, 0x01};

// `count` frames of one pixel's data each (the frames declaring `frameWidth` × `frameHeight`).
Bytes PixelFrames(int width, int height, std::size_t count, int frameWidth = 1, int frameHeight = 1,
                  bool trailer = true) {
    // Every frame takes 15 bytes, so even 100000 of them make a file of only about 1.5 MB.
    Bytes bytes = Header(width, height);
    for (std::size_t i = 0; i < count; ++i)
        PutFrame(bytes, frameWidth, frameHeight, 2, kOnePixel);
    if (trailer)
        bytes.push_back(0x3B);
    return bytes;
}

// `count` 9-bit clear codes (256), then one pixel and the end code, for a code size of 8.
Bytes ClearCodesThenAPixel(std::size_t count) {
    // A clear code resets the decoder's table and yields no pixel, so it adds work without output.
    // It also keeps the code width at nine bits, which is why one fixed width serves for the
    // entire stream.
    Bytes data;
    std::uint32_t bits = 0;
    int held = 0;
    const auto put = [&](std::uint32_t code) {
        // New codes go above the bits still held. At most seven remain between calls, so 16 bits
        // are enough. The first 256 gives the byte 00 and leaves a single 1 bit, and the second
        // gives 01 and leaves two bits.
        bits |= code << held;
        held += 9;
        while (held >= 8) {
            data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            held -= 8;
        }
    };
    for (std::size_t i = 0; i < count; ++i)
        put(256);
    put(0);
    put(257);
    // The last bits are written as a byte filled up with zeros, otherwise the end code could be
    // cut off.
    if (held > 0)
        data.push_back(static_cast<std::uint8_t>(bits));
    return data;
}

// Cuts the fixture inside the frame with this zero-based number. The same animation with only the
// frames before it, less its one-byte trailer, is as long as the part of the file that precedes
// the frame. `frame` must be below 10, the fixture's number of frames.
Bytes FixtureCutInFrame(std::size_t frame) {
    AnimatedGifDraft draft = testing::DezQuadrosDraft();
    draft.frames.resize(frame);
    const std::size_t before = WriteAnimatedGif(draft).size() - 1;
    const Bytes whole = ReadFile(kFixture);
    // Twenty bytes take the cut past a control block of 8 bytes and a descriptor of 10.
    return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(before + 20));
}

// The file is kept as a function so that it is built only when its test runs; some are megabytes
// long.
struct HostileCase {
    std::string name;
    std::function<Bytes()> bytes;
    PictureExtent extent;
    std::optional<BitmapError> error; // none: the animation decodes
};

void PrintTo(const HostileCase &c, std::ostream *out) {
    *out << c.name;
}

std::vector<HostileCase> HostileCases() {
    const auto whole = PictureExtent::Whole;
    const auto corner = PictureExtent::SurfaceCorner;
    // Some cases differ only in what is kept: the same huge screen is refused whole and accepted
    // as a corner. The limits on totals are reached with small parts: 201 screens of 2000 by 1000
    // make 402 million pixels, though one such screen is only 2 million.
    return {
        {"empty_file", [] { return Bytes{}; }, whole, BitmapError::HeaderTruncated},
        {"cut_in_the_screen_descriptor", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1}; },
         whole, BitmapError::HeaderTruncated},
        {"not_a_gif", [] { return Bytes{'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}; }, whole,
         BitmapError::CannotDecode},
        {"no_frame",
         [] {
             Bytes bytes = Header(4, 4);
             bytes.push_back(0x3B);
             return bytes;
         },
         whole, BitmapError::CannotDecode},
        {"unknown_block",
         [] {
             // A good frame comes first, so the error has to arise between blocks: 0x99 starts
             // neither an extension (0x21), an image (0x2C) nor the trailer (0x3B).
             Bytes bytes = Header(4, 4);
             PutFrame(bytes, 1, 1, 2, kOnePixel);
             bytes.push_back(0x99);
             return bytes;
         },
         whole, BitmapError::CannotDecode},
        {"code_size_past_8",
         [] {
             // Colour indexes have at most eight bits, so a code size of 9 has no meaning in a
             // GIF.
             Bytes bytes = Header(4, 4);
             PutFrame(bytes, 1, 1, 9, kOnePixel);
             return bytes;
         },
         whole, BitmapError::CannotDecode},
        {"no_trailer_after_the_last_frame", [] { return PixelFrames(4, 4, 1, 1, 1, false); }, whole,
         std::nullopt},
        {"cut_in_frame_7", [] { return FixtureCutInFrame(7); }, corner,
         BitmapError::PixelDataTruncated},
        {"cut_in_the_last_frame", [] { return FixtureCutInFrame(9); }, whole,
         BitmapError::PixelDataTruncated},
        {"frames_past_the_most", [] { return PixelFrames(1, 1, 100000); }, corner,
         BitmapError::PictureTooLarge},
        {"the_most_frames", [] { return PixelFrames(1, 1, kMostFrames); }, corner, std::nullopt},
        {"huge_screen_whole", [] { return PixelFrames(65535, 65535, 1); }, whole,
         BitmapError::PictureTooLarge},
        // Only the corner is composed, so the screen's size costs nothing.
        {"huge_screen_corner", [] { return PixelFrames(65535, 65535, 1); }, corner, std::nullopt},
        {"screen_times_frames_past_the_most", [] { return PixelFrames(2000, 1000, 201); }, whole,
         BitmapError::PictureTooLarge},
        {"frames_areas_past_the_most", [] { return PixelFrames(84, 48, 94, 65535, 65535); }, corner,
         BitmapError::PictureTooLarge},
        {"frame_of_clear_codes_only",
         [] {
             // About 67,500 bytes of codes stand for one pixel of a frame that declares 10,000.
             Bytes bytes = Header(84, 48);
             PutFrame(bytes, 100, 100, 8, ClearCodesThenAPixel(60000));
             return bytes;
         },
         corner, BitmapError::CannotDecode},
        // Each frame's padding fits what the still decoder allows one picture, but not the
        // animation's allowance, which is shared by all its frames.
        {"tiny_frames_padded_with_clear_codes",
         [] {
             // Each frame holds about 3.4 KB of codes for its single pixel, and the 3000 frames
             // come to some 10 MB.
             Bytes bytes = Header(1, 1);
             for (int i = 0; i < 3000; ++i)
                 PutFrame(bytes, 1, 1, 8, ClearCodesThenAPixel(3000));
             return bytes;
         },
         corner, BitmapError::CannotDecode},
        {"zero_sized_frames_between",
         [] {
             // Two frames with no area stand between ordinary ones and must not make the decoding
             // fail. How many frames are delivered is not checked here.
             Bytes bytes = Header(2, 2);
             PutFrame(bytes, 1, 1, 2, kOnePixel);
             PutFrame(bytes, 0, 5, 2, {0x44, 0x01});
             PutFrame(bytes, 5, 0, 2, {0x44, 0x01});
             PutFrame(bytes, 1, 1, 2, kOnePixel);
             return bytes;
         },
         whole, std::nullopt},
    };
}

class HostileGifTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileGifTest, EndsInTheExpectedRefusal) {
    const Decoded decoded = Decode(GetParam().bytes(), GetParam().extent);
    // A case without an error has to decode, and the early return keeps the lines below from
    // reading an empty optional. Frames delivered before a refusal are not looked at.
    if (!GetParam().error) {
        EXPECT_FALSE(decoded.failure) << decoded.failure->reason;
        return;
    }
    ASSERT_TRUE(decoded.failure);
    EXPECT_EQ(decoded.failure->error, *GetParam().error) << decoded.failure->reason;
    EXPECT_FALSE(decoded.failure->reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, HostileGifTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace velabrin
