// firmware/avr/demo.c with the header velabrin-convert --format arduino writes, compiled by
// avr-gcc and run on simavr's ATmega328P: the LCD controller model follows the pins the AVR
// drove, and what it shows must be what velabrin-convert --preview shows, pixel for pixel (for a
// text, what --text's --preview shows). Faults planted in a copy of the demo must make that fail.

#include "avr_simulation.h"
#include "bmp_writer.h"
#include "convert_folder.h"
#include "demo_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;
using testing::ReadText;
using testing::WriteBytes;

const fs::path kDemo = fs::path(VELABRIN_AVR_FIRMWARE_DIR) / "demo.c";
// make firmware-avr's.
const char *const kAvrFlags[] = {"-mmcu=atmega328p", "-std=c99",  "-Os",     "-Wall",
                                 "-Wextra",          "-pedantic", "-Werror", "-DF_CPU=8000000UL"};

bool Matches(const AvrRun &run, const std::string &expected) {
    return run.error.empty() && run.end == AvrEnd::Slept && run.lcd.wasReset() &&
           run.lcd.problems().empty() && run.lcd.unwrittenBytes() == 0 && run.lcd.vop() != 0 &&
           run.lcd.preview() == expected;
}

std::string Described(const AvrRun &run) {
    const char *const ends[] = {"slept", "reached the cycle limit", "crashed"};
    std::string text = "simavr: " + run.error + "; " + ends[static_cast<int>(run.end)] + " after " +
                       std::to_string(run.cycles) + " cycles; the LCD took " +
                       std::to_string(run.lcd.received().size()) + " bytes, " +
                       std::to_string(run.lcd.unwrittenBytes()) + " of its RAM unwritten";
    for (const std::string &message : run.simulatorMessages)
        text += "\nsimavr: " + message;
    for (const std::string &problem : run.lcd.problems())
        text += "\nLCD: " + problem;
    return text;
}

class AvrFirmwareTest : public testing::DemoTextFolderTest {
protected:
    AvrFirmwareTest()
        : DemoTextFolderTest("velabrin_firmware", VELABRIN_CONVERT,
                             kDemo.parent_path().parent_path() / "texto.sh") {}

    // imagem.h in the folder, as make firmware-avr writes it.
    void writeHeader(const std::string &picture, std::vector<std::string> options = {}) const {
        options.insert(options.begin(), {"--format", "arduino", "-o", header().string()});
        if (!picture.empty())
            options.push_back(picture);
        const ProcessOutcome converted = convert(options);
        ASSERT_EQ(converted.status, 0) << converted.err;
    }

    // Compiles `source` as demo.c beside imagem.h with the flags make firmware-avr uses, into
    // demo.elf; empty when it did, else what the compiler said.
    std::string build(const std::string &source, const std::vector<std::string> &defines = {}) {
        fs::remove(elf()); // a build that writes nothing must not pass on the last one
        std::ofstream(m_folder / "demo.c", std::ios::binary) << source;
        std::vector<std::string> command{VELABRIN_AVR_GCC};
        command.insert(command.end(), std::begin(kAvrFlags), std::end(kAvrFlags));
        for (const std::string &define : defines)
            command.push_back("-D" + define);
        command.insert(command.end(), {"-o", elf().string(), (m_folder / "demo.c").string()});
        const ProcessOutcome built = run(command);
        return built.status == 0 ? "" : "avr-gcc: " + built.out + built.err;
    }

    // The sizes avr-size gives each section of demo.elf.
    std::map<std::string, unsigned long> sectionSizes() const {
        std::map<std::string, unsigned long> sizes;
        const ProcessOutcome listed = run({VELABRIN_AVR_SIZE, "-A", elf().string()});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::istringstream lines(listed.out);
        const std::regex section(R"(^(\.\w+)\s+(\d+)\s+\d+\s*$)");
        std::smatch match;
        for (std::string line; std::getline(lines, line);)
            if (std::regex_match(line, match, section))
                sizes[match[1]] = std::stoul(match[2]);
        return sizes;
    }

    // The text demo's headers: our small font's tables and the text's bytes, as make
    // firmware-avr TEXT=... writes them.
    void writeTextHeaders(const std::string &text) const {
        const ProcessOutcome converted =
            convert({"--font", "pequena", "--format", "arduino", "-o", "fonte.h"});
        ASSERT_EQ(converted.status, 0) << converted.err;
        writeTextSource("c", text, "texto.h");
    }

    static std::string demo() { return ReadText(kDemo); }
    fs::path header() const { return m_folder / "imagem.h"; }
    fs::path elf() const { return m_folder / "demo.elf"; }
};

struct Conversion {
    const char *name;
    testing::PictureConversion picture;
};

class AvrFirmwareShowsThePreview : public AvrFirmwareTest,
                                   public ::testing::WithParamInterface<Conversion> {};

TEST_P(AvrFirmwareShowsThePreview, PixelForPixel) {
    const testing::PictureConversion c = GetParam().picture;
    const std::string picture = pictureOf(c);
    writeHeader(picture, c.options());
    const std::string expected = preview(picture, c.invert);
    ASSERT_EQ(expected.size(), 48u * 85u);

    const std::string built = build(demo());
    ASSERT_EQ(built, "");
    const AvrRun simulated = RunAvrFirmware(elf().string());
    EXPECT_TRUE(Matches(simulated, expected)) << Described(simulated);
    EXPECT_EQ(simulated.lcd.preview(), expected);
    // Six set-up commands, the address, then the picture in one stream.
    ASSERT_EQ(simulated.lcd.received().size(), 8u + 504u);
    for (std::size_t i = 8; i < simulated.lcd.received().size(); ++i)
        ASSERT_TRUE(simulated.lcd.received()[i].data) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Conversions, AvrFirmwareShowsThePreview,
                         ::testing::Values(Conversion{"StartUp", {false, false, false}},
                                           Conversion{"StartUpInverted", {false, false, true}},
                                           Conversion{"Busy", {true, false, false}},
                                           Conversion{"BusyDecimal", {true, true, false}}),
                         [](const ::testing::TestParamInfo<Conversion> &info) {
                             return std::string(info.param.name);
                         });

// The PCD8544 wants RES low within 30 ms of its supply coming up (tVHRL in its datasheet), while
// the ATmega328P keeps every pin an input through its start-up time (65 ms with the factory
// fuses) before the first instruction: only the pull-down the wiring notes ask for holds RES
// low in time.
TEST_F(AvrFirmwareTest, ResetHeldFromPowerUpOnlyWithThePullDown) {
    writeHeader("");
    ASSERT_EQ(build(demo()), "");
    constexpr std::uint64_t kStartUpUs = 65000, kResetDeadlineUs = 30000, kCyclesPerUs = 8;
    const struct {
        const char *wiring;
        PinLevel undriven;
        bool inTime;
    } cases[] = {
        {"pull-down on RES", PinLevel::Low, true},
        {"RES left floating", PinLevel::Undefined, false},
    };
    for (const auto &c : cases) {
        AvrRunOptions options;
        options.wiring.resUndriven = c.undriven;
        const AvrRun simulated = RunAvrFirmware(elf().string(), options);
        ASSERT_TRUE(Matches(simulated, preview("", false))) << c.wiring << Described(simulated);
        // The first entry holds from power-on; the rest from the cycle simavr counts after the
        // start-up time.
        std::optional<std::uint64_t> firstLowUs;
        for (std::size_t i = 0; i < simulated.changes.size() && !firstLowUs; ++i)
            if (simulated.changes[i].pins.res == PinLevel::Low)
                firstLowUs = i == 0 ? 0 : kStartUpUs + simulated.changes[i].cycle / kCyclesPerUs;
        ASSERT_TRUE(firstLowUs) << c.wiring;
        EXPECT_EQ(*firstLowUs <= kResetDeadlineUs, c.inTime) << c.wiring << ": " << *firstLowUs;
    }
}

// The picture stays in flash: PROGMEM keeps the 504 bytes out of the 2 KB of RAM, which
// avr-libc's start-up would otherwise fill from a copy in flash.
TEST_F(AvrFirmwareTest, ThePictureStaysInFlash) {
    writeHeader("");
    ASSERT_EQ(build(demo()), "");
    std::map<std::string, unsigned long> sizes = sectionSizes();
    ASSERT_EQ(sizes.count(".text"), 1u);
    EXPECT_GE(sizes[".text"], 504u);
    EXPECT_LT(sizes[".data"] + sizes[".bss"], 16u);

    // The same header without PROGMEM: the measure sees the picture move to RAM.
    std::string inRam = ReadText(header());
    inRam = testing::Replaced(inRam, "[504] PROGMEM = {", "[504] = {");
    std::ofstream(header(), std::ios::binary) << inRam;
    ASSERT_EQ(build(demo()), "");
    sizes = sectionSizes();
    EXPECT_GE(sizes[".data"], 504u);
}

// Faults a firmware author makes, planted in a copy of the demo: the proof must catch each, and
// one that never ends must stop at the cycle limit rather than hold the suite.
struct Fault {
    const char *name;
    std::vector<std::string> defines;
    const char *from; // replaced in the demo by `to`, unless empty
    const char *to;
    AvrEnd end;
};

class AvrFirmwareFault : public AvrFirmwareTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(AvrFirmwareFault, IsCaught) {
    const Fault f = GetParam();
    writeBusyPicture();
    writeHeader("busy.bmp");
    const std::string source = *f.from != '\0' ? testing::Replaced(demo(), f.from, f.to) : demo();
    ASSERT_EQ(build(source, f.defines), "");
    const std::string expected = preview("busy.bmp", false);
    const AvrRun simulated = RunAvrFirmware(elf().string());
    ASSERT_EQ(simulated.error, "");
    EXPECT_EQ(simulated.end, f.end) << Described(simulated);
    EXPECT_FALSE(Matches(simulated, expected));
    if (f.end == AvrEnd::Slept) {
        EXPECT_NE(simulated.lcd.preview(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AvrFirmwareFault,
    ::testing::Values(
        // grafico[i] instead of pgm_read_byte(&grafico[i]): the RAM at the flash address.
        Fault{"ReadsThePictureFromRam", {"LER_DA_RAM"}, "", "", AvrEnd::Slept},
        Fault{"NeverSleeps", {}, "    sleep_cpu();\n", "", AvrEnd::CycleLimit},
        // Asleep with interrupts on, waiting for one that never comes.
        Fault{"SleepsWithInterruptsOn", {}, "    cli();\n", "    sei();\n", AvrEnd::CycleLimit},
        Fault{"LeastSignificantBitFirst",
              {},
              "for (uint8_t bit = 0x80; bit != 0; bit >>= 1)",
              "for (uint8_t bit = 1; bit != 0; bit <<= 1)",
              AvrEnd::Slept}),
    [](const ::testing::TestParamInfo<Fault> &info) { return std::string(info.param.name); });

class AvrFirmwareWritesText : public AvrFirmwareTest,
                              public ::testing::WithParamInterface<testing::DemoText> {};

TEST_P(AvrFirmwareWritesText, AsTextPreviewShowsIt) {
    const std::string text = GetParam().text;
    writeTextHeaders(text);
    const std::string expected = textPreview(text);
    ASSERT_EQ(build(demo(), {"TEXTO"}), "");
    const AvrRun simulated = RunAvrFirmware(elf().string());
    EXPECT_TRUE(Matches(simulated, expected)) << Described(simulated);
    EXPECT_EQ(simulated.lcd.preview(), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, AvrFirmwareWritesText, ::testing::ValuesIn(testing::kDemoTexts),
                         testing::DemoTextName);

// Faults planted in the text routine: the proof must catch each.
TEST_F(AvrFirmwareTest, TextFaultsAreCaught) {
    const struct {
        const char *name;
        std::vector<std::string> defines;
        const char *from; // replaced in the demo by `to`, unless empty
        const char *to;
    } faults[] = {
        {"the font read from RAM", {"TEXTO", "LER_DA_RAM"}, "", ""},
        // The line break goes to fonte_glifo, which has no glyph for it: the lines run together.
        {"the line break taken as a character",
         {"TEXTO"},
         "if (*texto == '\\n') {",
         "if (*texto == '\\r') {"},
    };
    const std::string text = "Olá,\\nação!";
    writeTextHeaders(text);
    const std::string expected = textPreview(text);
    for (const auto &f : faults) {
        const std::string source =
            *f.from != '\0' ? testing::Replaced(demo(), f.from, f.to) : demo();
        ASSERT_EQ(build(source, f.defines), "") << f.name;
        const AvrRun simulated = RunAvrFirmware(elf().string());
        ASSERT_EQ(simulated.end, AvrEnd::Slept) << f.name << Described(simulated);
        EXPECT_FALSE(Matches(simulated, expected)) << f.name;
        EXPECT_NE(simulated.lcd.preview(), expected) << f.name;
    }
}

// Until the port is an output, an AVR pin reads High through its pull-up when its PORT bit is
// 1 and floats otherwise; RES then reads what the board's resistor makes of it.
TEST(AvrLcdPins, FollowDirectionAndPullUps) {
    const AvrLcdWiring pullDown = [] {
        AvrLcdWiring wiring;
        wiring.resUndriven = PinLevel::Low;
        return wiring;
    }();
    const struct {
        const char *name;
        std::uint8_t port, direction;
        AvrLcdWiring wiring;
        LcdPins expected;
    } cases[] = {
        {"after reset, all floating",
         0x00,
         0x00,
         {},
         {PinLevel::Undefined, PinLevel::Undefined, PinLevel::Undefined, PinLevel::Undefined,
          PinLevel::Undefined}},
        {"after reset, RES held by the pull-down",
         0x00,
         0x00,
         pullDown,
         {PinLevel::Low, PinLevel::Undefined, PinLevel::Undefined, PinLevel::Undefined,
          PinLevel::Undefined}},
        {"SCE through the pull-up, the rest floating",
         0x02,
         0x00,
         {},
         {PinLevel::Undefined, PinLevel::High, PinLevel::Undefined, PinLevel::Undefined,
          PinLevel::Undefined}},
        {"outputs, SCLK on PB5 and not PB4",
         0x2A,
         0x3F,
         {},
         {PinLevel::Low, PinLevel::High, PinLevel::Low, PinLevel::High, PinLevel::High}},
        {"PB4 alone is not SCLK",
         0x10,
         0x3F,
         {},
         {PinLevel::Low, PinLevel::Low, PinLevel::Low, PinLevel::Low, PinLevel::Low}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AvrLcdPins(c.port, c.direction, c.wiring), c.expected) << c.name;
}

TEST(AvrSimulation, RefusesWhatIsNotAnAvrProgram) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("velabrin_avr_refuses_" + std::to_string(getpid()));
    fs::create_directories(folder);
    WriteBytes(folder / "texto.elf", {'o', 'l', 'a', '\n'});
    const fs::path missing = folder / "nada.elf", text = folder / "texto.elf",
                   native = fs::read_symlink("/proc/self/exe"); // this very test
    const struct {
        const char *name;
        fs::path path;
        std::string error;
    } cases[] = {
        {"missing", missing, "não consegui abrir " + missing.string()},
        {"not ELF", text, text.string() + " não é um arquivo ELF"},
        {"ELF for another machine", native,
         native.string() + " não é um programa para AVR (um ELF de 32 bits do avr-gcc)"},
    };
    for (const auto &c : cases) {
        const AvrRun simulated = RunAvrFirmware(c.path.string());
        EXPECT_EQ(simulated.error, c.error) << c.name;
        EXPECT_TRUE(simulated.changes.empty()) << c.name;
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace velabrin
