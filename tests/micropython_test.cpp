// What velabrin-convert --format micropython writes, run in MicroPython itself (its WebAssembly
// port on Node.js): the module is executed, its bytearray handed to MicroPython's own framebuf as
// framebuf.MONO_VLSB, and what fb.pixel(x, y) reads must be what velabrin-convert --preview
// shows, pixel for pixel; other displays' modules likewise in their own framebuf format. Faults
// planted in the layout must make that fail.

#include "bmp_writer.h"
#include "convert_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::PictureConversion;
using testing::ProcessOutcome;
using testing::ReadText;
using testing::Replaced;
using testing::WriteBytes;

const fs::path kScript = VELABRIN_MICROPYTHON_SCRIPT;
// Where make micropython-deps ran npm ci, or wrote why it could not.
const fs::path kModules = VELABRIN_MICROPYTHON_MODULES;

class MicroPythonTest : public testing::ConvertFolderTest {
protected:
    MicroPythonTest() : ConvertFolderTest("velabrin_micropython", VELABRIN_CONVERT) {}

    void SetUp() override {
        if (!fs::exists(kModules / "node_modules/@micropython/micropython-webassembly-pyscript")) {
            const fs::path reason = kModules / "micropython-unavailable.txt";
            if (fs::exists(reason))
                GTEST_SKIP() << ReadText(reason);
            GTEST_SKIP() << "MicroPython is not installed in " << kModules
                         << ": make micropython-deps installs it";
        }
        ConvertFolderTest::SetUp();
    }

    // The module written as imagem.py, its text for a test to plant faults in.
    std::string convertToModule(const std::vector<std::string> &options,
                                const std::vector<std::string> &pictures) const {
        std::vector<std::string> arguments{"--format", "micropython", "-o", "imagem.py"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), pictures.begin(), pictures.end());
        const ProcessOutcome converted = convert(arguments);
        EXPECT_EQ(converted.status, 0) << converted.err;
        return ReadText(m_folder / "imagem.py");
    }

    // What MicroPython's framebuf reads from the module, drawn as --preview draws.
    ProcessOutcome draw(const std::string &module, const std::vector<std::string> &options = {},
                        const fs::path &script = kScript) const {
        std::ofstream(m_folder / "desenho.py", std::ios::binary) << module;
        std::vector<std::string> command{VELABRIN_NODE, script.string(), "--modules",
                                         kModules.string()};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back("desenho.py");
        return run(command);
    }
};

class FrameBufferShowsThePreview : public MicroPythonTest,
                                   public ::testing::WithParamInterface<PictureConversion> {};

TEST_P(FrameBufferShowsThePreview, PixelForPixel) {
    const PictureConversion c = GetParam();
    const std::string picture = pictureOf(c);
    const std::string module =
        convertToModule(c.options(), picture.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{picture});
    const std::string expected = preview(picture, c.invert);
    ASSERT_EQ(expected.size(), 48u * 85u);

    const ProcessOutcome drawn = draw(module);
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Conversions, FrameBufferShowsThePreview,
                         ::testing::ValuesIn(testing::EveryPictureConversion()),
                         [](const ::testing::TestParamInfo<PictureConversion> &info) {
                             return info.param.rowName();
                         });

// Two pictures in one module: each by its own name and through the list imagens.
TEST_F(MicroPythonTest, SeveralPicturesEachByNameAndFromTheList) {
    writeBusyPicture();
    WriteBytes(m_folder / "escuro.bmp", testing::MakeUniformBmp(kBlack));
    const std::string module = convertToModule({}, {"busy.bmp", "escuro.bmp"});
    const struct {
        const char *name;
        std::vector<std::string> options;
        const char *picture;
    } cases[] = {
        {"first of the list", {"--name", "imagens", "--index", "0"}, "busy.bmp"},
        {"second of the list", {"--name", "imagens", "--index", "1"}, "escuro.bmp"},
        {"first by its name", {"--name", "busy"}, "busy.bmp"},
        {"second by its name", {"--name", "escuro"}, "escuro.bmp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessOutcome drawn = draw(module, c.options);
        EXPECT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_EQ(drawn.out, preview(c.picture, false));
    }
}

// Faults planted in the layout: the proof must catch each.
TEST_F(MicroPythonTest, RowFormatIsCaught) {
    writeBusyPicture();
    const std::string module = convertToModule({}, {"busy.bmp"});
    // A firmware that picks framebuf's row format: 84 columns take 11 bytes a row there, 528 in
    // all, and MicroPython refuses the 504.
    const ProcessOutcome drawn = draw(module, {"--layout", "MONO_HLSB"});
    EXPECT_EQ(drawn.status, 1) << drawn.err;
    EXPECT_NE(drawn.out, preview("busy.bmp", false));
}

// Every byte order a display can have that framebuf has a format for, a size that is no multiple
// of 8 among them: the module's bytes in that format must draw the preview.
TEST_F(MicroPythonTest, OtherDisplaysDrawInTheirFramebufFormat) {
    const struct {
        const char *name;
        std::vector<std::string> display;
        int width, height;
        const char *layout;
        bool oneIsWhite;
    } cases[] = {
        {"OLED in pages", {"--display", "ssd1306-128x64"}, 128, 64, "MONO_VLSB", false},
        {"pages with a short last one", {"--size", "100x30"}, 100, 30, "MONO_VLSB", false},
        {"rows, leftmost in bit 7", {"--display", "st7920-128x64"}, 128, 64, "MONO_HLSB", false},
        {"rows, leftmost in bit 0, short last byte",
         {"--size", "100x30", "--bytes", "horizontal", "--bit-order", "lsb"},
         100,
         30,
         "MONO_HMSB",
         false},
        {"e-paper, 1 is white", {"--display", "epaper-122x250"}, 122, 250, "MONO_HLSB", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string picture = "busy_" + size + ".bmp";
        WriteBytes(m_folder / picture, testing::MakeBusyBmp(c.width, c.height));
        const std::string module = convertToModule(c.display, {picture});

        std::vector<std::string> previewCall = c.display;
        previewCall.insert(previewCall.end(), {"--preview", picture});
        const ProcessOutcome previewed = convert(previewCall);
        ASSERT_EQ(previewed.status, 0) << previewed.err;
        // framebuf reads a 1 bit as set; on e-paper the glass's drawn pixel is the 0 bit.
        std::string expected = previewed.out;
        if (c.oneIsWhite)
            for (char &pixel : expected)
                pixel = pixel == '#' ? '.' : pixel == '.' ? '#' : pixel;

        const ProcessOutcome drawn = draw(module, {"--size", size, "--layout", c.layout});
        EXPECT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_EQ(drawn.out, expected);
        // The other orders of the same size draw something else.
        const char *other = std::string(c.layout) == "MONO_HMSB" ? "MONO_HLSB" : "MONO_HMSB";
        EXPECT_NE(draw(module, {"--size", size, "--layout", other}).out, expected);
    }
}

TEST_F(MicroPythonTest, TwoBanksSwappedAreCaught) {
    writeBusyPicture();
    const std::string module = convertToModule({"--lf"}, {"busy.bmp"});
    // Each bank is 7 lines of 12 bytes after the opening line.
    std::istringstream in(module);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::size_t first = 0;
    while (first < lines.size() && lines[first] != "grafico = bytearray((")
        ++first;
    ASSERT_LT(first + 14, lines.size());
    for (std::size_t line = first + 1; line < first + 8; ++line)
        std::swap(lines[line], lines[line + 7]);
    std::string swapped;
    for (const std::string &line : lines)
        swapped += line + "\n";

    const ProcessOutcome drawn = draw(swapped);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_NE(drawn.out, preview("busy.bmp", false));
}

// No module passes that a firmware could not hand to framebuf as one picture. framebuf itself
// takes a buffer longer than the picture without a word: the drawing counts the bytes.
TEST_F(MicroPythonTest, ModulesThatAreNotOnePictureAreRefused) {
    const std::string module = convertToModule({"--lf"}, {});
    const struct {
        const char *name;
        std::function<std::string(const std::string &)> fault;
        std::vector<std::string> options;
    } cases[] = {
        {"a byte too many",
         [](const std::string &text) { return Replaced(text, "\n))", ", 0x00\n))"); },
         {}},
        {"a byte too few",
         [](const std::string &text) { return Replaced(text, ", 0x00\n))", "\n))"); },
         {}},
        {"bytes, not bytearray",
         [](const std::string &text) { return Replaced(text, "bytearray((", "bytes(("); },
         {}},
        {"a name it does not define",
         [](const std::string &text) { return text; },
         {"--name", "tela"}},
        {"one picture read as a list",
         [](const std::string &text) { return text; },
         {"--index", "0"}},
        {"not MicroPython", [](const std::string &text) { return Replaced(text, "))", ")"); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessOutcome drawn = draw(c.fault(module), c.options);
        EXPECT_EQ(drawn.status, 1) << drawn.err;
        EXPECT_EQ(drawn.out, "");
    }
}

} // namespace
} // namespace velabrin
