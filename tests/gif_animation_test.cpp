#include "child_process.h"
#include "gif_animation.h"
#include "gif_fixture.h"
#include "gif_writer.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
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

Bytes ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

struct Decoded {
    std::optional<LoadFailure> failure;
    std::vector<Picture> frames;
    std::vector<int> delays;
};

Decoded Decode(const Bytes &bytes, PictureExtent extent = PictureExtent::Whole,
               CornerSize corner = kLayoutCorner) {
    MemoryByteSource source(bytes.data(), bytes.size());
    Decoded decoded;
    decoded.failure =
        DecodeGifFrames(source, extent, corner, [&](const Picture &frame, int delayMs) {
            decoded.frames.push_back(frame);
            decoded.delays.push_back(delayMs);
            return std::optional<LoadFailure>{};
        });
    return decoded;
}

// A frame's kept pixels as rows of text, one character a colour, so that a difference shows
// where it is: '.' transparent, '#' black, ' ' white, or the colour's hex.
std::string Rows(const Picture &picture) {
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
    while (at < bytes.size()) {
        int width = 0;
        int height = 0;
        int depth = 0;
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
        EXPECT_EQ(depth, 4) << "ImageMagick wrote no alpha channel";
        Picture frame(width, height, kNoPixel, PictureExtent::Whole);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, at += 4)
                if (at + 3 < bytes.size() && bytes[at + 3] != 0)
                    frame.setPixel(x, y, MakePixelColor(bytes[at], bytes[at + 1], bytes[at + 2]));
        frames.push_back(std::move(frame));
    }
    return frames;
}

class ImageMagickTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = testing::FreshTestFolder("gif_coalesce"); }
    void TearDown() override {
        if (!HasFailure())
            std::filesystem::remove_all(m_folder);
    }

    void ExpectAsImageMagickComposes(const Bytes &gif) {
        std::ofstream(m_folder / "in.gif", std::ios::binary)
            .write(reinterpret_cast<const char *>(gif.data()),
                   static_cast<std::streamsize>(gif.size()));
        const testing::ProcessOutcome run =
            testing::RunIn(m_folder, {"convert", "in.gif", "-coalesce", "-alpha", "set", "-depth",
                                      "8", "PAM:out.pam"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Picture> expected = ReadPamFrames((m_folder / "out.pam").string());
        const Decoded ours = Decode(gif);
        ASSERT_FALSE(ours.failure) << ours.failure->reason;
        ASSERT_EQ(ours.frames.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(ours.frames[k].width(), expected[k].width());
            ASSERT_EQ(ours.frames[k].height(), expected[k].height());
            EXPECT_EQ(Rows(ours.frames[k]), Rows(expected[k])) << "frame " << k;
        }
    }

    std::filesystem::path m_folder;
};

const std::vector<GifColor> kFourColors = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};

// A frame of one colour, or of stripes of two where `other` is given.
GifFrameDraft Block(int left, int top, int width, int height, std::uint8_t index, int disposal,
                    int transparent = -1, int other = -1) {
    GifFrameDraft frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.disposal = disposal;
    frame.transparent = transparent;
    frame.delay = 10;
    frame.index = [=](int x, int y) {
        return static_cast<std::uint8_t>(other >= 0 && (x + y) % 2 ? other : index);
    };
    return frame;
}

AnimatedGifDraft Screen(std::vector<GifFrameDraft> frames) {
    AnimatedGifDraft draft;
    draft.width = 8;
    draft.height = 6;
    draft.globalTable = kFourColors;
    draft.frames = std::move(frames);
    return draft;
}

struct CoalesceCase {
    std::string name;
    AnimatedGifDraft draft;
};

void PrintTo(const CoalesceCase &c, std::ostream *out) {
    *out << c.name;
}

std::vector<CoalesceCase> CoalesceCases() {
    std::vector<CoalesceCase> cases;
    const GifFrameDraft ground = Block(0, 0, 8, 6, 1, 1);
    for (int disposal = 0; disposal < 8; ++disposal) {
        const std::string n = std::to_string(disposal);
        cases.push_back({"disposal_" + n + "_alone", Screen({ground, Block(1, 1, 4, 3, 2, disposal),
                                                             Block(3, 2, 4, 3, 3, 0)})});
        cases.push_back({"disposal_" + n + "_with_transparency",
                         Screen({ground, Block(1, 1, 4, 3, 2, disposal, 1, 1),
                                 Block(3, 2, 4, 3, 3, 0, 0, 0)})});
    }
    const int pairs[][2] = {{2, 3}, {3, 2}, {3, 3}, {2, 2}, {1, 3}, {3, 1}, {0, 2}};
    for (const auto &pair : pairs)
        cases.push_back(
            {"disposal_" + std::to_string(pair[1]) + "_after_" + std::to_string(pair[0]),
             Screen({ground, Block(1, 1, 4, 3, 2, pair[0]), Block(2, 2, 5, 3, 3, pair[1]),
                     Block(0, 3, 3, 3, 0, 0)})});
    cases.push_back({"restore_previous_twice_in_a_row_over_a_drawn_frame",
                     Screen({ground, Block(0, 0, 3, 3, 0, 1), Block(1, 1, 4, 4, 2, 3),
                             Block(2, 0, 4, 4, 3, 3), Block(5, 4, 2, 2, 0, 0)})});
    // ImageMagick starts the screen transparent only when the first frame names a transparent
    // index; otherwise it starts from the opaque background colour, which no browser shows. These
    // frames name one they do not use.
    cases.push_back({"first_frame_not_covering_the_screen",
                     Screen({Block(2, 1, 3, 2, 2, 1, 0), Block(4, 3, 3, 2, 3, 0)})});
    cases.push_back({"first_frame_cleared_leaves_nothing",
                     Screen({Block(2, 1, 3, 2, 2, 2, 0), Block(0, 0, 2, 2, 3, 0)})});
    cases.push_back({"frames_past_the_right_and_bottom_edges",
                     Screen({ground, Block(6, 4, 5, 5, 2, 2), Block(5, 3, 6, 6, 3, 3),
                             Block(7, 5, 1, 1, 0, 0)})});
    cases.push_back({"frame_wholly_outside_the_screen",
                     Screen({ground, Block(9, 7, 3, 3, 2, 0), Block(1, 1, 2, 2, 3, 0)})});
    GifFrameDraft local = Block(1, 1, 5, 4, 0, 1, -1, 1);
    local.localTable = {{0, 255, 0}, {255, 255, 0}};
    cases.push_back(
        {"local_table_for_one_frame", Screen({ground, local, Block(2, 2, 3, 3, 1, 0, -1, 2)})});
    GifFrameDraft interlaced = Block(1, 0, 5, 6, 2, 1);
    interlaced.interlaced = true;
    interlaced.index = [](int x, int y) { return static_cast<std::uint8_t>((x * y + y) % 4); };
    GifFrameDraft tallInterlaced = interlaced;
    tallInterlaced.top = 2;
    tallInterlaced.height = 11; // past the screen's bottom: every pass reaches below it
    cases.push_back({"interlaced_frames", Screen({ground, interlaced, tallInterlaced})});
    GifFrameDraft uncontrolled = Block(2, 2, 3, 3, 3, 0);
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

} // namespace
} // namespace velabrin
