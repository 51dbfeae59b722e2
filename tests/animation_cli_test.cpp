// velabrin-convert --frames as a user meets it: the lines of options that cannot be, each refused
// with its reason; numbered series found as they are numbered; a GIF's frames against
// ImageMagick's composition of the same GIF, through the program; the preview's delays; the
// prepared animation converting back to what its preview showed; and hostile GIFs refused.

#include "convert_folder.h"
#include "gif_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;

// The shared GIF of ten frames. Tests copy it into their own folder as dez.gif. The delay test
// also reads its expected values from testing::DezQuadrosDraft(), so the file and that draft have
// to change together.
const fs::path kTenFrames = fs::path(VELABRIN_TEST_DATA_DIR) / "animation" / "dez_quadros.gif";

// Binary mode keeps the bytes as they are on disk. A file that does not open gives an empty string
// rather than an error, so a caller has to check the size before it cuts the text up.
std::string ReadFile(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A preview of frames cut at its headings: each frame's heading line and its glass.
struct PreviewFrame {
    // Without its line break, as in "quadro 1 de 2: 40 ms".
    std::string heading;
    // Each line keeps its line break, so that the whole compares equal to the output of --preview
    // for a still picture.
    std::string glass;
};

// Walks the text line by line: a heading opens a new frame, and any other line goes to the last
// frame opened. Lines before the first heading are dropped, so output without headings gives no
// frames and is caught by the callers' size checks.
std::vector<PreviewFrame> FramesOf(const std::string &preview) {
    std::vector<PreviewFrame> frames;
    std::size_t at = 0;
    while (at < preview.size()) {
        const std::size_t end = preview.find('\n', at);
        const std::string line = preview.substr(at, end - at);
        // Searching backwards from position 0 can only match at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("quadro ", 0) == 0)
            frames.push_back({line, ""});
        else if (!frames.empty())
            frames.back().glass += line + "\n";
        // A last line without a line break leaves `end` at npos. Adding one to that would wrap to
        // 0 and read the text again for ever, so the walk is sent to the end instead.
        at = end == std::string::npos ? preview.size() : end + 1;
    }
    return frames;
}

// Inputs are written into m_folder and given to the program by their bare names. The preview
// helpers then turn a run's output into text to compare. Those helpers return values, so they
// check with EXPECT: GoogleTest's ASSERT macros return early and fit only void functions.
class AnimationCliTest : public testing::ConvertFolderTest {
protected:
    AnimationCliTest() : ConvertFolderTest("animation_cli", VELABRIN_CONVERT) {}

    void write(const std::string &name, const std::vector<std::uint8_t> &bytes) const {
        testing::WriteBytes(m_folder / name, bytes);
    }

    // A drawing of the LCD's size with a black square at (x, y).
    void writeSquare(const std::string &name, int x, int y, int width = 84, int height = 48) const {
        // One bit a pixel, so the palette's order matters: index 0 is the black of the square and
        // index 1 the white around it. The square is 10 × 10 pixels, and a part of it past the
        // picture's edge is simply not drawn.
        testing::BmpFixture fixture;
        fixture.width = width;
        fixture.height = height;
        fixture.bitsPerPixel = 1;
        fixture.palette = {kBlack, kWhite};
        fixture.pixel = [=](int px, int py) {
            return px >= x && px < x + 10 && py >= y && py < y + 10 ? 0u : 1u;
        };
        write(name, testing::MakeBmp(fixture));
    }

    // The reference for the frame tests: the same picture taken through the program without
    // --frames.
    std::string stillPreview(const std::string &picture) const {
        const ProcessOutcome outcome = convert({"--preview", picture});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.out;
    }

    // The two options go in front, so `arguments` holds just the further options and the files.
    // Anything on the error stream fails the test, even when the status is 0. After a failed run
    // the result may be short or empty, so callers assert its size before they index it.
    std::vector<PreviewFrame> framePreview(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--frames", "--preview"});
        const ProcessOutcome outcome = convert(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        return FramesOf(outcome.out);
    }
};

// One command line and how it is refused.
struct Refusal {
    const char *name;
    std::vector<std::string> arguments;
    // In the rows below, 2 is for a line of options that is wrong as written, and 1 for a refusal
    // that depends on the files or on what the chosen form can hold.
    int status;
    const char *reason; // a part of the one line on the error stream
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const Refusal &refusal, std::ostream *out) {
    *out << refusal.name;
}

// The base is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AnimationRefusalTest : public AnimationCliTest,
                             public ::testing::WithParamInterface<Refusal> {};

// All four pictures are written for every row, whether it names them or not, so a row is refused
// for its own reason and not for a missing file. Names starting with "nada" are never written.
// Rows that name an output use "saida", except those whose output is meant to be one of the
// inputs.
TEST_P(AnimationRefusalTest, SaysWhyAndWritesNothing) {
    writeSquare("a.bmp", 0, 0);
    writeSquare("b.bmp", 10, 10);
    writeSquare("q1.bmp", 0, 0);
    writeSquare("larga.bmp", 0, 0, 100, 48);
    const Refusal &refusal = GetParam();
    const ProcessOutcome outcome = convert(refusal.arguments);
    EXPECT_EQ(outcome.status, refusal.status) << outcome.err;
    EXPECT_NE(outcome.err.find(refusal.reason), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(m_folder / "saida"));
}

// Several rows sit one past a limit. 655350 ms is 65535 hundredths of a second, the most a GIF's
// two-byte delay holds, so 655351 is refused as an option. 65536 ms passes that check but not
// Assembler's two bytes in milliseconds, hence status 1 there. The lambda turns `name` into part
// of the test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, AnimationRefusalTest,
    ::testing::Values(
        Refusal{"DeltaWithoutFrames", {"--delta", "a.bmp"}, 2, "--delta só vale com --frames"},
        Refusal{
            "DelayWithoutFrames", {"--delay", "100", "a.bmp"}, 2, "--delay só vale com --frames"},
        Refusal{"FramesDecoded",
                {"--frames", "--decode", "a.bmp", "-o", "saida"},
                2,
                "--frames e --decode não vão juntos"},
        Refusal{"DeltaPreviewed",
                {"--frames", "--delta", "--preview", "a.bmp"},
                2,
                "--delta e --preview não vão juntos"},
        Refusal{"DeltaPrepared",
                {"--frames", "--delta", "--prepare", "a.bmp", "-o", "saida"},
                2,
                "--delta e --prepare não vão juntos"},
        Refusal{"NoFrames", {"--frames"}, 2, "--frames: faltam os quadros"},
        Refusal{"FontTables", {"--frames", "--font", "a.bmp"}, 2, "--frames é para os quadros"},
        Refusal{"XbmIsOnePicture", {"--frames", "--format", "xbm", "a.bmp"}, 2, "--frames: "},
        Refusal{"DelayNotANumber",
                {"--frames", "--delay", "100,x", "a.bmp"},
                2,
                "--delay pede milissegundos"},
        Refusal{"DelayTooLong",
                {"--frames", "--delay", "655351", "a.bmp"},
                2,
                "--delay pede milissegundos de 0 a 655350"},
        Refusal{"DelayEmptyItem",
                {"--frames", "--delay", "100,,200", "a.bmp", "b.bmp"},
                2,
                "--delay pede"},
        Refusal{"DelayTwice",
                {"--frames", "--delay", "1", "--delay", "2", "a.bmp"},
                2,
                "--delay só pode aparecer uma vez"},
        Refusal{"DelaysMiscounted",
                {"--frames", "--delay", "10,20,30", "a.bmp", "b.bmp"},
                2,
                "--delay traz 3 atrasos para 2 quadros"},
        Refusal{"PercentOfNoNumber",
                {"--frames", "q%x.bmp"},
                2,
                "tem um % que não é um número de quadro"},
        Refusal{"TwoNumbers", {"--frames", "q%d_%d.bmp"}, 2, "mais de um número de quadro"},
        Refusal{"WideNumber", {"--frames", "q%10d.bmp"}, 2, "não é um número de quadro"},
        Refusal{"NoFileOfThePattern",
                {"--frames", "nada%d.bmp"},
                1,
                "nenhum arquivo segue o padrão \"nada%d.bmp\" (nem nada0.bmp nem nada1.bmp"},
        Refusal{"PreparedWithoutOutput",
                {"--frames", "--prepare", "a.bmp"},
                2,
                "--prepare: falta -o ANIMACAO.gif"},
        Refusal{"PreparedSizesDiffer",
                {"--frames", "--prepare", "a.bmp", "larga.bmp", "-o", "saida"},
                1,
                "larga.bmp: tem 100 × 48 pixels e o primeiro quadro 84 × 48"},
        Refusal{"OutputIsAFrame",
                {"--frames", "a.bmp", "b.bmp", "-o", "b.bmp"},
                1,
                "b.bmp: é uma das imagens de entrada"},
        Refusal{"OutputIsAFrameOfTheSeries",
                {"--frames", "q%d.bmp", "-o", "q1.bmp"},
                1,
                "q1.bmp: é uma das imagens de entrada"},
        Refusal{"NoPicture", {"--frames", "a.bmp", "nada.bmp"}, 1, "nada.bmp: "},
        Refusal{"AssemblerDelayPastTwoBytes",
                {"--frames", "--asm", "--delay", "65536", "a.bmp"},
                1,
                "--frames: em Assembler, um atraso tem dois bytes (até 65535 ms)"}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return info.param.name; });

// Which files a pattern reads, in order, from the ones in the folder.
struct Series {
    const char *name;
    const char *pattern;
    // The position in this list sets where the square is drawn.
    std::vector<std::string> files; // written, each with its own square
    // A file that is in `files` but not here must be left out by the pattern.
    std::vector<std::string> read;  // the frames, in order
};

void PrintTo(const Series &series, std::ostream *out) {
    *out << series.name;
}

class AnimationSeriesTest : public AnimationCliTest,
                            public ::testing::WithParamInterface<Series> {};

// Each file's square is in its own place, so a frame read from the wrong file or out of order
// shows a different glass. For the tenth file, i = 9, the square starts at (72, 27) and ends at
// (81, 36), still inside 84 × 48.
TEST_P(AnimationSeriesTest, ReadsTheNumberedFilesInOrder) {
    const Series &series = GetParam();
    for (std::size_t i = 0; i < series.files.size(); ++i)
        writeSquare(series.files[i], static_cast<int>(8 * i), static_cast<int>(3 * i));
    const std::vector<PreviewFrame> frames = framePreview({series.pattern});
    ASSERT_EQ(frames.size(), series.read.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Headings count frames from 1, whatever number the file carries, and 100 ms is the delay
        // of a still picture when the line gives none.
        EXPECT_EQ(frames[i].heading, "quadro " + std::to_string(i + 1) + " de " +
                                         std::to_string(frames.size()) + ": 100 ms");
        EXPECT_EQ(frames[i].glass, stillPreview(series.read[i])) << series.read[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, AnimationSeriesTest,
    ::testing::Values(
        Series{
            "FromZero", "q%d.bmp", {"q0.bmp", "q1.bmp", "q2.bmp"}, {"q0.bmp", "q1.bmp", "q2.bmp"}},
        Series{"FromOne", "q%d.bmp", {"q1.bmp", "q2.bmp"}, {"q1.bmp", "q2.bmp"}},
        Series{"UpToTheGap", "q%d.bmp", {"q1.bmp", "q2.bmp", "q4.bmp"}, {"q1.bmp", "q2.bmp"}},
        Series{"PastNine",
               "q%d.bmp",
               {"q1.bmp", "q2.bmp", "q3.bmp", "q4.bmp", "q5.bmp", "q6.bmp", "q7.bmp", "q8.bmp",
                "q9.bmp", "q10.bmp"},
               {"q1.bmp", "q2.bmp", "q3.bmp", "q4.bmp", "q5.bmp", "q6.bmp", "q7.bmp", "q8.bmp",
                "q9.bmp", "q10.bmp"}},
        Series{"Zeros", "q%03d.bmp", {"q000.bmp", "q001.bmp", "q1.bmp"}, {"q000.bmp", "q001.bmp"}},
        Series{"Spaces", "q%2d.bmp", {"q 1.bmp", "q 2.bmp"}, {"q 1.bmp", "q 2.bmp"}},
        Series{"PercentOfTheName",
               "100%%_%d.bmp",
               {"100%_1.bmp", "100%_2.bmp"},
               {"100%_1.bmp", "100%_2.bmp"}},
        Series{"OnlyPercentOfTheName", "100%%.bmp", {"100%.bmp"}, {"100%.bmp"}}),
    [](const ::testing::TestParamInfo<Series> &info) { return info.param.name; });

TEST_F(AnimationCliTest, DelaysComeFromTheGifOrTheLine) {
    writeSquare("a.bmp", 0, 0);
    writeSquare("b.bmp", 20, 20);
    const auto headings = [](const std::vector<PreviewFrame> &frames) {
        std::vector<std::string> all;
        for (const PreviewFrame &frame : frames)
            all.push_back(frame.heading);
        return all;
    };
    // One delay for each frame, with 0 kept as it is given.
    EXPECT_EQ(headings(framePreview({"--delay", "40,0", "a.bmp", "b.bmp"})),
              (std::vector<std::string>{"quadro 1 de 2: 40 ms", "quadro 2 de 2: 0 ms"}));
    // A single delay serves all the frames.
    EXPECT_EQ(headings(framePreview({"--delay", "250", "a.bmp", "b.bmp"})),
              (std::vector<std::string>{"quadro 1 de 2: 250 ms", "quadro 2 de 2: 250 ms"}));
    // A GIF's own delays, and a still picture after it at the still pictures' delay.
    fs::copy_file(kTenFrames, m_folder / "dez.gif");
    // No --delay here, so each input brings its own: ten frames of the GIF and one still picture.
    const std::vector<PreviewFrame> frames = framePreview({"dez.gif", "a.bmp"});
    ASSERT_EQ(frames.size(), 11u);
    const testing::AnimatedGifDraft draft = testing::DezQuadrosDraft();
    for (std::size_t i = 0; i < draft.frames.size(); ++i) {
        const int centiseconds = draft.frames[i].delay;
        // The draft's delays are in hundredths of a second. A delay of 0 or 1 is expected to play
        // as 100 ms and any other as ten times its number, so 7 gives 70 ms.
        const int played = centiseconds <= 1 ? 100 : 10 * centiseconds;
        EXPECT_EQ(frames[i].heading,
                  "quadro " + std::to_string(i + 1) + " de 11: " + std::to_string(played) + " ms");
    }
    EXPECT_EQ(frames[10].heading, "quadro 11 de 11: 100 ms");
    EXPECT_EQ(frames[10].glass, stillPreview("a.bmp"));
}

// Text goes over every frame as over a still picture, on the glass as seen.
TEST_F(AnimationCliTest, TextGoesOverEveryFrame) {
    writeSquare("a.bmp", 0, 0);
    writeSquare("b.bmp", 40, 20);
    const std::vector<PreviewFrame> frames =
        framePreview({"--text", "Olá", "--at", "30,2", "--rotate", "180", "a.bmp", "b.bmp"});
    ASSERT_EQ(frames.size(), 2u);
    // Each frame's index is paired with the picture it came from. The still run repeats the text
    // options exactly, so --frames is the one difference between the two outputs.
    for (const auto &[frame, picture] : {std::pair{0, "a.bmp"}, std::pair{1, "b.bmp"}}) {
        const ProcessOutcome still =
            convert({"--preview", "--text", "Olá", "--at", "30,2", "--rotate", "180", picture});
        ASSERT_EQ(still.status, 0) << still.err;
        EXPECT_EQ(frames[static_cast<std::size_t>(frame)].glass, still.out) << picture;
    }
}

// ImageMagick composes the GIF's frames as a viewer shows them; each frame it writes, with the
// transparent pixels on white as the conversion takes them, must convert to the glass the
// program shows for that frame of the GIF itself.
TEST_F(AnimationCliTest, GifFramesAreImageMagicksComposition) {
    fs::copy_file(kTenFrames, m_folder / "dez.gif");
    // -coalesce fills each partial frame out to the whole picture seen at that moment, and the
    // alpha options then flatten it on white. PNG24 keeps the files in full colour, and %d numbers
    // them from 0.
    const ProcessOutcome coalesced =
        run({"convert", "dez.gif", "-coalesce", "-background", "white", "-alpha", "remove",
             "-alpha", "off", "PNG24:composto%d.png"});
    ASSERT_EQ(coalesced.status, 0) << coalesced.err;
    const std::vector<PreviewFrame> ours = framePreview({"dez.gif"});
    // The program reads ImageMagick's files as a numbered series with the same kind of pattern
    // that wrote them.
    const std::vector<PreviewFrame> theirs = framePreview({"composto%d.png"});
    ASSERT_EQ(ours.size(), 10u);
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i].glass, theirs[i].glass) << "frame " << i + 1;
    // Standard input gives the same frames.
    const ProcessOutcome piped =
        testing::RunIn(m_folder, {"sh", "-c",
                                  std::string("\"$0\" --frames --preview - < "
                                              "dez.gif"),
                                  VELABRIN_CONVERT});
    // The shell is there for the redirection. The program's path reaches it as $0, outside the
    // command text, so characters in the path are not read as shell syntax.
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::vector<PreviewFrame> fromInput = FramesOf(piped.out);
    ASSERT_EQ(fromInput.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(fromInput[i].glass, ours[i].glass) << "frame " << i + 1;
}

// Raw bytes are the frames one after the other, each what its preview shows.
TEST_F(AnimationCliTest, RawFramesAreThePreviewsFrames) {
    fs::copy_file(kTenFrames, m_folder / "dez.gif");
    ASSERT_EQ(convert({"--frames", "--format", "raw", "dez.gif", "-o", "dez.bin"}).status, 0);
    const std::string raw = ReadFile(m_folder / "dez.bin");
    const std::vector<PreviewFrame> frames = framePreview({"dez.gif"});
    // A frame of 84 × 48 pixels at one bit each takes 84 * 48 / 8 = 504 bytes. Equality also rules
    // out a header or padding between frames.
    ASSERT_EQ(raw.size(), frames.size() * 504);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The stream is a temporary, so the file is closed and its bytes written out at the end of
        // this statement, before the program opens it. Opening it truncates the previous frame's
        // file.
        std::ofstream(m_folder / "um.bin", std::ios::binary) << raw.substr(i * 504, 504);
        const ProcessOutcome one = convert({"--decode", "--format", "raw", "--preview", "um.bin"});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(one.out, frames[i].glass) << "frame " << i + 1;
    }
}

// The prepared GIF converts to the frames its preview showed, with their delays; animations are
// dithered in order by default, so a grey area stays the same pattern from frame to frame.
TEST_F(AnimationCliTest, PreparedAnimationConvertsToItsPreview) {
    // Twice the LCD's size: a grey gradient from top to bottom, then the same with a black square.
    testing::AnimatedGifDraft draft;
    draft.width = 168;
    draft.height = 96;
    // Entry n of the table is grey n, so the indices below can be read as grey levels.
    for (int grey = 0; grey < 256; ++grey)
        draft.globalTable.push_back(testing::GifColor{static_cast<std::uint8_t>(grey),
                                                      static_cast<std::uint8_t>(grey),
                                                      static_cast<std::uint8_t>(grey)});
    for (const bool square : {false, true}) {
        testing::GifFrameDraft frame;
        frame.width = draft.width;
        frame.height = draft.height;
        // 7 hundredths of a second, which must come back as the 70 ms checked below.
        frame.delay = 7;
        frame.index = [square](int x, int y) {
            if (square && x >= 10 && x <= 40 && y >= 10 && y <= 40)
                return std::uint8_t{0};
            // The gradient runs from 50 in the top row to 50 + 2 * 95 = 240 in the last, so it
            // fits a byte.
            return static_cast<std::uint8_t>(50 + 2 * y);
        };
        draft.frames.push_back(frame);
    }
    write("cinza.gif", testing::WriteAnimatedGif(draft));
    // The animation is prepared twice with the same options: here to be shown, and below to be
    // written as a GIF. That GIF is then converted without --prepare, so a difference means the
    // file does not hold what was previewed.
    const ProcessOutcome preview = convert({"--frames", "--prepare", "--preview", "cinza.gif"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    ASSERT_EQ(convert({"--frames", "--prepare", "cinza.gif", "-o", "pronto.gif"}).status, 0);
    const std::vector<PreviewFrame> prepared = FramesOf(preview.out);
    const std::vector<PreviewFrame> converted = framePreview({"pronto.gif"});
    ASSERT_EQ(prepared.size(), 2u);
    ASSERT_EQ(converted.size(), prepared.size());
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        EXPECT_EQ(converted[i].heading, prepared[i].heading);
        EXPECT_EQ(converted[i].glass, prepared[i].glass) << "frame " << i + 1;
    }
    EXPECT_EQ(prepared[0].heading, "quadro 1 de 2: 70 ms");
    const ProcessOutcome bayer =
        convert({"--frames", "--prepare", "--preview", "--dither", "bayer", "cinza.gif"});
    const ProcessOutcome floyd =
        convert({"--frames", "--prepare", "--preview", "--dither", "floyd", "cinza.gif"});
    // With no --dither the output must be Bayer's to the byte. The comparison with Floyd makes
    // sure the option changes something for this gradient, or the equality would prove nothing.
    EXPECT_EQ(preview.out, bayer.out);
    EXPECT_NE(preview.out, floyd.out);
    // The square's frame differs from the first only about the square.
    const std::string &first = prepared[0].glass, &second = prepared[1].glass;
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t at = 0; at < first.size(); ++at) {
        // A row of the glass is taken as 84 characters and a line break, 85 in all: position 1955
        // is row 23, column 0.
        const std::size_t row = at / 85, column = at % 85;
        // At half size the square covers rows and columns 5 to 20. Everything up to 22 may differ,
        // which leaves two pixels for the scaling at its edges. Dithering that carried errors
        // onward would spread the square's effect past that and fail here.
        if (row > 22 || column > 22)
            ASSERT_EQ(first[at], second[at]) << "row " << row << ", column " << column;
    }
}

// Hostile animations end in a refusal, never in a stall or an exhausted memory.
TEST_F(AnimationCliTest, TooManyFramesAreRefusedBeforeDecoding) {
    testing::AnimatedGifDraft draft;
    draft.width = 4;
    draft.height = 4;
    draft.globalTable = {{0, 0, 0}, {255, 255, 255}};
    // One frame more than the 3600 allowed. The frames keep the draft's default values, since
    // their number is all that matters.
    draft.frames.resize(3601);
    write("muitos.gif", testing::WriteAnimatedGif(draft));
    const ProcessOutcome outcome = convert({"--frames", "--preview", "muitos.gif"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("muitos.gif: "), std::string::npos) << outcome.err;
    // The message has to name the limit as well as the file.
    EXPECT_NE(outcome.err.find("3600"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    // Assembler reaches the frames with one register.
    draft.frames.resize(257);
    // One frame past the 256 values of an 8-bit register, and far below the general limit, so the
    // refusal must be Assembler's own.
    write("longa.gif", testing::WriteAnimatedGif(draft));
    const ProcessOutcome assembler = convert({"--frames", "--asm", "longa.gif"});
    EXPECT_EQ(assembler.status, 1);
    EXPECT_NE(assembler.err.find("o registrador quadro alcança 256 quadros, e a animação tem 257"),
              std::string::npos)
        << assembler.err;
    EXPECT_EQ(assembler.out, "");
    // Frames of several files count together.
    draft.frames.resize(1800);
    // Two copies come to exactly 3600 frames, which is still allowed, so it is the third that goes
    // over. Each file passes on its own, and only a running total can refuse them.
    write("metade.gif", testing::WriteAnimatedGif(draft));
    const ProcessOutcome twice =
        convert({"--frames", "--preview", "metade.gif", "metade.gif", "metade.gif"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("a animação passaria de 3600 quadros"), std::string::npos)
        << twice.err;
}

} // namespace
} // namespace velabrin
