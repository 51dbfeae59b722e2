// velabrin-convert for every display it knows and for displays given by their size, mounted
// turned and mirrored: the conversion in several forms, the preview against the picture drawn,
// raw bytes read back into a picture that converts to them again, the prepared picture's size,
// the options refused, and the turns and mirrors against ImageMagick's own.

#include "bmp_writer.h"
#include "convert_folder.h"
#include "display_catalog.h"
#include "display_description.h"
#include "display_mounting.h"
#include "display_picture.h"
#include "pixel_rows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::PixelRows;
using testing::ProcessOutcome;

const fs::path kData = VELABRIN_TEST_DATA_DIR;

// Stripes that run one way and a block in the top-left corner: no turn or mirror of it is the
// same picture, nor a picture shifted by a row or a column.
DisplayPixels Pattern(int width, int height) {
    DisplayPixels pixels(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setDark(x, y, (x + 2 * y) % 7 == 0 || (x < width / 4 && y < height / 3));
    return pixels;
}

std::string Negative(std::string rows) {
    for (char &c : rows)
        c = c == '#' ? '.' : c == '.' ? '#' : c;
    return rows;
}

// A 1-bit bitmap of the pixels, black on white. For the LCD's own conversion the picture is its
// 84 × 49 layout: display rows 8 to 47 one row lower, row 8 left white.
std::vector<std::uint8_t> PictureOf(const DisplayPixels &pixels, bool layout) {
    testing::BmpFixture fixture;
    fixture.width = pixels.width();
    fixture.height = -(pixels.height() + (layout ? 1 : 0));
    fixture.bitsPerPixel = 1;
    fixture.palette = {kWhite, kBlack};
    fixture.pixel = [&pixels, layout](int x, int y) -> std::uint32_t {
        if (layout && y == kSkippedRow)
            return 0;
        return pixels.dark(x, layout && y > kSkippedRow ? y - 1 : y) ? 1 : 0;
    };
    return testing::MakeBmp(fixture);
}

// A plain PBM (P1), '1' black, in the rows Rows draws; what is wrong with it in angle brackets.
std::string PlainPbmRows(const std::string &pbm) {
    std::size_t at = 0;
    const auto token = [&pbm, &at] {
        while (at < pbm.size() && std::isspace(static_cast<unsigned char>(pbm[at])))
            ++at;
        const std::size_t start = at;
        while (at < pbm.size() && !std::isspace(static_cast<unsigned char>(pbm[at])))
            ++at;
        return pbm.substr(start, at - start);
    };
    if (token() != "P1")
        return "<not a plain PBM: " + pbm.substr(0, 40) + ">";
    const int width = std::stoi("0" + token()), height = std::stoi("0" + token());
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            while (at < pbm.size() && std::isspace(static_cast<unsigned char>(pbm[at])))
                ++at;
            if (at == pbm.size() || (pbm[at] != '0' && pbm[at] != '1'))
                return "<the PBM breaks off at row " + std::to_string(y) + ">";
            rows += pbm[at++] == '1' ? '#' : '.';
        }
        rows += '\n';
    }
    return rows;
}

std::string PlainPbmOf(const DisplayPixels &pixels) {
    std::string text =
        "P1\n" + std::to_string(pixels.width()) + " " + std::to_string(pixels.height()) + "\n";
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            text += pixels.dark(x, y) ? "1 " : "0 ";
        text += '\n';
    }
    return text;
}

// A bitmap's sides, from its header; {0, 0} when it is none.
struct Sides {
    int width = 0;
    int height = 0;
};
Sides BitmapSides(const std::string &bmp) {
    if (bmp.size() < 26 || bmp.compare(0, 2, "BM") != 0)
        return {};
    const auto field = [&bmp](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bmp[at + static_cast<std::size_t>(i)]);
        return static_cast<std::int32_t>(value);
    };
    const std::int32_t height = field(22);
    return {field(18), height < 0 ? -height : height};
}

// The arguments `first`, then `more`.
std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string> &more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

bool operator==(const Sides &a, const Sides &b) {
    return a.width == b.width && a.height == b.height;
}
void PrintTo(const Sides &sides, std::ostream *out) {
    *out << sides.width << " x " << sides.height;
}

class DisplayCliTest : public testing::ConvertFolderTest {
protected:
    DisplayCliTest() : ConvertFolderTest("velabrin_display_cli", VELABRIN_CONVERT) {}

    void write(const std::string &name, const std::string &content) const {
        std::ofstream(m_folder / name, std::ios::binary) << content;
    }
    std::string read(const std::string &name) const { return testing::ReadText(m_folder / name); }
    void writePicture(const std::string &name, const DisplayPixels &pixels, bool layout) const {
        testing::WriteBytes(m_folder / name, PictureOf(pixels, layout));
    }

    // What velabrin-convert writes for `arguments`, which must succeed.
    std::string converted(const std::vector<std::string> &arguments) const {
        const ProcessOutcome outcome = convert(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        return outcome.out;
    }

    // Status 2, nothing written, and the rule broken in one line with the pointer to --help.
    void expectUsageError(const std::vector<std::string> &arguments,
                          const std::string &problem) const {
        const ProcessOutcome outcome = convert(arguments);
        std::string line;
        for (const std::string &argument : arguments)
            line += argument + " ";
        EXPECT_EQ(outcome.status, 2) << line;
        EXPECT_EQ(outcome.out, "") << line;
        EXPECT_EQ(outcome.err,
                  "velabrin-convert: " + problem +
                      "\nExperimente \"velabrin-convert --help\" para ver todas as opções.\n");
    }
};

// ---------------------------------------------------------------------------------------------

// One display as the command line picks it.
struct DisplayCase {
    std::string row;
    std::vector<std::string> options;
    DisplayDescription display;
};

void PrintTo(const DisplayCase &c, std::ostream *out) {
    *out << c.row;
}

std::vector<DisplayCase> EveryDisplay() {
    std::vector<DisplayCase> cases;
    for (const DisplayDescription &display : kDisplays) {
        std::string row = display.word;
        for (char &c : row)
            if (c == '-')
                c = '_';
        cases.push_back({row, {"--display", display.word}, display});
    }
    // Sides no multiple of 8, so that the last page and each row's last byte are partly past the
    // glass, in each byte order --size takes.
    const struct {
        const char *row;
        std::vector<std::string> options;
        ByteRun run;
    } sized[] = {
        {"size_pages_bit0", {"--size", "100x30"}, ByteRun::PageColumnsTopBit0},
        {"size_pages_bit7",
         {"--size", "100x30", "--bit-order", "msb"},
         ByteRun::PageColumnsTopBit7},
        {"size_rows_bit7",
         {"--size", "100x30", "--bytes", "horizontal"},
         ByteRun::RowsLeftmostBit7},
        {"size_rows_bit0",
         {"--size", "100x30", "--bytes", "horizontal", "--bit-order", "lsb"},
         ByteRun::RowsLeftmostBit0},
    };
    for (const auto &c : sized)
        cases.push_back({c.row, c.options, *DisplayOfSize(100, 30, c.run).display});
    return cases;
}

class EachDisplay : public DisplayCliTest, public ::testing::WithParamInterface<DisplayCase> {
protected:
    const DisplayDescription &display() const { return GetParam().display; }
    bool layout() const { return display().mapping == PictureMapping::SkippedRow; }

    // The options that pick the display, then `more`.
    std::vector<std::string> with(const std::vector<std::string> &more) const {
        return Then(GetParam().options, more);
    }
};

// The glass shows the picture pixel for pixel (the LCD's without its row 8), and its negative
// inverted; on e-paper too, where the bits that show it are the other way round.
TEST_P(EachDisplay, PreviewShowsThePicture) {
    const DisplayPixels pixels = Pattern(display().width, display().height);
    writePicture("picture.bmp", pixels, layout());
    EXPECT_EQ(converted(with({"--preview", "picture.bmp"})), PixelRows(pixels));
    EXPECT_EQ(converted(with({"--preview", "--invert", "picture.bmp"})),
              Negative(PixelRows(pixels)));
}

// Every form is written for the display: the C array and the raw bytes hold its count of bytes.
// Assembler tables longer than W can index are refused, not written.
TEST_P(EachDisplay, ConvertsInEveryForm) {
    writePicture("picture.bmp", Pattern(display().width, display().height), layout());
    // Its tables are eight rows of 50 bytes: 400 values.
    const bool tablesTooLong = std::string(display().word) == "epaper-400x300";
    const struct {
        const char *row;
        std::vector<std::string> options;
        bool tables;
    } forms[] = {
        {"c", {"--format", "c"}, false},
        {"asm", {"--asm"}, true},
        {"asm page-safe decimal", {"--asm", "--page-safe", "--decimal"}, true},
        {"stdint", {"--format", "stdint"}, false},
        {"arduino", {"--format", "arduino"}, false},
        {"gfx", {"--format", "gfx"}, false},
        {"xbm", {"--format", "xbm"}, false},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.row);
        std::vector<std::string> arguments = with(form.options);
        arguments.push_back("picture.bmp");
        const ProcessOutcome outcome = convert(arguments);
        if (form.tables && tablesTooLong) {
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.out, "");
            continue;
        }
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_NE(outcome.out, "");
    }
    const std::string bytes = std::to_string(DisplayByteCount(display()));
    const std::string stdint = converted(with({"--format", "stdint", "picture.bmp"}));
    EXPECT_NE(stdint.find("grafico[" + bytes + "] = {"), std::string::npos)
        << stdint.substr(0, 600);
    EXPECT_EQ(std::to_string(converted(with({"--format", "raw", "picture.bmp"})).size()), bytes);
}

// Raw bytes read back give the picture that converts to them again, the display mounted turned
// and mirrored, inverted or not; and the preview of what was read is the glass.
TEST_P(EachDisplay, RawBytesDecodeIntoThePictureThatGivesThemBack) {
    // The LCD's 85 × 49 drawing has no sideways form: it is only turned upside down.
    const std::vector<std::vector<std::string>> mountings = {
        {},
        layout() ? std::vector<std::string>{"--rotate", "180", "--flip", "horizontal", "--invert"}
                 : std::vector<std::string>{"--rotate", "90", "--flip", "horizontal", "--invert"},
    };
    for (const auto &mounting : mountings) {
        const std::string row = mounting.empty() ? "upright" : "turned and mirrored";
        Mounting turned;
        if (!mounting.empty())
            turned = {layout() ? 180 : 90, true, false};
        const PictureSize upright = UprightSize(display(), turned);
        writePicture("picture.bmp", Pattern(upright.width, upright.height), layout());
        const std::vector<std::string> options = with(mounting);

        converted(Then(options, {"--format", "raw", "picture.bmp", "-o", "bytes.bin"}));
        converted(Then(options, {"--decode", "--format", "raw", "bytes.bin", "-o", "read.bmp"}));
        const Sides expected{upright.width, upright.height + (layout() ? 1 : 0)};
        EXPECT_EQ(BitmapSides(read("read.bmp")), expected) << row;
        EXPECT_EQ(converted(Then(options, {"--format", "raw", "read.bmp"})), read("bytes.bin"))
            << row;
        EXPECT_EQ(
            converted(Then(options, {"--decode", "--format", "raw", "bytes.bin", "--preview"})),
            converted(Then(options, {"--preview", "picture.bmp"})))
            << row;
    }

    // Bytes of another size are no picture of this display: nothing is written.
    write("short.bin", std::string(DisplayByteCount(display()) - 1, '\0'));
    const ProcessOutcome refused =
        convert(with({"--decode", "--format", "raw", "short.bin", "-o", "short.bmp"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("velabrin-convert: short.bin: ", 0), 0u) << refused.err;
    EXPECT_FALSE(fs::exists(m_folder / "short.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Displays, EachDisplay, ::testing::ValuesIn(EveryDisplay()),
                         [](const auto &info) { return info.param.row; });

// ---------------------------------------------------------------------------------------------

TEST_F(DisplayCliTest, DisplayListStandsAlone) {
    const ProcessOutcome list = convert({"--display", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out, DisplayListText());
    EXPECT_EQ(convert({"--display=list"}).out, DisplayListText());
    // Help wins over it, as over everything.
    EXPECT_EQ(convert({"--display", "list", "--help"}).out, convert({"--help"}).out);
    const char *const alone =
        "--display list mostra os displays e não vai com outras opções nem arquivos";
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--display", "list", "logo.bmp"},
          {"--display", "list", "--preview"},
          {"--display=list", "-o", "lista.txt"},
          {"--rotate", "180", "--display", "list"}})
        expectUsageError(arguments, alone);
}

TEST_F(DisplayCliTest, UsageErrors) {
    const std::string code = (kData / "sample_c.txt").string();
    const std::string raw = (kData / "sample_raw.bin").string();
    const struct {
        const char *row;
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {"display missing", {"--display"}, "falta o display depois de --display"},
        {"unknown display",
         {"--display", "ssd1306"},
         "--display: \"ssd1306\" não é um display; use lph7xxx, pcd8544, ssd1306-128x64, "
         "ssd1306-128x32, ssd1306-72x40, ssd1306-64x48, sh1106-128x64, st7565-128x64, "
         "ks0108-128x64, st7920-128x64, epaper-200x200, epaper-122x250, epaper-128x296, "
         "epaper-152x296 ou epaper-400x300 (--display list descreve cada um)"},
        {"display twice",
         {"--display", "ssd1306-128x64", "--display", "ssd1306-128x32"},
         "--display só pode aparecer uma vez"},
        {"display and size",
         {"--display", "ssd1306-128x64", "--size", "128x64"},
         "--display e --size não vão juntos"},
        {"size missing", {"--size"}, "falta o tamanho depois de --size"},
        {"size without height",
         {"--size", "128"},
         "--size: \"128\" não é um tamanho; use LARGURAxALTURA em pixels, como 128x64"},
        {"size with a sign",
         {"--size", "128x+64"},
         "--size: \"128x+64\" não é um tamanho; use LARGURAxALTURA em pixels, como 128x64"},
        {"zero side", {"--size", "0x16"}, "--size 0x16: cada lado vai de 1 a 800 pixels"},
        {"side too long", {"--size", "801x16"}, "--size 801x16: cada lado vai de 1 a 800 pixels"},
        {"side past any number",
         {"--size", "16x99999999999999999999"},
         "--size 16x99999999999999999999: cada lado vai de 1 a 800 pixels"},
        {"area too large",
         {"--size", "800x481"},
         "--size 800x481: 800 × 481 passa de 384000 pixels, o maior display que o Velabrin "
         "escreve"},
        {"size twice", {"--size", "8x8", "--size", "16x16"}, "--size só pode aparecer uma vez"},
        {"bytes without size", {"--bytes", "horizontal"}, "--bytes só vale com --size"},
        {"bit order with a named display",
         {"--display", "st7920-128x64", "--bit-order", "lsb"},
         "--bit-order só vale com --size"},
        {"unknown byte order",
         {"--size", "64x32", "--bytes", "diagonal"},
         "--bytes: \"diagonal\" não é uma ordem de bytes; use vertical ou horizontal"},
        {"unknown bit order",
         {"--size", "64x32", "--bit-order", "big"},
         "--bit-order: \"big\" não é uma ordem de bits; use lsb (bit 0 primeiro) ou msb (bit 7 "
         "primeiro)"},
        {"bit order missing",
         {"--size", "64x32", "--bit-order"},
         "falta lsb ou msb depois de --bit-order"},
        {"rotation by another angle",
         {"--display", "ssd1306-128x64", "--rotate", "45"},
         "--rotate: \"45\" não é um giro; use 0, 90, 180 ou 270 (graus no sentido horário)"},
        {"rotation missing", {"--rotate"}, "falta o giro depois de --rotate"},
        {"rotation twice",
         {"--display", "ssd1306-128x64", "--rotate", "90", "--rotate", "90"},
         "--rotate só pode aparecer uma vez"},
        {"lcd turned sideways",
         {"--rotate", "90"},
         "--rotate 90 não vale com a imagem de 85 × 49 do LCD; use --display pcd8544, que lê a "
         "imagem pixel a pixel"},
        {"lcd prepared sideways",
         {"--prepare", "foto.jpg", "-o", "x.bmp", "--rotate", "270"},
         "--rotate 270 não vale com a imagem de 85 × 49 do LCD; use --display pcd8544, que lê a "
         "imagem pixel a pixel"},
        {"lcd code decoded sideways",
         {"--decode", code, "-o", "x.bmp", "--rotate", "90"},
         "--rotate 90 não vale com a imagem de 85 × 49 do LCD; use --display pcd8544, que lê a "
         "imagem pixel a pixel"},
        {"lcd bytes decoded sideways",
         {"--decode", "--format", "raw", raw, "--preview", "--rotate", "270"},
         "--rotate 270 não vale com a imagem de 85 × 49 do LCD; use --display pcd8544, que lê a "
         "imagem pixel a pixel"},
        {"unknown flip",
         {"--flip", "diagonal"},
         "--flip: \"diagonal\" não é um espelhamento; use horizontal ou vertical"},
        {"flip missing", {"--flip"}, "falta horizontal ou vertical depois de --flip"},
        {"same flip twice",
         {"--flip", "vertical", "--flip", "horizontal", "--flip", "vertical"},
         "--flip vertical só pode aparecer uma vez"},
        {"dither without prepare",
         {"--dither", "bayer", "logo.bmp"},
         "--dither só vale com --prepare"},
        {"dither with threshold",
         {"--prepare", "foto.jpg", "-o", "x.bmp", "--dither", "bayer", "--threshold", "100"},
         "--dither e --threshold não vão juntos"},
        {"unknown dither",
         {"--prepare", "foto.jpg", "-o", "x.bmp", "--dither", "sierra"},
         "--dither: \"sierra\" não é uma forma de pontilhar; use floyd, bayer ou atkinson"},
        {"dither missing",
         {"--prepare", "foto.jpg", "-o", "x.bmp", "--dither"},
         "falta floyd, bayer ou atkinson depois de --dither"},
        {"dither twice",
         {"--prepare", "foto.jpg", "-o", "x.bmp", "--dither", "bayer", "--dither", "atkinson"},
         "--dither só pode aparecer uma vez"},
        {"assembler tables too long",
         {"--display", "epaper-400x300", "--asm"},
         "--asm: as tabelas deste display passam de 256 valores, e o W só alcança esses; use "
         "--image-only ou outro --format"},
        {"framebuf without the byte order",
         {"--size", "64x32", "--bit-order", "msb", "--format", "micropython"},
         "--format micropython: o framebuf não tem o formato deste display (bit 7 em cima); use "
         "outro --format"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        expectUsageError(c.arguments, c.problem);
    }
    EXPECT_FALSE(fs::exists(m_folder / "x.bmp"));
    // The tables of the widest e-paper are fine as values alone, and so is framebuf's MONO_HMSB.
    EXPECT_EQ(convert({"--display", "epaper-400x300", "--asm", "--image-only"}).status, 0);
    EXPECT_EQ(convert({"--size", "64x32", "--bytes", "horizontal", "--bit-order", "lsb", "--format",
                       "micropython"})
                  .status,
              0);
}

// Several pictures for one display: each one's array under its file's name and the table of them
// all; raw bytes one picture's after the other's.
TEST_F(DisplayCliTest, SeveralPicturesForADisplay) {
    const std::vector<std::string> display = {"--display", "ssd1306-128x32"};
    writePicture("um.bmp", Pattern(128, 32), false);
    DisplayPixels blank(128, 32);
    writePicture("dois.bmp", blank, false);
    const std::string text = converted(Then(display, {"--format", "stdint", "um.bmp", "dois.bmp"}));
    for (const char *part :
         {"const uint8_t um[512] = {", "const uint8_t dois[512] = {", "imagens[2] = {um, dois};"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    const std::string one = converted(Then(display, {"--format", "raw", "um.bmp"}));
    EXPECT_EQ(converted(Then(display, {"--format", "raw", "um.bmp", "dois.bmp"})),
              one + std::string(512, '\0'));
}

// A picture prepared for a display is the display's size, its sides swapped when it is mounted
// sideways, and converting it fills the glass: its preview is a line of 128 a row, 64 rows.
TEST_F(DisplayCliTest, PreparedPictureIsTheDisplaysSize) {
    const std::string photo = (kData / "prepare_photo.jpg").string();
    const struct {
        const char *row;
        std::vector<std::string> options;
        Sides sides;
    } cases[] = {
        {"upright", {}, {128, 64}},
        {"sideways", {"--rotate", "90"}, {64, 128}},
        {"ordered dithering", {"--dither", "bayer"}, {128, 64}},
        {"atkinson", {"--dither", "atkinson", "--fill"}, {128, 64}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const std::vector<std::string> arguments =
            Then({"--display", "ssd1306-128x64", "--prepare", photo}, c.options);
        converted(Then(arguments, {"-o", "prepared.bmp"}));
        EXPECT_EQ(BitmapSides(read("prepared.bmp")), c.sides);
        const std::string preview = converted(Then(arguments, {"--preview"}));
        EXPECT_EQ(preview.size(), 129u * 64u);
        // The photo is dark and light: the glass shows some of each.
        EXPECT_NE(preview.find('#'), std::string::npos);
        EXPECT_NE(preview.find('.'), std::string::npos);
    }
}

// ---------------------------------------------------------------------------------------------

// The display mounted turned, then mirrored, shows on its glass what ImageMagick makes of the
// picture with -rotate, then -flop (left and right) and -flip (top and bottom), in that order.
TEST_F(DisplayCliTest, MountedGlassIsImageMagicksTurnAndMirror) {
    if (*VELABRIN_IMAGEMAGICK == '\0')
        GTEST_SKIP() << "convert (ImageMagick) not found (Debian package imagemagick)";
    const struct {
        const char *row;
        const char *display;
        int rotation;
        bool flipHorizontal;
        bool flipVertical;
    } cases[] = {
        {"upright", "ssd1306-128x64", 0, false, false},
        {"90", "ssd1306-128x64", 90, false, false},
        {"180", "ssd1306-128x64", 180, false, false},
        {"270", "ssd1306-128x64", 270, false, false},
        {"mirrored left to right", "ssd1306-128x64", 0, true, false},
        {"mirrored top to bottom", "ssd1306-128x64", 0, false, true},
        {"mirrored both ways", "ssd1306-128x64", 0, true, true},
        {"90 then mirrored left to right", "ssd1306-128x64", 90, true, false},
        {"270 then mirrored top to bottom", "ssd1306-128x64", 270, false, true},
        {"lcd upside down", "lph7xxx", 180, false, false},
        {"lcd upside down and mirrored", "lph7xxx", 180, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const DisplayDescription display = *DisplayNamed(c.display);
        const PictureSize upright = UprightSize(display, {c.rotation, false, false});
        const DisplayPixels pixels = Pattern(upright.width, upright.height);
        writePicture("picture.bmp", pixels, display.mapping == PictureMapping::SkippedRow);
        write("picture.pbm", PlainPbmOf(pixels));

        std::vector<std::string> ours = {"--display", c.display, "--preview", "picture.bmp"};
        std::vector<std::string> theirs = {VELABRIN_IMAGEMAGICK, "picture.pbm"};
        if (c.rotation != 0) {
            ours.insert(ours.end(), {"--rotate", std::to_string(c.rotation)});
            theirs.insert(theirs.end(), {"-rotate", std::to_string(c.rotation)});
        }
        if (c.flipHorizontal) {
            ours.insert(ours.end(), {"--flip", "horizontal"});
            theirs.push_back("-flop");
        }
        if (c.flipVertical) {
            ours.insert(ours.end(), {"--flip", "vertical"});
            theirs.push_back("-flip");
        }
        theirs.insert(theirs.end(), {"-compress", "none", "pbm:-"});
        const ProcessOutcome magick = run(theirs);
        ASSERT_EQ(magick.status, 0) << magick.err;
        const std::string glass = PlainPbmRows(magick.out);
        EXPECT_EQ(converted(ours), glass);
        if (c.rotation != 0 || c.flipHorizontal || c.flipVertical) {
            EXPECT_NE(glass, PixelRows(pixels)) << "the picture does not show the mounting";
        }
    }
}

} // namespace
} // namespace velabrin
