// The forms velabrin-convert writes for firmware and for picture tools, read by those tools
// themselves. Every C form is compiled, warnings as errors, as C and C++ for the PC, for the
// ATmega328P and, with sdcc, for the 8051 and the STM8; on the PC the program runs and the bytes
// it reads out of the arrays must be the raw form's, or, packed in rows, show what --preview
// shows. avr-size shows where each form puts the picture on an AVR. ImageMagick and netpbm read
// the X bitmaps and the GFX rows back to --preview, pixel for pixel.

#include "bmp_writer.h"
#include "convert_folder.h"
#include "pbm_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ArrayBytes;
using testing::ProcessOutcome;

const fs::path kData = VELABRIN_TEST_DATA_DIR;

constexpr int kWidth = 84, kHeight = 48;
constexpr std::size_t kDisplayBytes = 504, kRowBytes = 11 * kHeight;

// A program CMake looked for: its path, or empty when it is not installed.
struct Tool {
    const char *path;
    const char *name;
    const char *package; // Debian's, which make test installs
};

const Tool kGcc{VELABRIN_GCC, "gcc", "gcc"};
const Tool kGxx{VELABRIN_GXX, "g++", "g++"};
const Tool kClang{VELABRIN_CLANG, "clang", "clang"};
const Tool kClangxx{VELABRIN_CLANGXX, "clang++", "clang"};
const Tool kAvrGcc{VELABRIN_AVR_GCC, "avr-gcc", "gcc-avr"};
const Tool kAvrGxx{VELABRIN_AVR_GXX, "avr-g++", "gcc-avr"};
const Tool kAvrLibc{VELABRIN_AVR_LIBC, "avr/pgmspace.h", "avr-libc"};
const Tool kAvrSize{VELABRIN_AVR_SIZE, "avr-size", "binutils-avr"};
const Tool kSdcc{VELABRIN_SDCC, "sdcc", "sdcc"};
const Tool kImageMagick{VELABRIN_IMAGEMAGICK, "convert (ImageMagick)", "imagemagick"};
const Tool kXbmToPbm{VELABRIN_XBMTOPBM, "xbmtopbm", "netpbm"};
const Tool kPnmToPlainPnm{VELABRIN_PNMTOPLAINPNM, "pnmtoplainpnm", "netpbm"};

// Why a test cannot run without `tools`; empty when every one is installed.
std::string Missing(const std::vector<const Tool *> &tools) {
    std::string missing;
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (*tools[i]->path == '\0' &&
            std::find(tools.begin(), tools.begin() + i, tools[i]) == tools.begin() + i)
            missing += std::string(missing.empty() ? "" : "; ") + tools[i]->name +
                       " not found (Debian package " + tools[i]->package + ")";
    return missing;
}

// A plain PBM (P1) of 84 × 48, as --preview draws the display.
std::string PlainPbmAsPreview(const std::string &pbm) {
    return testing::PlainPbmRows(pbm, kWidth, kHeight);
}

// How a row's byte holds its 8 pixels.
enum class RowOrder {
    LeftmostInBit0, // an X bitmap's
    LeftmostInBit7, // a PBM's, which is Adafruit GFX's too
};

// 84 × 48 pixels in rows of 11 bytes as an X bitmap's text, a row a line.
std::string XbmOf(const std::string &rows) {
    std::string text = "#define rows_width 84\n#define rows_height 48\n"
                       "static unsigned char rows_bits[] = {\n";
    char number[8];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned char>(rows[i]));
        text += number;
        text += i + 1 == rows.size() ? "\n" : i % 11 == 10 ? ",\n" : ", ";
    }
    return text + "};\n";
}

// What a form is, for the program that reads it.
bool InFlash(const std::string &form) {
    return form == "arduino" || form == "gfx";
}
bool InRows(const std::string &form) {
    return form == "xbm" || form == "gfx";
}

// One converted file for the compilers: which form, how many pictures, which numbers.
struct FormCase {
    const char *form;
    bool several;
    bool decimal;
};

// For failure messages.
void PrintTo(const FormCase &c, std::ostream *out) {
    *out << c.form << (c.several ? ", several pictures" : ", one picture")
         << (c.decimal ? ", decimal" : ", hexadecimal");
}

// The pictures a case converts and the names their arrays get: the start-up picture alone, or
// two files, the busy one first, so that the table of pointers must keep their order.
std::vector<std::string> PictureFiles(bool several) {
    return several ? std::vector<std::string>{"busy.bmp", "startup.bmp"}
                   : std::vector<std::string>{""};
}
std::vector<std::string> ArrayNames(bool several) {
    return several ? std::vector<std::string>{"busy", "startup"}
                   : std::vector<std::string>{"grafico"};
}

// The program a firmware would be: it includes the form as form.h and reads every byte of every
// picture as the form's comment says, through the table of pointers when there are several.
// Built with SHOW_BYTES, it writes them to standard output; otherwise into a volatile byte, so
// that no compiler may leave a read out.
std::string Program(const FormCase &c) {
    const std::string form = c.form;
    const std::vector<std::string> names = ArrayNames(c.several);
    const bool xbm = form == "xbm";
    const std::string array = names.front() + (xbm ? "_bits" : "");
    const std::string pointer = xbm ? "const unsigned char *" : "const uint8_t *";
    std::string text = "#include \"form.h\"\n"
                       "#ifdef SHOW_BYTES\n"
                       "#include <stdio.h>\n"
                       "#define SHOW(byte) putchar(byte)\n"
                       "#else\n"
                       "volatile unsigned char shown;\n"
                       "#define SHOW(byte) (shown = (byte))\n"
                       "#endif\n";
    if (xbm)
        for (const std::string &name : names)
            text += "#if " + name + "_width != 84 || " + name + "_height != 48\n#error \"" + name +
                    " is not 84 x 48\"\n#endif\n";
    text += "\nint main(void) {\n"
            "    unsigned int n, i;\n";
    if (c.several)
        text += "    for (n = 0; n < sizeof imagens / sizeof imagens[0]; ++n) {\n"
                "        " +
                pointer + "picture = " +
                (InFlash(form) ? "(" + pointer + ")pgm_read_ptr(&imagens[n])" : "imagens[n]") +
                ";\n";
    else
        text += "    for (n = 0; n < 1; ++n) {\n"
                "        " +
                pointer + "picture = " + array + ";\n";
    text += "        for (i = 0; i < sizeof " + array + "; ++i)\n" + "            SHOW(" +
            (InFlash(form) ? "pgm_read_byte(&picture[i])" : "picture[i]") +
            ");\n"
            "    }\n"
            "    return 0;\n"
            "}\n";
    return text;
}

class OutputFormsTest : public testing::ConvertFolderTest {
protected:
    OutputFormsTest() : ConvertFolderTest("velabrin_forms", VELABRIN_CONVERT) {}

    void SetUp() override {
        ConvertFolderTest::SetUp();
        writeBusyPicture();
        // The start-up picture as a file, for several pictures in one call.
        fs::copy_file(kData / "sample_picture.bmp", m_folder / "startup.bmp");
    }

    // What velabrin-convert writes for `arguments` (and the pictures, "" being the start-up one).
    std::string written(std::vector<std::string> arguments,
                        const std::vector<std::string> &pictures = {""}) const {
        for (const std::string &picture : pictures)
            if (!picture.empty())
                arguments.push_back(picture);
        const ProcessOutcome outcome = convert(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.out;
    }

    void write(const std::string &name, const std::string &content) const {
        std::ofstream(m_folder / name, std::ios::binary) << content;
    }

    // What netpbm shows of one picture's 11-byte rows, read in `order`.
    std::string netpbmShows(const std::string &rows, RowOrder order) const {
        ProcessOutcome read;
        if (order == RowOrder::LeftmostInBit0) {
            write("rows.xbm", XbmOf(rows));
            read = run({kXbmToPbm.path, "-plain", "rows.xbm"});
        } else {
            write("rows.pbm", "P4 84 48\n" + rows);
            read = run({kPnmToPlainPnm.path, "rows.pbm"});
        }
        EXPECT_EQ(read.status, 0) << read.err;
        return PlainPbmAsPreview(read.out);
    }
};

enum class Toolchain { Gcc, Clang, Avr, Sdcc };

// One build of the program: a compiler in one dialect, for one machine.
struct Compilation {
    std::string row;
    const Tool *tool;
    std::vector<std::string> flags;
    const char *source; // program.c or program.cpp: the compiler takes the language from it
};

// The dialects a firmware or a PC program is written in with the toolchain, warnings as errors.
std::vector<Compilation> Compilations(Toolchain toolchain) {
    const auto strict = [](std::vector<std::string> flags) {
        for (const char *flag : {"-Wall", "-Wextra", "-pedantic", "-Werror"})
            flags.push_back(flag);
        return flags;
    };
    const auto host = [&](const char *c, const char *cxx) {
        std::vector<Compilation> compilations;
        const Tool *cTool = c[0] == 'g' ? &kGcc : &kClang;
        const Tool *cxxTool = c[0] == 'g' ? &kGxx : &kClangxx;
        for (const char *standard : {"c99", "c11"})
            compilations.push_back({std::string(c) + " -std=" + standard, cTool,
                                    strict({std::string("-std=") + standard}), "program.c"});
        for (const char *standard : {"c++11", "c++14", "c++17", "c++20"})
            compilations.push_back({std::string(cxx) + " -std=" + standard, cxxTool,
                                    strict({std::string("-std=") + standard}), "program.cpp"});
        return compilations;
    };
    switch (toolchain) {
    case Toolchain::Gcc:
        return host("gcc", "g++");
    case Toolchain::Clang:
        return host("clang", "clang++");
    case Toolchain::Avr:
        return {
            {"avr-gcc -std=c99", &kAvrGcc, strict({"-mmcu=atmega328p", "-Os", "-std=c99"}),
             "program.c"},
            {"avr-g++ -std=c++11", &kAvrGxx, strict({"-mmcu=atmega328p", "-Os", "-std=c++11"}),
             "program.cpp"},
            {"avr-g++ -std=c++17", &kAvrGxx, strict({"-mmcu=atmega328p", "-Os", "-std=c++17"}),
             "program.cpp"},
        };
    case Toolchain::Sdcc:
        // sdcc warns of all it can unless told --less-pedantic; --std-cNN is ISO C without
        // sdcc's own extensions. An X bitmap's array is not const by its format, and the 8051's
        // internal RAM holds 256 bytes: its 528 go to the large model's external RAM, as any
        // array of that size in RAM must.
        return {
            {"sdcc -mmcs51 --std-c99",
             &kSdcc,
             {"-mmcs51", "--model-large", "--std-c99", "--Werror"},
             "program.c"},
            {"sdcc -mmcs51 --std-c11",
             &kSdcc,
             {"-mmcs51", "--model-large", "--std-c11", "--Werror"},
             "program.c"},
            {"sdcc -mstm8 --std-c99", &kSdcc, {"-mstm8", "--std-c99", "--Werror"}, "program.c"},
            {"sdcc -mstm8 --std-c11", &kSdcc, {"-mstm8", "--std-c11", "--Werror"}, "program.c"},
        };
    }
    return {};
}

void PrintTo(Toolchain toolchain, std::ostream *out) {
    const char *const names[] = {"gcc", "clang", "avr-gcc", "sdcc"};
    *out << names[static_cast<int>(toolchain)];
}

bool RunsHere(Toolchain toolchain) {
    return toolchain == Toolchain::Gcc || toolchain == Toolchain::Clang;
}

class FormCompiles : public OutputFormsTest,
                     public ::testing::WithParamInterface<std::tuple<Toolchain, FormCase>> {};

TEST_P(FormCompiles, AndHoldsTheDisplaysBytes) {
    const auto [toolchain, c] = GetParam();
    const std::vector<Compilation> compilations = Compilations(toolchain);
    std::vector<const Tool *> needed;
    for (const Compilation &compilation : compilations)
        needed.push_back(compilation.tool);
    if (toolchain == Toolchain::Avr)
        needed.push_back(&kAvrLibc);
    if (RunsHere(toolchain) && InRows(c.form))
        needed.insert(needed.end(), {&kXbmToPbm, &kPnmToPlainPnm});
    if (const std::string missing = Missing(needed); !missing.empty())
        GTEST_SKIP() << missing;

    const std::vector<std::string> pictures = PictureFiles(c.several);
    std::vector<std::string> options{"--format", c.form};
    if (c.decimal)
        options.push_back("--decimal");
    write("form.h", written(options, pictures));
    const std::string program = Program(c);
    write("program.c", program);
    write("program.cpp", program);

    std::string expected;
    std::vector<std::string> previews;
    if (RunsHere(toolchain)) {
        if (InRows(c.form))
            for (const std::string &picture : pictures)
                previews.push_back(preview(picture, false));
        else
            expected = written({"--format", "raw"}, pictures);
    }

    for (const Compilation &compilation : compilations) {
        SCOPED_TRACE(compilation.row);
        std::vector<std::string> command{compilation.tool->path};
        command.insert(command.end(), compilation.flags.begin(), compilation.flags.end());
        if (RunsHere(toolchain))
            command.push_back("-DSHOW_BYTES");
        command.push_back(compilation.source);
        // sdcc names its output after the source, in the folder it runs in.
        if (toolchain != Toolchain::Sdcc) {
            command.push_back("-o");
            command.push_back(RunsHere(toolchain) ? "program" : "program.elf");
        }
        fs::remove(m_folder / "program");
        const ProcessOutcome compiled = run(command);
        EXPECT_EQ(compiled.status, 0) << compiled.out << compiled.err;
        EXPECT_EQ(compiled.out + compiled.err, "");
        if (compiled.status != 0 || !RunsHere(toolchain))
            continue;

        const ProcessOutcome shown = run({"./program"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        if (!InRows(c.form)) {
            EXPECT_EQ(shown.out, expected);
            continue;
        }
        ASSERT_EQ(shown.out.size(), kRowBytes * pictures.size());
        for (std::size_t k = 0; k < pictures.size(); ++k)
            EXPECT_EQ(netpbmShows(shown.out.substr(k * kRowBytes, kRowBytes),
                                  std::string(c.form) == "xbm" ? RowOrder::LeftmostInBit0
                                                               : RowOrder::LeftmostInBit7),
                      previews[k])
                << "picture " << k;
    }
}

std::vector<FormCase> EveryFormCase() {
    std::vector<FormCase> cases;
    for (const char *form : {"stdint", "arduino", "gfx", "xbm"})
        for (const bool several : {false, true})
            for (const bool decimal : {false, true})
                if (!decimal || std::string(form) != "xbm")
                    cases.push_back({form, several, decimal});
    return cases;
}

std::string CompilationName(const ::testing::TestParamInfo<std::tuple<Toolchain, FormCase>> &info) {
    const auto [toolchain, c] = info.param;
    const char *const toolchains[] = {"Gcc", "Clang", "Avr", "Sdcc"};
    std::string form = c.form;
    form[0] = static_cast<char>(form[0] - 'a' + 'A');
    return std::string(toolchains[static_cast<int>(toolchain)]) + "_" + form +
           (c.several ? "SeveralPictures" : "OnePicture") + (c.decimal ? "Decimal" : "Hex");
}

INSTANTIATE_TEST_SUITE_P(Toolchains, FormCompiles,
                         ::testing::Combine(::testing::Values(Toolchain::Gcc, Toolchain::Clang,
                                                              Toolchain::Avr, Toolchain::Sdcc),
                                            ::testing::ValuesIn(EveryFormCase())),
                         CompilationName);

// Where each form puts the picture on an ATmega328P, from the sections of the same program built
// with each: .data is what the start-up code copies into the 2 KB of RAM. Read with
// pgm_read_byte from flash, the picture is not there; read as a plain array, it takes 504 bytes.
TEST_F(OutputFormsTest, OnTheAvrTheFlashFormsLeaveTheRamFree) {
    if (const std::string missing = Missing({&kAvrGcc, &kAvrLibc, &kAvrSize}); !missing.empty())
        GTEST_SKIP() << missing;
    std::map<std::string, long> data;
    for (const char *form : {"stdint", "arduino", "gfx"}) {
        SCOPED_TRACE(form);
        write("form.h", written({"--format", form}));
        write("program.c", Program({form, false, false}));
        const std::string elf = std::string(form) + ".elf";
        const ProcessOutcome compiled =
            run({kAvrGcc.path, "-mmcu=atmega328p", "-Os", "-std=c99", "-Wall", "-Wextra",
                 "-pedantic", "-Werror", "program.c", "-o", elf});
        ASSERT_EQ(compiled.status, 0) << compiled.err;
        const ProcessOutcome sections = run({kAvrSize.path, "-A", elf});
        ASSERT_EQ(sections.status, 0) << sections.err;
        std::istringstream lines(sections.out);
        for (std::string name; lines >> name;) {
            long size = 0;
            if (name == ".data" && lines >> size)
                data[form] = size;
            lines.ignore(1 << 20, '\n');
        }
        ASSERT_EQ(data.count(form), 1u) << sections.out;
    }
    EXPECT_LT(data["arduino"], 64);
    EXPECT_EQ(data["gfx"], data["arduino"]);
    EXPECT_EQ(data["stdint"], data["arduino"] + static_cast<long>(kDisplayBytes));
}

// A picture for the readers, as --preview takes it.
struct PictureCase {
    const char *row;
    const char *picture; // "" is the start-up picture
    bool invert;
};

void PrintTo(const PictureCase &c, std::ostream *out) {
    *out << c.row;
}

class RowFormsRead : public OutputFormsTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    std::string converted(const char *form) const {
        const PictureCase &c = GetParam();
        return written(c.invert ? std::vector<std::string>{"--format", form, "--invert"}
                                : std::vector<std::string>{"--format", form},
                       {c.picture});
    }
    std::string expected() const { return preview(GetParam().picture, GetParam().invert); }
};

TEST_P(RowFormsRead, XbmByImageMagick) {
    if (const std::string missing = Missing({&kImageMagick}); !missing.empty())
        GTEST_SKIP() << missing;
    write("picture.xbm", converted("xbm"));
    const ProcessOutcome read =
        run({kImageMagick.path, "picture.xbm", "-compress", "none", "pbm:-"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(PlainPbmAsPreview(read.out), expected());
}

TEST_P(RowFormsRead, XbmByNetpbm) {
    if (const std::string missing = Missing({&kXbmToPbm}); !missing.empty())
        GTEST_SKIP() << missing;
    write("picture.xbm", converted("xbm"));
    const ProcessOutcome read = run({kXbmToPbm.path, "-plain", "picture.xbm"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(PlainPbmAsPreview(read.out), expected());
}

// Adafruit GFX's rows are a PBM's pixels: with the header, netpbm reads them as they are.
TEST_P(RowFormsRead, GfxRowsByNetpbm) {
    if (const std::string missing = Missing({&kPnmToPlainPnm}); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string rows = ArrayBytes(converted("gfx"));
    ASSERT_EQ(rows.size(), kRowBytes);
    EXPECT_EQ(netpbmShows(rows, RowOrder::LeftmostInBit7), expected());
}

INSTANTIATE_TEST_SUITE_P(Pictures, RowFormsRead,
                         ::testing::Values(PictureCase{"StartUp", "", false},
                                           PictureCase{"StartUpInverted", "", true},
                                           PictureCase{"Busy", "busy.bmp", false},
                                           PictureCase{"BusyInverted", "busy.bmp", true}),
                         [](const ::testing::TestParamInfo<PictureCase> &info) {
                             return std::string(info.param.row);
                         });

// The readers tell the two bit orders apart: rows in the other form's order do not pass.
TEST_F(OutputFormsTest, RowsInTheOtherBitOrderDoNotShowThePicture) {
    if (const std::string missing = Missing({&kXbmToPbm, &kPnmToPlainPnm}); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string expected = preview("busy.bmp", false);
    const std::string xbm = ArrayBytes(written({"--format", "xbm"}, {"busy.bmp"}));
    const std::string gfx = ArrayBytes(written({"--format", "gfx"}, {"busy.bmp"}));
    ASSERT_EQ(netpbmShows(xbm, RowOrder::LeftmostInBit0), expected);
    ASSERT_EQ(netpbmShows(gfx, RowOrder::LeftmostInBit7), expected);
    EXPECT_NE(netpbmShows(gfx, RowOrder::LeftmostInBit0), expected);
    EXPECT_NE(netpbmShows(xbm, RowOrder::LeftmostInBit7), expected);
}

} // namespace
} // namespace velabrin
