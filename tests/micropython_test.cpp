// What velabrin-convert --format micropython writes, run in MicroPython itself (its WebAssembly
// port on Node.js): the module is executed, its bytearray handed to MicroPython's own framebuf as
// framebuf.MONO_VLSB, and what fb.pixel(x, y) reads must be what velabrin-convert --preview
// shows, pixel for pixel. Faults planted in the layout must make that fail.

#include "bmp_writer.h"
#include "child_process.h"
#include "test_folder.h"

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
using testing::ReadText;
using testing::Replaced;
using testing::WriteBytes;

const fs::path kScript = VELABRIN_MICROPYTHON_SCRIPT;
// Where make micropython-deps ran npm ci, or wrote why it could not.
const fs::path kModules = VELABRIN_MICROPYTHON_MODULES;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class MicroPythonTest : public testing::FolderTest {
protected:
    MicroPythonTest() : FolderTest("velabrin_micropython") {}

    void SetUp() override {
        if (!fs::exists(kModules / "node_modules/@micropython/micropython-webassembly-pyscript")) {
            const fs::path reason = kModules / "micropython-unavailable.txt";
            if (fs::exists(reason))
                GTEST_SKIP() << ReadText(reason);
            GTEST_SKIP() << "MicroPython is not installed in " << kModules
                         << ": make micropython-deps installs it";
        }
        FolderTest::SetUp();
    }

    Outcome run(const std::vector<std::string> &command) const {
        Outcome outcome;
        const fs::path out = m_folder / ".stdout", err = m_folder / ".stderr";
        outcome.status = testing::RunToFiles(command, out, err);
        outcome.out = ReadText(out);
        outcome.err = ReadText(err);
        return outcome;
    }

    Outcome convert(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), VELABRIN_CONVERT);
        return run(arguments);
    }

    // --preview of the same picture with the same inversion: what framebuf must read.
    std::string preview(const std::string &picture, bool invert) const {
        std::vector<std::string> arguments{"--preview"};
        if (invert)
            arguments.push_back("--invert");
        if (!picture.empty())
            arguments.push_back(file(picture));
        const Outcome outcome = convert(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.out;
    }

    // The module written as imagem.py, its text for a test to plant faults in.
    std::string convertToModule(const std::vector<std::string> &options,
                                const std::vector<std::string> &pictures) const {
        std::vector<std::string> arguments{"--format", "micropython", "-o", file("imagem.py")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (const std::string &picture : pictures)
            arguments.push_back(file(picture));
        const Outcome converted = convert(arguments);
        EXPECT_EQ(converted.status, 0) << converted.err;
        return ReadText(m_folder / "imagem.py");
    }

    // What MicroPython's framebuf reads from the module, drawn as --preview draws.
    Outcome draw(const std::string &module, const std::vector<std::string> &options = {},
                 const fs::path &script = kScript) const {
        std::ofstream(m_folder / "desenho.py", std::ios::binary) << module;
        std::vector<std::string> command{VELABRIN_NODE, script.string(), "--modules",
                                         kModules.string()};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(file("desenho.py"));
        return run(command);
    }

    std::string file(const std::string &name) const { return (m_folder / name).string(); }

    void writeBusyPicture() const { WriteBytes(m_folder / "busy.bmp", testing::MakeBusyBmp()); }
};

struct Conversion {
    bool busy;
    bool decimal;
    bool invert;
};

class FrameBufferShowsThePreview : public MicroPythonTest,
                                   public ::testing::WithParamInterface<Conversion> {};

TEST_P(FrameBufferShowsThePreview, PixelForPixel) {
    const Conversion c = GetParam();
    const std::string picture = c.busy ? "busy.bmp" : "";
    if (c.busy)
        writeBusyPicture();
    std::vector<std::string> options;
    if (c.decimal)
        options.push_back("--decimal");
    if (c.invert)
        options.push_back("--invert");
    const std::string module = convertToModule(
        options, picture.empty() ? std::vector<std::string>{} : std::vector<std::string>{picture});
    const std::string expected = preview(picture, c.invert);
    ASSERT_EQ(expected.size(), 48u * 85u);

    const Outcome drawn = draw(module);
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, expected);
}

std::vector<Conversion> EveryConversion() {
    std::vector<Conversion> all;
    for (bool busy : {false, true})
        for (bool decimal : {false, true})
            for (bool invert : {false, true})
                all.push_back(Conversion{busy, decimal, invert});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Conversions, FrameBufferShowsThePreview,
                         ::testing::ValuesIn(EveryConversion()),
                         [](const ::testing::TestParamInfo<Conversion> &info) {
                             const Conversion &c = info.param;
                             return std::string(c.busy ? "Busy" : "StartUp") +
                                    (c.decimal ? "Decimal" : "Hex") + (c.invert ? "Inverted" : "");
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
        const Outcome drawn = draw(module, c.options);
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
    const fs::path faulty = m_folder / "run_framebuf.mjs";
    std::ofstream(faulty, std::ios::binary)
        << Replaced(ReadText(kScript), "FrameBuffer(valor, LARGURA, ALTURA, framebuf.MONO_VLSB)",
                    "FrameBuffer(valor, LARGURA, ALTURA, framebuf.MONO_HLSB)");
    const Outcome drawn = draw(module, {}, faulty);
    EXPECT_EQ(drawn.status, 1) << drawn.err;
    EXPECT_NE(drawn.out, preview("busy.bmp", false));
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

    const Outcome drawn = draw(swapped);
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
        const Outcome drawn = draw(c.fault(module), c.options);
        EXPECT_EQ(drawn.status, 1) << drawn.err;
        EXPECT_EQ(drawn.out, "");
    }
}

} // namespace
} // namespace velabrin
