// firmware/animacao.asm and firmware/avr/animacao.c with the code velabrin-convert --frames
// writes of the shared animation, run on gpsim's PIC16F877A and simavr's ATmega328P: at each
// pulse that ends a frame the LCD's glass must be that frame of --frames --preview, after its
// delay, for every frame and then the first two again (the loop back, and with --delta the step
// after the first frame's bytes). Faults planted in copies of the firmwares must fail.

#include "avr_simulation.h"
#include "convert_folder.h"
#include "frame_capture.h"
#include "pin_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;
using testing::ReadText;

const fs::path kFirmware = VELABRIN_FIRMWARE_DIR;
const fs::path kAnimation = fs::path(VELABRIN_TEST_DATA_DIR) / "animation" / "dez_quadros.gif";
constexpr std::uint64_t kPicCyclesPerMs = 1000; // 4 MHz: an instruction a microsecond
constexpr std::uint64_t kAvrCyclesPerMs = 8000; // F_CPU
constexpr int kPicMark = 5, kAvrMark = 4;       // RB5, PB4

enum class Chip { Pic, Avr };

// What the marks of one run showed, checked against the preview.
struct Played {
    std::string failure; // why nothing could be checked
    AnimationCheck check;
    std::vector<std::string> lcdProblems;
};

class AnimationFirmwareTest : public testing::ConvertFolderTest {
protected:
    AnimationFirmwareTest() : ConvertFolderTest("velabrin_animation_firmware", VELABRIN_CONVERT) {}

    void SetUp() override {
        ConvertFolderTest::SetUp();
        const ProcessOutcome previewed =
            convert({"--frames", "--preview", "--", kAnimation.string()});
        ASSERT_EQ(previewed.status, 0) << previewed.err;
        m_preview = previewed.out;
        ASSERT_EQ(ReadFramePreviews(m_preview, m_frames), std::nullopt);
        ASSERT_EQ(m_frames.size(), 10u);
    }

    // The code of the animation in `form` as make firmware writes it, into `file`.
    void writeCode(const std::vector<std::string> &form, bool delta, const std::string &file) {
        std::vector<std::string> arguments{"--frames"};
        arguments.insert(arguments.end(), form.begin(), form.end());
        if (delta)
            arguments.push_back("--delta");
        arguments.insert(arguments.end(), {"-o", file, "--", kAnimation.string()});
        const ProcessOutcome converted = convert(arguments);
        ASSERT_EQ(converted.status, 0) << converted.err;
    }

    // firmware/animacao.asm (or `source`) assembled beside animacao.inc and run in gpsim with
    // the script make firmware uses.
    Played playPic(const std::string &source, bool delta) {
        Played played;
        writeCode({"--asm"}, delta, "animacao.inc");
        for (const char *output : {"animacao.cod", "pinos.log"})
            fs::remove(m_folder / output); // a run that writes nothing must not pass on the last
        std::ofstream(m_folder / "animacao.asm", std::ios::binary) << source;
        std::vector<std::string> gpasm{VELABRIN_GPASM, "-q"};
        if (delta)
            gpasm.insert(gpasm.end(), {"-D", "MUDANCAS"});
        gpasm.push_back("animacao.asm");
        const ProcessOutcome assembled = run(gpasm);
        if (assembled.status != 0) {
            played.failure = "gpasm: " + assembled.out + assembled.err;
            return played;
        }
        std::ofstream(m_folder / "animacao.stc", std::ios::binary)
            << "break c " << AnimationCycleLimit(m_frames, kPicCyclesPerMs)
            << ", \"animacao: limite de ciclos\"\nload i "
            << (kFirmware / "simulacao_animacao.stc").string() << "\n";
        const ProcessOutcome simulated = run(
            {VELABRIN_GPSIM, "-i", "-S", "disable", "-s", "animacao.cod", "-I", "animacao.stc"});
        if (simulated.status != 0 ||
            simulated.out.find("animacao: fim da simulacao") == std::string::npos) {
            played.failure = "gpsim: " + simulated.out + simulated.err;
            return played;
        }
        LcdWiring wiring;
        wiring.mark = kPicMark;
        std::ifstream log(m_folder / "pinos.log");
        const PinTrace trace = ReadGpsimLog(log, wiring);
        if (!trace.error.empty()) {
            played.failure = "pinos.log: " + trace.error;
            return played;
        }
        Pcd8544 lcd;
        played.check = CheckAnimation(m_frames, CaptureFrames(trace.changes, trace.marks, lcd),
                                      kPicCyclesPerMs);
        played.lcdProblems = lcd.problems();
        return played;
    }

    // firmware/avr/animacao.c (or `source`) compiled beside animacao.h with make firmware-avr's
    // flags and run on simavr until its marks are in.
    Played playAvr(const std::string &source, bool delta) {
        Played played;
        writeCode({"--format", "arduino"}, delta, "animacao.h");
        fs::remove(m_folder / "animacao.elf");
        std::ofstream(m_folder / "animacao.c", std::ios::binary) << source;
        std::vector<std::string> command{
            VELABRIN_AVR_GCC, "-mmcu=atmega328p", "-std=c99",         "-Os", "-Wall", "-Wextra",
            "-pedantic",      "-Werror",          "-DF_CPU=8000000UL"};
        if (delta)
            command.push_back("-DMUDANCAS");
        command.insert(command.end(), {"-o", "animacao.elf", "animacao.c"});
        const ProcessOutcome built = run(command);
        if (built.status != 0) {
            played.failure = "avr-gcc: " + built.out + built.err;
            return played;
        }
        AvrRunOptions options;
        options.wiring.mark = kAvrMark;
        options.marksToStop = MarksToPlay(m_frames.size());
        options.cycleLimit = AnimationCycleLimit(m_frames, kAvrCyclesPerMs);
        const AvrRun ran = RunAvrFirmware((m_folder / "animacao.elf").string(), options);
        if (!ran.error.empty()) {
            played.failure = "simavr: " + ran.error;
            return played;
        }
        Pcd8544 lcd;
        played.check =
            CheckAnimation(m_frames, CaptureFrames(ran.changes, ran.marks, lcd), kAvrCyclesPerMs);
        played.lcdProblems = lcd.problems();
        if (ran.end != AvrEnd::Marked)
            played.check.errors.push_back("the run ended before its marks");
        return played;
    }

    Played play(Chip chip, const std::string &source, bool delta) {
        return chip == Chip::Pic ? playPic(source, delta) : playAvr(source, delta);
    }

    static std::string firmware(Chip chip) {
        return ReadText(chip == Chip::Pic ? kFirmware / "animacao.asm"
                                          : kFirmware / "avr" / "animacao.c");
    }

    // Every frame as --preview shows it, then the first two again.
    std::string expected() const {
        return m_preview + m_frames[0].heading + '\n' + m_frames[0].glass + m_frames[1].heading +
               '\n' + m_frames[1].glass;
    }

    std::string m_preview;
    std::vector<FramePreview> m_frames;
};

struct Playing {
    const char *name;
    Chip chip;
    bool delta;
};

class AnimationFirmwarePlays : public AnimationFirmwareTest,
                               public ::testing::WithParamInterface<Playing> {};

TEST_P(AnimationFirmwarePlays, EveryFrameForItsDelayAndLoopsBack) {
    const Playing p = GetParam();
    const Played played = play(p.chip, firmware(p.chip), p.delta);
    ASSERT_EQ(played.failure, "");
    EXPECT_EQ(played.check.errors, std::vector<std::string>{});
    EXPECT_EQ(played.lcdProblems, std::vector<std::string>{});
    EXPECT_EQ(played.check.shown, expected());
}

INSTANTIATE_TEST_SUITE_P(Firmwares, AnimationFirmwarePlays,
                         ::testing::Values(Playing{"PicTables", Chip::Pic, false},
                                           Playing{"PicChanges", Chip::Pic, true},
                                           Playing{"AvrTables", Chip::Avr, false},
                                           Playing{"AvrChanges", Chip::Avr, true}),
                         [](const ::testing::TestParamInfo<Playing> &info) {
                             return std::string(info.param.name);
                         });

// Faults a firmware author makes, planted in a copy of a firmware: each must fail the proof.
struct Fault {
    const char *name;
    Chip chip;
    bool delta;
    const char *from;
    const char *to;
};

class AnimationFirmwareFault : public AnimationFirmwareTest,
                               public ::testing::WithParamInterface<Fault> {};

TEST_P(AnimationFirmwareFault, IsCaught) {
    const Fault f = GetParam();
    const Played played = play(f.chip, testing::Replaced(firmware(f.chip), f.from, f.to), f.delta);
    ASSERT_EQ(played.failure, "");
    EXPECT_NE(played.check.errors, std::vector<std::string>{});
    EXPECT_NE(played.check.shown, expected());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AnimationFirmwareFault,
    ::testing::Values(
        // The loop ends a frame early: the last frame's tables are never drawn.
        Fault{"PicSkipsTheLastFrame", Chip::Pic, false, "XORLW   ANIMACAO_QUADROS",
              "XORLW   ANIMACAO_QUADROS - 1"},
        // Each frame waits the delay of the frame after it.
        Fault{"PicWaitsTheNextFramesDelay", Chip::Pic, false,
              "        CALL    espera_atraso\n        CALL    marca_fim\n"
              "fim_do_quadro\n        CALL    passa_quadro\n",
              "        CALL    passa_quadro\n        CALL    espera_atraso\n"
              "        CALL    marca_fim\nfim_do_quadro\n"},
        // After the loop step the stream is read again from its start, the first frame's bytes
        // taken for steps.
        Fault{"PicRestartsTheChangesAtTheirStart", Chip::Pic, true,
              "        MOVLW   LOW (BANCOS_LCD * COLUNAS_LCD)\n", "        MOVLW   0\n"},
        Fault{"AvrSkipsTheLastFrame", Chip::Avr, false,
              "        if (++quadro == ANIMACAO_QUADROS)\n            quadro = 0;\n    }\n#endif",
              "        if (++quadro == ANIMACAO_QUADROS - 1)\n            quadro = 0;\n    }\n"
              "#endif"},
        // The stream wraps before the loop step: that step is skipped, and the first frame never
        // comes back.
        Fault{
            "AvrSkipsTheLoopStep", Chip::Avr, true,
            "        aplica_passo();\n        if (quadro == 0)\n            posicao = BYTES_LCD;\n",
            "        if (quadro == 0)\n            posicao = BYTES_LCD;\n        "
            "aplica_passo();\n"}),
    [](const ::testing::TestParamInfo<Fault> &info) { return std::string(info.param.name); });

// make firmware ANIMATION=... hands the path on as it is: a file whose name holds what make or
// the shell would expand is read, and nothing in the name runs. (Where make would expand the
// name, BUILD_DIR names the folder.)
TEST_F(AnimationFirmwareTest, MakePassesTheAnimationPathAsItIs) {
    // A file name holds no slash: what would run names its file alone, made in the folder the
    // shell runs in (make's, the sources') or the test's.
    const fs::path hostile = m_folder / "a\"b; $(shell touch ran1) `touch ran2` $$(touch ran3) "
                                        "$(touch ran4) ' .gif";
    fs::copy_file(kAnimation, hostile);
    const ProcessOutcome made = run(
        {VELABRIN_MAKE, "-s", "-C", VELABRIN_SOURCE_DIR, "BUILD_DIR=" + m_folder.string(),
         "FIRMWARE_BIN=" + fs::path(VELABRIN_CONVERT).parent_path().string(),
         "ANIMATION=" + hostile.string(), (m_folder / "firmware" / "animacao.preview.txt").string(),
         (m_folder / "firmware" / "avr" / "animacao.preview.txt").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ReadText(m_folder / "firmware" / "animacao.preview.txt"), m_preview);
    EXPECT_EQ(ReadText(m_folder / "firmware" / "avr" / "animacao.preview.txt"), m_preview);
    for (const fs::path &folder : {m_folder, fs::path(VELABRIN_SOURCE_DIR)})
        for (const char *which : {"ran1", "ran2", "ran3", "ran4"})
            EXPECT_FALSE(fs::exists(folder / which)) << folder / which;
}

} // namespace
} // namespace velabrin
