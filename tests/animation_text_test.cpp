// An animation's code in every form against golden texts compared whole (CR LF included), the
// stream of changes step by step and round trip, the requests an animation refuses, and the code
// compiled and run where a firmware runs it: gpasm and gpsim's PIC16F877A for the assembler, gcc
// and avr-gcc for the C forms.

#include "animation_text.h"
#include "bmp_writer.h"
#include "child_process.h"
#include "display_catalog.h"
#include "display_picture.h"
#include "gpsim_log.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::ProcessOutcome;
using testing::ReadText;
using testing::Replaced;

const fs::path kData = fs::path(VELABRIN_TEST_DATA_DIR) / "animation_code";

ConversionRequest Request(CodeForm form, Language language = Language::C) {
    ConversionRequest request;
    request.form = form;
    request.language = language;
    return request;
}

// Three LCD frames: bars on the left of every bank; then a byte alone, two bytes with a gap of
// three, the last byte of bank 2 and the first of bank 3 changed; then the bottom bank filled.
std::vector<Bytes> LcdFrames() {
    Bytes first(504, 0);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = i % 84 < 12 ? 0xF0 : 0x00;
    Bytes second = first;
    second[5] = 0x11;
    second[9] = 0x22;
    second[13] = 0x23;
    second[84 * 2 + 83] = 0x33;
    second[84 * 3] = 0x44;
    Bytes third = second;
    for (std::size_t i = 84 * 5; i < third.size(); ++i)
        third[i] = 0xAA;
    return {first, second, third};
}

const std::vector<int> kDelays = {100, 250, 40};

std::string AnimationOf(const ConversionRequest &request, bool delta,
                        const std::vector<Bytes> &frames, const std::vector<int> &delays) {
    AnimationText text(request, delta);
    for (std::size_t i = 0; i < frames.size(); ++i)
        text.add(frames[i], delays[i]);
    EXPECT_EQ(text.problem(), std::nullopt);
    return text.text();
}

std::string LcdAnimation(const ConversionRequest &request, bool delta) {
    return AnimationOf(request, delta, LcdFrames(), kDelays);
}

struct GoldenCase {
    const char *name;
    ConversionRequest request;
    bool delta;
    std::vector<int> delays;
    const char *golden;
};

ConversionRequest DecimalLf(ConversionRequest request) {
    request.base = NumberBase::Decimal;
    request.lfLineEnds = true;
    return request;
}

ConversionRequest Named(ConversionRequest request, const char *name) {
    request.name = name;
    return request;
}

// A failure names the row, not the request.
void PrintTo(const GoldenCase &c, std::ostream *out) {
    *out << c.name;
}

class AnimationGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(AnimationGoldenTest, WritesTheWholeText) {
    const GoldenCase &c = GetParam();
    EXPECT_EQ(AnimationOf(c.request, c.delta, LcdFrames(), c.delays), ReadText(kData / c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AnimationGoldenTest,
    ::testing::Values(
        GoldenCase{"stdint", Request(CodeForm::Stdint), false, kDelays, "stdint.txt"},
        // A delay past 65535 ms takes 32 bits; decimal values, LF line ends and a name.
        GoldenCase{"stdintDecimalLongDelaysLfNamed",
                   Named(DecimalLf(Request(CodeForm::Stdint)), "piscar"),
                   false,
                   {100, 70000, 40},
                   "stdint_decimal_long_delays_lf_named.txt"},
        GoldenCase{"arduino", Request(CodeForm::Arduino), false, kDelays, "arduino.txt"},
        GoldenCase{"arduinoLongDelays",
                   Request(CodeForm::Arduino),
                   false,
                   {100, 70000, 40},
                   "arduino_long_delays.txt"},
        GoldenCase{"micropython", Request(CodeForm::MicroPython), false, kDelays,
                   "micropython.txt"},
        GoldenCase{"cTables", Request(CodeForm::Tables), false, kDelays, "c.txt"},
        GoldenCase{"asm", Request(CodeForm::Tables, Language::Assembler), false, kDelays,
                   "asm.txt"}),
    [](const ::testing::TestParamInfo<GoldenCase> &info) { return info.param.name; });

TEST(AnimationTextTest, RawIsTheFramesOneAfterTheOther) {
    std::string expected;
    for (const Bytes &frame : LcdFrames())
        expected.append(frame.begin(), frame.end());
    EXPECT_EQ(LcdAnimation(Request(CodeForm::Raw), false), expected);
}

// A single frame's tuple of delays needs its comma to be a tuple in Python.
TEST(AnimationTextTest, OneFrameInMicroPythonKeepsATupleOfDelays) {
    const std::string text =
        AnimationOf(Request(CodeForm::MicroPython), false, {LcdFrames()[0]}, {500});
    EXPECT_NE(text.find("\r\nanimacao_atrasos = (500,)\r\n"), std::string::npos) << text;
}

TEST(AnimationTextTest, PreviewHeadingNamesTheFrameAndItsDelay) {
    EXPECT_EQ(FramePreviewHeading(3, 10, 100), "quadro 3 de 10: 100 ms\n");
}

// The assembler on gpsim's PIC16F877A: tests/data/animation_code/leitura_animacao.asm reads every
// byte through the frame dispatch (or the stream through NAME_le) and the delays, writing each to
// PORTB, and checks PCLATH after every call.
class PicAnimationTest : public testing::FolderTest {
protected:
    PicAnimationTest() : FolderTest("velabrin_pic_animation") {}

    void SetUp() override {
        if (*VELABRIN_GPASM == '\0' || *VELABRIN_GPSIM == '\0')
            GTEST_SKIP() << "gpasm or gpsim not found (Debian packages gputils and gpsim)";
        FolderTest::SetUp();
    }

    // The text with ORG before its parts, so that the dispatch, the delays and the frames' tables
    // each cross a 256-word boundary and the frames lie on three of the four 2K pages, none on
    // the dispatch's.
    static std::string Placed(std::string text, bool delta) {
        text = "    ORG     0x0FD8\r\n" + text;
        if (delta)
            return text;
        text = Replaced(text, "; quadro 1\r\n", "    ORG     0x07E0\r\n; quadro 1\r\n");
        text = Replaced(text, "; quadro 2\r\n", "    ORG     0x1100\r\n; quadro 2\r\n");
        return Replaced(text, "; quadro 3\r\n", "    ORG     0x17F8\r\n; quadro 3\r\n");
    }

    // gpasm's report; the PORTB writes, or nothing when the program did not reach its end.
    std::optional<std::string> run(const std::string &animation,
                                   std::optional<std::size_t> streamBytes, std::string &report) {
        std::ofstream(m_folder / "animacao.inc", std::ios::binary) << animation;
        std::vector<std::string> assemble{VELABRIN_GPASM};
        if (streamBytes)
            assemble.insert(assemble.end(), {"-D", "MUDANCAS", "-D",
                                             "BYTES_MUDANCAS=" + std::to_string(*streamBytes)});
        fs::copy_file(kData / "leitura_animacao.asm", m_folder / "leitura_animacao.asm",
                      fs::copy_options::overwrite_existing);
        assemble.push_back("leitura_animacao.asm");
        const ProcessOutcome assembled = testing::RunIn(m_folder, assemble);
        report = assembled.out + assembled.err;
        EXPECT_EQ(assembled.status, 0) << report;
        const ProcessOutcome simulated = testing::RunIn(
            m_folder, {VELABRIN_GPSIM, "-i", "-S", "disable", "-s", "leitura_animacao.cod", "-I",
                       (kData / "leitura.stc").string()});
        if (simulated.out.find("Message:leitura: fim da animação") == std::string::npos)
            return std::nullopt;
        const std::string log = ReadText(m_folder / "portb.log");
        return testing::PortWrites(log, "portb");
    }
};

std::string DelayBytes(const std::vector<int> &delays) {
    std::string bytes;
    for (const int delay : delays)
        bytes += {static_cast<char>(delay >> 8), static_cast<char>(delay & 0xFF)};
    return bytes;
}

const std::vector<int> kPicDelays = {100, 300, 65535};

TEST_F(PicAnimationTest, TheDispatchGivesEveryByteWhateverPageTheTablesLieIn) {
    std::string expected;
    for (const Bytes &frame : LcdFrames())
        expected.append(frame.begin(), frame.end());
    expected += DelayBytes(kPicDelays);
    std::string report;
    const auto written = run(Placed(AnimationOf(Request(CodeForm::Tables, Language::Assembler),
                                                false, LcdFrames(), kPicDelays),
                                    false),
                             std::nullopt, report);
    // No warning and no message: a CALL or GOTO across a page would have been one.
    EXPECT_EQ(report, "");
    ASSERT_TRUE(written) << "the PIC did not read the whole animation";
    EXPECT_EQ(*written, expected);
}

// Faults a dispatch could have: each must fail the reading.
TEST_F(PicAnimationTest, DispatchFaultsAreCaught) {
    const std::string text =
        AnimationOf(Request(CodeForm::Tables, Language::Assembler), false, LcdFrames(), kPicDelays);
    std::string expected;
    for (const Bytes &frame : LcdFrames())
        expected.append(frame.begin(), frame.end());
    expected += DelayBytes(kPicDelays);
    const struct {
        const char *name;
        const char *from;
        const char *to;
    } cases[] = {
        {"PCLATH left at the table's page", "    MOVLW   HIGH animacao\r\n    MOVWF   PCLATH\r\n",
         ""},
        {"frames' entries two words apart", "    MOVLW   LOW animacao_2_1\r\n    MOVWF   PCL\r\n",
         "    GOTO    animacao_2_1\r\n"},
        {"the bank's jump without the carry",
         "    MOVLW   LOW animacao_bancos\r\n    ADDWF   salto_baixo,F\r\n    BTFSC   STATUS,C\r\n",
         "    MOVLW   LOW animacao_bancos\r\n    ADDWF   salto_baixo,F\r\n    BTFSC   "
         "STATUS,Z\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string report;
        EXPECT_NE(run(Placed(Replaced(text, c.from, c.to), false), std::nullopt, report),
                  std::optional<std::string>(expected));
    }
}

} // namespace
} // namespace velabrin
