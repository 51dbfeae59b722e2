// What velabrin-convert --format micropython writes, run in MicroPython itself (its WebAssembly
// port on Node.js): the module is executed, its bytearray handed to MicroPython's own framebuf as
// framebuf.MONO_VLSB, and what fb.pixel(x, y) reads must be what velabrin-convert --preview
// shows, pixel for pixel; other displays' modules likewise in their own framebuf format. A font's
// module, imported, must write text as velabrin-convert --text draws it. Faults planted in the
// layout must make that fail.

#include "animation_text.h"
#include "bmp_writer.h"
#include "convert_folder.h"
#include "display_catalog.h"
#include "display_picture.h"
#include "font_fixtures.h"
#include "font_tables.h"
#include "pixel_rows.h"
#include "text_drawing.h"
#include "text_edits.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::PictureConversion;
using testing::ProcessOutcome;
using testing::ReadText;
using testing::ReplaceAll;
using testing::Replaced;
using testing::WriteBytes;

const fs::path kScript = VELABRIN_MICROPYTHON_SCRIPT;
const fs::path kFontScript = VELABRIN_MICROPYTHON_FONT_SCRIPT;
const fs::path kAnimationScript = VELABRIN_MICROPYTHON_ANIMATION_SCRIPT;
// Where make micropython-deps ran npm ci, or wrote why it could not.
const fs::path kModules = VELABRIN_MICROPYTHON_MODULES;

// Line breaks as a shell passes "\n" to --text.
std::string CommandLineText(const std::string &text) {
    return ReplaceAll(text, "\n", "\\n");
}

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

    // The font's module as --font FONTE writes it, its text for a test to plant faults in.
    std::string convertToFontModule(const std::vector<std::string> &options) const {
        std::vector<std::string> arguments{"--format", "micropython", "-o", "fonte.py"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProcessOutcome converted = convert(arguments);
        EXPECT_EQ(converted.status, 0) << converted.err;
        return ReadText(m_folder / "fonte.py");
    }

    // The text written on a display's framebuf in MicroPython with the module imported as fonte,
    // drawn as --preview draws.
    ProcessOutcome writeText(const std::string &module, const std::string &text,
                             const std::vector<std::string> &options = {}) const {
        std::ofstream(m_folder / "fonte.py", std::ios::binary) << module;
        std::vector<std::string> command{VELABRIN_NODE, kFontScript.string(), "--modules",
                                         kModules.string()};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {"fonte.py", text});
        return run(command);
    }

    // What --text shows of `text` (line breaks as LF) in the font and on the display `options`
    // name.
    std::string textPreview(std::vector<std::string> options, const std::string &text) const {
        options.insert(options.end(), {"--text", CommandLineText(text), "--preview"});
        const ProcessOutcome previewed = convert(options);
        EXPECT_EQ(previewed.status, 0) << previewed.err;
        return previewed.out;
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

// An animation's module played in MicroPython as a firmware plays it, each frame in its own
// bytearray or the stream of changes applied step by step onto one: every frame framebuf shows
// must be the preview of the bytes given, and the stream's last step must bring the first back.
struct AnimationCase {
    const char *name;
    const char *display;
    const char *layout;
    bool delta;
};

// The bytes of a frame of `display`, random; then frames each with a few bytes changed, one equal
// to the one before.
std::vector<std::vector<std::uint8_t>> AnimationFrames(const DisplayDescription &display) {
    std::mt19937 random(5);
    const std::size_t size = DisplayByteCount(display);
    std::vector<std::vector<std::uint8_t>> frames{std::vector<std::uint8_t>(size)};
    for (auto &byte : frames[0])
        byte = static_cast<std::uint8_t>(random());
    while (frames.size() < 4) {
        std::vector<std::uint8_t> next = frames.back();
        if (frames.size() != 2)
            for (int change = 0; change < 30; ++change)
                next[random() % size] = static_cast<std::uint8_t>(random());
        frames.push_back(next);
    }
    return frames;
}

class AnimationPlaysInMicroPython : public MicroPythonTest,
                                    public ::testing::WithParamInterface<AnimationCase> {
protected:
    // The module, LF ended for the faults planted in it, and what the frames must show.
    std::string module(const AnimationCase &c, std::string &expected) const {
        const DisplayDescription display = *DisplayNamed(c.display);
        ConversionRequest request;
        request.form = CodeForm::MicroPython;
        request.display = display;
        request.lfLineEnds = true;
        const auto frames = AnimationFrames(display);
        const std::vector<int> delays{100, 0, 70000, 40};
        AnimationText text(request, c.delta);
        expected.clear();
        for (std::size_t k = 0; k < frames.size(); ++k) {
            text.add(frames[k], delays[k]);
            expected += FramePreviewHeading(k + 1, frames.size(), delays[k]) +
                        PreviewText(display, frames[k]);
        }
        if (c.delta)
            expected +=
                FramePreviewHeading(1, frames.size(), delays[0]) + PreviewText(display, frames[0]);
        return text.text();
    }

    ProcessOutcome play(const AnimationCase &c, const std::string &text) const {
        const DisplayDescription display = *DisplayNamed(c.display);
        std::vector<std::string> options{
            "--size", std::to_string(display.width) + "x" + std::to_string(display.height),
            "--layout", c.layout};
        if (c.delta)
            options.push_back("--delta");
        return draw(text, options, kAnimationScript);
    }
};

TEST_P(AnimationPlaysInMicroPython, EveryFrameShowsItsBytes) {
    const AnimationCase c = GetParam();
    std::string expected;
    const std::string text = module(c, expected);
    const ProcessOutcome played = play(c, text);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, expected);

    // A frame skipped: the second frame's values, or its step, taken out.
    const std::string second = c.delta ? "    # do quadro 1 ao quadro 2\n" : "    # quadro 2\n";
    const std::string third = c.delta ? "    # do quadro 2 ao quadro 3\n" : "    # quadro 3\n";
    const std::size_t from = text.find(second), to = text.find(third);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::string skipped = text;
    skipped.erase(from, to - from);
    EXPECT_NE(play(c, skipped).out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Animations, AnimationPlaysInMicroPython,
    ::testing::Values(AnimationCase{"lcdFrames", "lph7xxx", "MONO_VLSB", false},
                      AnimationCase{"lcdChanges", "lph7xxx", "MONO_VLSB", true},
                      AnimationCase{"oledChanges", "ssd1306-128x64", "MONO_VLSB", true},
                      AnimationCase{"rowsFrames", "st7920-128x64", "MONO_HLSB", false},
                      AnimationCase{"rowsChanges", "st7920-128x64", "MONO_HLSB", true}),
    [](const ::testing::TestParamInfo<AnimationCase> &info) { return info.param.name; });

const char *const kAccented = "Olá, ação!\nº ª ° ÇÃÉ";
// 14 large glyphs are 98 columns and 4 lines 56 rows: past the LCD's right and bottom edges.
const char *const kPastTheLcdEdges = "Olá, ação! Põe\nº ª ° ÇÃÉ\nÉ à ü õ\nÚltima";

struct FontText {
    const char *name;
    // --font's word and the display, for the module and --text alike.
    std::vector<std::string> font;
    // --at, for --text and the script alike.
    std::vector<std::string> placement;
    const char *text;
    // The display's framebuf for the script: its size and format.
    std::vector<std::string> framebuf;
};

// A failure names the row, not the bytes of the case.
void PrintTo(const FontText &c, std::ostream *out) {
    *out << c.name;
}

const std::vector<std::string> kRowFramebuf{"--size", "128x64", "--layout", "MONO_HLSB"};

class FontWritesTheTextPreview : public MicroPythonTest,
                                 public ::testing::WithParamInterface<FontText> {};

TEST_P(FontWritesTheTextPreview, PixelForPixel) {
    const FontText c = GetParam();
    const std::string module = convertToFontModule(c.font);
    std::vector<std::string> scriptOptions = c.placement;
    scriptOptions.insert(scriptOptions.end(), c.framebuf.begin(), c.framebuf.end());
    const ProcessOutcome written = writeText(module, c.text, scriptOptions);
    EXPECT_EQ(written.status, 0) << written.err;
    std::vector<std::string> textOptions = c.font;
    textOptions.insert(textOptions.end(), c.placement.begin(), c.placement.end());
    EXPECT_EQ(written.out, textPreview(textOptions, c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontWritesTheTextPreview,
    ::testing::Values(
        FontText{"smallFontOnTheLcd", {"--font", "pequena"}, {}, kAccented, {}},
        // The LCD's text is made for the glass: the controller's name gives the same picture.
        FontText{"smallFontOnThePcd8544",
                 {"--font", "pequena", "--display", "pcd8544"},
                 {},
                 kAccented,
                 {}},
        FontText{"largeFontCutAtTheLcdEdges", {"--font", "grande"}, {}, kPastTheLcdEdges, {}},
        // Lines that start inside a bank, each glyph's two banks over three of the display's.
        FontText{"largeFontOnAnOledAwayFromTheBanks",
                 {"--font", "grande", "--display", "ssd1306-128x64"},
                 {"--at", "3,5"},
                 kAccented,
                 {"--size", "128x64"}},
        FontText{"smallFontOnARowDisplay",
                 {"--font", "pequena", "--display", "st7920-128x64"},
                 {},
                 kAccented,
                 kRowFramebuf},
        // Glyphs that start inside a byte of the display's rows.
        FontText{"largeFontOnARowDisplayAwayFromTheBytes",
                 {"--font", "grande", "--display", "st7920-128x64"},
                 {"--at", "3,5"},
                 kPastTheLcdEdges,
                 kRowFramebuf},
        // A proportional TrueType font (fonts-dejavu-core): each glyph's own width and start.
        FontText{"proportionalTrueTypeOnTheLcd",
                 {"--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "--size", "10"},
                 {"--at", "1,2"},
                 kAccented,
                 {}}),
    [](const ::testing::TestParamInfo<FontText> &info) { return info.param.name; });

// Faults a firmware could have, planted in the module: the text must come out otherwise. The script
// blits by the call in the module's comment, so a wrong format there is a wrong format in every
// blit.
TEST_F(MicroPythonTest, FontFaultsAreCaught) {
    const struct {
        const char *name;
        std::vector<std::string> font;
        std::vector<std::string> framebuf;
        const char *from;
        const char *to;
    } cases[] = {
        {"glyph number one too high",
         {"--font", "pequena"},
         {},
         "            return meio\n",
         "            return meio + 1\n"},
        {"page glyphs blitted as rows",
         {"--font", "pequena"},
         {},
         "framebuf.MONO_VLSB)",
         "framebuf.MONO_HLSB)"},
        {"two-bank glyphs blitted as rows",
         {"--font", "grande"},
         {},
         "framebuf.MONO_VLSB)",
         "framebuf.MONO_HLSB)"},
        {"row glyphs read leftmost in bit 0",
         {"--font", "grande", "--display", "st7920-128x64"},
         kRowFramebuf,
         "framebuf.MONO_HLSB)",
         "framebuf.MONO_HMSB)"},
        {"row glyphs blitted as pages",
         {"--font", "pequena", "--display", "st7920-128x64"},
         kRowFramebuf,
         "framebuf.MONO_HLSB)",
         "framebuf.MONO_VLSB)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.font;
        options.push_back("--lf");
        const std::string module = Replaced(convertToFontModule(options), c.from, c.to);
        EXPECT_NE(writeText(module, kAccented, c.framebuf).out, textPreview(c.font, kAccented));
    }
}

// A font whose glyphs differ in width, from the tables' own writer and the text drawing --text
// uses, while the command line reads no font file: each glyph is cut from the bytes at its start
// and moves the pen by its own width.
TEST_F(MicroPythonTest, ProportionalGlyphsAdvanceByTheirWidths) {
    const GlyphFont font = testing::ProportionalFixture();
    ConversionRequest request;
    request.form = CodeForm::MicroPython;
    request.lfLineEnds = true;
    const std::string module = FontTablesText(request, font);
    const std::string text = "Aiá\náiAi";
    DisplayPixels glass;
    DrawText(glass, font, DecodeUtf8(text).value(), TextPlacement{});
    const std::string expected = testing::PixelRows(glass);

    const ProcessOutcome written = writeText(module, text);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, expected);

    const struct {
        const char *name;
        const char *from;
        const char *to;
    } faults[] = {
        // The widths 5, 2 and 5, the starts 0, 5 and 7.
        {"every glyph as wide as the widest", "0x05, 0x02, 0x05", "0x05, 0x05, 0x05"},
        {"a start one byte late", "0x0000, 0x0005, 0x0007", "0x0000, 0x0006, 0x0007"},
        {"glyphs cut in a fixed cell", "fonte_larguras[i], 8,", "5, 8,"},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.name);
        EXPECT_NE(writeText(Replaced(module, fault.from, fault.to), text).out, expected);
    }
}

} // namespace
} // namespace velabrin
