// firmware/demo.asm with the tables velabrin-convert writes, assembled by gpasm and run on
// gpsim's PIC16F628A: the LCD controller model reads the pins the PIC drove, and what it shows
// must be what velabrin-convert --preview shows, pixel for pixel (for a text, what --text's
// --preview shows). Faults planted in a copy of the demo must make that fail.

#include "bmp_writer.h"
#include "convert_folder.h"
#include "demo_text.h"
#include "pcd8544.h"
#include "pin_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;
using testing::ReadText;
using testing::WriteBytes;

const fs::path kFirmware = VELABRIN_FIRMWARE_DIR;

// What the simulated LCD ended up showing, and whether the run can be trusted.
struct Simulation {
    std::string display;
    bool reachedEnd = false;
    bool wasReset = false;
    int unwrittenBytes = -1;
    int vop = 0;
    std::vector<std::string> problems;
    std::map<std::string, unsigned> symbols; // from gpasm's listing
    std::string log;                         // what went wrong, for the failure message

    bool matches(const std::string &expected) const {
        return reachedEnd && wasReset && problems.empty() && unwrittenBytes == 0 && vop != 0 &&
               display == expected;
    }
};

// The byte of bank `bank`, column x, of a preview.
unsigned PreviewByte(const std::string &preview, int x, int bank) {
    unsigned byte = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (preview.at(static_cast<std::size_t>((bank * 8 + bit) * 85 + x)) == '#')
            byte |= 1u << bit;
    return byte;
}

unsigned Reversed(unsigned byte) {
    unsigned reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((byte >> bit) & 1)
            reversed |= 1u << (7 - bit);
    return reversed;
}

class FirmwareTest : public testing::DemoTextFolderTest {
protected:
    FirmwareTest()
        : DemoTextFolderTest("velabrin_firmware", VELABRIN_CONVERT, kFirmware / "texto.sh") {}

    // Assembles `source` as demo.asm beside the tables already in the folder, with `define`
    // (TABELAS_SEGURAS, TEXTO) when given, runs it in gpsim with the script make firmware uses,
    // and reads the LCD's pins back.
    Simulation simulate(const std::string &source, const char *define = nullptr) const {
        Simulation simulation;
        for (const char *output : {"demo.hex", "demo.cod", "demo.lst", "pinos.log"})
            fs::remove(m_folder / output); // a run that writes nothing must not pass on the last
        std::ofstream(m_folder / "demo.asm", std::ios::binary) << source;
        std::vector<std::string> gpasm{VELABRIN_GPASM, "-q"};
        if (define) {
            gpasm.push_back("-D");
            gpasm.push_back(define);
        }
        gpasm.push_back("demo.asm");
        const ProcessOutcome assembled = run(gpasm);
        if (assembled.status != 0) {
            simulation.log = "gpasm: " + assembled.out + assembled.err;
            return simulation;
        }
        std::istringstream listing(ReadText(m_folder / "demo.lst"));
        const std::regex symbol(R"(^(\w+)\s+([0-9A-F]{8})\s*$)");
        std::smatch match;
        for (std::string line; std::getline(listing, line);)
            if (std::regex_match(line, match, symbol))
                simulation.symbols[match[1]] =
                    static_cast<unsigned>(std::stoul(match[2], nullptr, 16));

        const ProcessOutcome simulated =
            run({VELABRIN_GPSIM, "-i", "-S", "disable", "-s", "demo.cod", "-I",
                 (kFirmware / "simulacao.stc").string()});
        simulation.log = "gpsim: " + simulated.out + simulated.err;
        simulation.reachedEnd = simulated.out.find("demo: fim do desenho") != std::string::npos;

        std::ifstream log(m_folder / "pinos.log");
        const PinTrace trace = ReadGpsimLog(log);
        if (!trace.error.empty()) {
            simulation.log += "\npinos.log: " + trace.error;
            return simulation;
        }
        Pcd8544 lcd;
        lcd.apply(trace.changes);
        simulation.display = lcd.preview();
        simulation.wasReset = lcd.wasReset();
        simulation.unwrittenBytes = lcd.unwrittenBytes();
        simulation.vop = lcd.vop();
        simulation.problems = lcd.problems();
        for (const std::string &problem : lcd.problems())
            simulation.log += "\nLCD: " + problem;
        return simulation;
    }

    // The text demo's includes: our small font's page-safe tables and the text's bytes, as make
    // firmware TEXT=... writes them.
    void writeTextTables(const std::string &text) const {
        const ProcessOutcome converted =
            convert({"--font", "pequena", "--asm", "--page-safe", "-o", "fonte.inc"});
        ASSERT_EQ(converted.status, 0) << converted.err;
        writeTextSource("asm", text, "texto.inc");
    }

    static std::string demo() { return ReadText(kFirmware / "demo.asm"); }
};

// One conversion of the matrix: a picture's, and which tables.
struct Conversion : testing::PictureConversion {
    bool pageSafe;
};

class FirmwareShowsThePreview : public FirmwareTest,
                                public ::testing::WithParamInterface<Conversion> {};

TEST_P(FirmwareShowsThePreview, PixelForPixel) {
    const Conversion c = GetParam();
    const std::string picture = pictureOf(c);
    std::vector<std::string> arguments = c.options();
    arguments.insert(arguments.begin(), "--asm");
    if (c.pageSafe)
        arguments.push_back("--page-safe");
    arguments.push_back("-o");
    arguments.push_back(c.pageSafe ? "tabelas_seguras.inc" : "tabelas.inc");
    if (!picture.empty())
        arguments.push_back(picture);
    const ProcessOutcome converted = convert(arguments);
    ASSERT_EQ(converted.status, 0) << converted.err;

    const std::string expected = preview(picture, c.invert);
    ASSERT_EQ(expected.size(), 48u * 85u);
    const Simulation simulation = simulate(demo(), c.pageSafe ? "TABELAS_SEGURAS" : nullptr);
    EXPECT_TRUE(simulation.matches(expected)) << simulation.log;
    EXPECT_EQ(simulation.display, expected);

    // The demo puts the tables where a page boundary falls inside one of them; were it not so,
    // a wrong PCLATH could go unnoticed.
    bool straddles = false;
    for (int bank = 1; bank <= 6; ++bank) {
        const std::string label = "desenho_" + std::to_string(bank);
        const auto table = simulation.symbols.find(c.pageSafe ? label + "_dados" : label);
        ASSERT_NE(table, simulation.symbols.end()) << label;
        const unsigned first = table->second + (c.pageSafe ? 0 : 2);
        straddles = straddles || first >> 8 != (first + 83) >> 8;
    }
    EXPECT_TRUE(straddles);
}

std::vector<Conversion> EveryConversion() {
    std::vector<Conversion> all;
    for (const testing::PictureConversion &picture : testing::EveryPictureConversion())
        for (bool pageSafe : {false, true})
            all.push_back(Conversion{picture, pageSafe});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Conversions, FirmwareShowsThePreview,
                         ::testing::ValuesIn(EveryConversion()),
                         [](const ::testing::TestParamInfo<Conversion> &info) {
                             return info.param.rowName() +
                                    (info.param.pageSafe ? "PageSafe" : "Default");
                         });

TEST_F(FirmwareTest, TheBusyPictureIsBusy) {
    writeBusyPicture();
    const std::string shown = preview("busy.bmp", false);
    ASSERT_EQ(shown.size(), 48u * 85u);
    for (int bank = 0; bank < 6; ++bank) {
        int asymmetric = 0;
        for (int x = 0; x < 84; ++x)
            asymmetric += PreviewByte(shown, x, bank) != Reversed(PreviewByte(shown, x, bank));
        EXPECT_GT(asymmetric, 40) << "bank " << bank;
    }
}

// The PCD8544 wants RES low within 30 ms of its supply coming up (tVHRL in its datasheet), while
// the PIC's power-up timer (typically 72 ms with _PWRTE_ON) keeps every pin an input before the
// first instruction: only the pull-down the wiring notes ask for holds RES low in time.
TEST_F(FirmwareTest, ResetHeldFromPowerUpOnlyWithThePullDown) {
    const ProcessOutcome converted = convert({"--asm", "-o", "tabelas.inc"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const Simulation simulation = simulate(demo());
    ASSERT_TRUE(simulation.matches(preview("", false))) << simulation.log;

    // At 4 MHz an instruction cycle is a microsecond.
    constexpr std::uint64_t kPowerUpTimerUs = 72000, kResetDeadlineUs = 30000;
    const struct {
        const char *wiring;
        PinLevel undriven;
        bool inTime;
    } cases[] = {
        {"pull-down on RES", PinLevel::Low, true},
        {"RES left floating", PinLevel::Undefined, false},
    };
    for (const auto &c : cases) {
        LcdWiring wiring;
        wiring.resUndriven = c.undriven;
        std::ifstream log(m_folder / "pinos.log");
        const PinTrace trace = ReadGpsimLog(log, wiring);
        ASSERT_EQ(trace.error, "") << c.wiring;
        // The first entry holds from power-on; the rest from the cycle gpsim counts after the
        // timer.
        std::optional<std::uint64_t> firstLowUs;
        for (std::size_t i = 0; i < trace.changes.size() && !firstLowUs; ++i)
            if (trace.changes[i].pins.res == PinLevel::Low)
                firstLowUs = i == 0 ? 0 : kPowerUpTimerUs + trace.changes[i].cycle;
        ASSERT_TRUE(firstLowUs) << c.wiring;
        EXPECT_EQ(*firstLowUs <= kResetDeadlineUs, c.inTime) << c.wiring << ": " << *firstLowUs;
    }
}

// Faults a firmware author makes, planted in a copy of the demo: the proof must catch each.
TEST_F(FirmwareTest, PclathWithoutTheCarryIsCaught) {
    writeBusyPicture();
    const ProcessOutcome converted = convert({"--asm", "-o", "tabelas.inc", "busy.bmp"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The caller sets PCLATH to the table label's page and forgets where the jump lands.
    const std::string faulty =
        testing::Replaced(demo(),
                          "        MOVLW   HIGH (tabela + 2)\n"
                          "        MOVWF   PCLATH\n"
                          "        MOVLW   LOW (tabela + 2)\n"
                          "        ADDWF   coluna,W        ; só para saber se houve carry\n"
                          "        BTFSC   STATUS,C\n"
                          "        INCF    PCLATH,F\n",
                          "        MOVLW   HIGH tabela\n"
                          "        MOVWF   PCLATH\n");
    const std::string expected = preview("busy.bmp", false);
    const Simulation simulation = simulate(faulty);
    ASSERT_FALSE(simulation.symbols.empty()) << simulation.log;
    EXPECT_FALSE(simulation.matches(expected));
    EXPECT_NE(simulation.display, expected);
}

TEST_F(FirmwareTest, LeastSignificantBitFirstIsCaught) {
    writeBusyPicture();
    const ProcessOutcome converted = convert({"--asm", "-o", "tabelas.inc", "busy.bmp"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // RRF puts bit 0 into the carry first.
    const std::string faulty =
        testing::Replaced(demo(), "        RLF     dado,F", "        RRF     dado,F");
    const std::string expected = preview("busy.bmp", false);
    const Simulation simulation = simulate(faulty);
    ASSERT_TRUE(simulation.reachedEnd) << simulation.log;
    EXPECT_FALSE(simulation.matches(expected));
    EXPECT_NE(simulation.display, expected);
}

// Two pictures in one file, each with its own table names: a firmware includes the file whole,
// assembles without a name defined twice, and draws either picture.
TEST_F(FirmwareTest, TwoPicturesInOneFile) {
    writeBusyPicture();
    WriteBytes(m_folder / "lines.bmp", testing::MakeBmp([] {
                   testing::BmpFixture picture;
                   picture.width = 84;
                   picture.height = 49;
                   picture.pixel = [](int x, int y) {
                       return (x + 2 * y) % 7 == 0 ? 0x000000u : 0xFFFFFFu;
                   };
                   return picture;
               }()));
    const ProcessOutcome converted =
        convert({"--asm", "-o", "tabelas.inc", "busy.bmp", "lines.bmp"});
    ASSERT_EQ(converted.status, 0) << converted.err;

    // The names the tables came out with, in file order: the first label of each picture.
    std::vector<std::string> prefixes;
    std::istringstream tables(ReadText(m_folder / "tabelas.inc"));
    const std::regex firstTable(R"(^(\w+)_1\r?$)");
    std::smatch match;
    for (std::string line; std::getline(tables, line);)
        if (std::regex_match(line, match, firstTable))
            prefixes.push_back(match[1]);
    ASSERT_EQ(prefixes.size(), 2u);
    ASSERT_NE(prefixes[0], prefixes[1]);

    const std::string pictures[] = {"busy.bmp", "lines.bmp"};
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(pictures[which]);
        std::string source = demo();
        for (int bank = 1; bank <= 6; ++bank) {
            const std::string n = std::to_string(bank);
            source = testing::Replaced(source, ", desenho_" + n + "\n",
                                       ", " + prefixes[which] + "_" + n + "\n");
        }
        const Simulation simulation = simulate(source);
        const std::string expected = preview(pictures[which], false);
        EXPECT_TRUE(simulation.matches(expected)) << simulation.log;
        EXPECT_EQ(simulation.display, expected);
        EXPECT_EQ(simulation.symbols.count(prefixes[1 - which] + "_6"), 1u);
    }
}

class FirmwareWritesText : public FirmwareTest,
                           public ::testing::WithParamInterface<testing::DemoText> {};

TEST_P(FirmwareWritesText, AsTextPreviewShowsIt) {
    const std::string text = GetParam().text;
    writeTextTables(text);
    const std::string expected = textPreview(text);
    const Simulation simulation = simulate(demo(), "TEXTO");
    EXPECT_TRUE(simulation.matches(expected)) << simulation.log;
    EXPECT_EQ(simulation.display, expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, FirmwareWritesText, ::testing::ValuesIn(testing::kDemoTexts),
                         testing::DemoTextName);

// Faults planted in the text routine: the proof must catch each.
TEST_F(FirmwareTest, TextFaultsAreCaught) {
    const struct {
        const char *name;
        const char *from;
        const char *to;
    } faults[] = {
        // The letters with accents come after 0xC3 as their code less 0x40.
        {"accents read without the 0xC3 step", "        ADDLW   0x40\n", ""},
        {"a column table skipped", "        ENVIA_COLUNA fonte_4\n", ""},
    };
    const std::string text = "ÁÉ ação\\nçõ";
    writeTextTables(text);
    const std::string expected = textPreview(text);
    for (const auto &f : faults) {
        const Simulation simulation = simulate(testing::Replaced(demo(), f.from, f.to), "TEXTO");
        ASSERT_TRUE(simulation.reachedEnd) << f.name << simulation.log;
        EXPECT_FALSE(simulation.matches(expected)) << f.name;
        EXPECT_NE(simulation.display, expected) << f.name;
    }
}

// The PIC keeps its place in the text in one byte register, and the 0 that ends the text is one
// of the 256 values it reaches; a line break is one byte however it is typed.
TEST_F(FirmwareTest, TextThePicCannotReachIsRefused) {
    const struct {
        const char *name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"255 bytes", std::string(255, 'a'), true},
        {"256 bytes", std::string(256, 'a'), false},
        {"255 bytes with a line break typed as two", std::string(254, 'a') + "\\n", true},
    };
    for (const auto &c : cases) {
        const ProcessOutcome written = textSource("asm", c.text);
        EXPECT_EQ(written.status == 0, c.accepted) << c.name << ": " << written.err;
        if (!c.accepted) {
            EXPECT_EQ(written.err,
                      "texto.sh: o texto tem 256 bytes em UTF-8, e o demo do PIC lê até 255\n");
        }
    }
}

// make firmware TEXT=... hands the text on unchanged, whatever make or the shell would make of
// it: the text's sources it writes are what firmware/texto.sh writes of the text as typed, and
// nothing in it ran. (Where make would expand the text, BUILD_DIR names the folder.)
TEST_F(FirmwareTest, MakePassesTheTextAsItIs) {
    const std::string ran = (m_folder / "ran").string();
    const std::string text = "a\"b; $(shell touch $(BUILD_DIR)/ran1) `touch " + ran +
                             "2` $$(touch $(BUILD_DIR)/ran3) $(touch " + ran + "4) ' \\n";
    const ProcessOutcome made =
        run({VELABRIN_MAKE, "-s", "-C", VELABRIN_SOURCE_DIR, "BUILD_DIR=" + m_folder.string(),
             "TEXT=" + text, (m_folder / "firmware" / "texto.inc").string(),
             (m_folder / "firmware" / "avr" / "texto.h").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ReadText(m_folder / "firmware" / "texto.inc"), textSource("asm", text).out);
    EXPECT_EQ(ReadText(m_folder / "firmware" / "avr" / "texto.h"), textSource("c", text).out);
    for (const char *which : {"1", "2", "3", "4"})
        EXPECT_FALSE(fs::exists(ran + which)) << ran + which;
}

} // namespace
} // namespace velabrin
