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

// Holds the golden texts and also the programs that read or play an animation:
// leitura_animacao.asm, leitura.stc and toca_animacao.c. The macro has to come from the build as a
// string literal, since it is turned into a path here.
const fs::path kData = fs::path(VELABRIN_TEST_DATA_DIR) / "animation_code";

// Sets form and language and leaves the other fields at their defaults. The tests lean on those
// defaults: the name "animacao" that the MicroPython and assembler tests search for, CR LF line
// ends, and a display that takes the 504-byte LCD frames.
ConversionRequest Request(CodeForm form, Language language = Language::C) {
    ConversionRequest request;
    request.form = form;
    request.language = language;
    return request;
}

// Three LCD frames: bars on the left of every bank; then a byte alone, two bytes with a gap of
// three, the last byte of bank 2 and the first of bank 3 changed; then the bottom bank filled.
std::vector<Bytes> LcdFrames() {
    // 504 bytes are 6 banks of 84 columns, so byte i lies in bank i / 84 at column i % 84. The
    // loop sets columns 0 to 11 of each bank to 0xF0.
    Bytes first(504, 0);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = i % 84 < 12 ? 0xF0 : 0x00;
    Bytes second = first;
    // Columns 5, 9 and 13 of bank 0 have three unchanged bytes between one and the next, the
    // widest gap that a run still carries inside, as DeltaStepTest shows.
    second[5] = 0x11;
    second[9] = 0x22;
    second[13] = 0x23;
    second[84 * 2 + 83] = 0x33;
    second[84 * 3] = 0x44;
    Bytes third = second;
    // Bytes 420 to 503 held 0xF0 or 0x00 before, so each of them changes and the step from the
    // second frame carries a run of a whole 84-byte line.
    for (std::size_t i = 84 * 5; i < third.size(); ++i)
        third[i] = 0xAA;
    return {first, second, third};
}

// One delay in milliseconds for each frame of LcdFrames. They stay under 65536, so the forms that
// choose the width of their delays keep to 16 bits; rows that want 32 bits bring their own list.
const std::vector<int> kDelays = {100, 250, 40};

// Feeds the frames in order, each with the delay of the same index, so `delays` needs at least as
// many entries as `frames`. A request that the animation refuses shows up as a failure at the
// caller's test through problem(). EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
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

// One row of the golden table. `name` becomes the end of the test's name, so it must be unique and
// made of letters, digits or underscores; `golden` is a file name inside kData. The frames are not
// part of a row, as they are the LCD ones throughout, and `delays` must give one value for each of
// the three.
struct GoldenCase {
    const char *name;
    ConversionRequest request;
    bool delta;
    std::vector<int> delays;
    const char *golden;
};

// Takes the request by value and returns the changed copy, as Named and OnDisplay do, so the
// helpers can be nested inside a table row: Named(DecimalLf(Request(...)), "piscar").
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
    // The comparison covers the text from first byte to last, so a change in spacing, a comment or
    // a line end in the writer calls for a new golden file as well.
    EXPECT_EQ(AnimationOf(c.request, c.delta, LcdFrames(), c.delays), ReadText(kData / c.golden));
}

// Seven rows write whole frames and five write the stream of changes. The rows with 70000 among
// their delays reach the 32-bit delay type, which kDelays cannot.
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
                   "asm.txt"},
        GoldenCase{"stdintDelta", Request(CodeForm::Stdint), true, kDelays, "stdint_delta.txt"},
        GoldenCase{"arduinoDelta", Request(CodeForm::Arduino), true, kDelays, "arduino_delta.txt"},
        GoldenCase{"micropythonDelta", Request(CodeForm::MicroPython), true, kDelays,
                   "micropython_delta.txt"},
        GoldenCase{"cTablesDelta", Request(CodeForm::Tables), true, kDelays, "c_delta.txt"},
        GoldenCase{"asmDelta", Request(CodeForm::Tables, Language::Assembler), true, kDelays,
                   "asm_delta.txt"}),
    [](const ::testing::TestParamInfo<GoldenCase> &info) { return info.param.name; });

// The raw form has no place for delays or names: the result is exactly 3 * 504 = 1512 bytes,
// although AnimationOf hands over the delays too.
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
    // The line ends on both sides of the searched text pin it as a whole line, so neither a longer
    // name before it nor more text after the closing parenthesis would match.
    EXPECT_NE(text.find("\r\nanimacao_atrasos = (500,)\r\n"), std::string::npos) << text;
}

TEST(AnimationTextTest, PreviewHeadingNamesTheFrameAndItsDelay) {
    // The frame number is printed as given, so callers count from 1. The heading ends in a single
    // LF, and CompiledAnimationTest relies on that when it joins headings and previews into the
    // output it expects from the player.
    EXPECT_EQ(FramePreviewHeading(3, 10, 100), "quadro 3 de 10: 100 ms\n");
}

// The LCD frames' stream: the first frame whole, a step for each frame after it, and the step
// back.
Bytes LcdStream() {
    const std::vector<Bytes> frames = LcdFrames();
    Bytes stream = frames[0];
    // The modulus makes the last round wrap: with 3 frames, i = 1 and i = 2 append the steps to
    // frames 1 and 2, and i = 3 the step from frame 2 back to frame 0. An animation of n frames
    // thus has n steps.
    for (std::size_t i = 1; i <= frames.size(); ++i)
        AppendDeltaStep(stream, kLph7xxxDisplay, frames[i - 1], frames[i % frames.size()]);
    return stream;
}

// As in the raw form of whole frames, the delays leave no trace. The expected stream is built with
// AppendDeltaStep itself, so this test covers how the steps are put together, while DeltaStepTest
// covers the bytes within a step.
TEST(AnimationTextTest, RawDeltaIsTheStreamItself) {
    const Bytes stream = LcdStream();
    EXPECT_EQ(LcdAnimation(Request(CodeForm::Raw), true),
              std::string(stream.begin(), stream.end()));
}

// A run: line, column, count, then the bytes.
Bytes Run(std::uint8_t line, std::uint8_t column, const Bytes &values) {
    // The count is a single byte, so `values` may hold at most 255 bytes; the longest run used
    // here is one LCD line of 84.
    Bytes run{line, column, static_cast<std::uint8_t>(values.size())};
    run.insert(run.end(), values.begin(), values.end());
    return run;
}

Bytes Joined(const std::vector<Bytes> &pieces) {
    Bytes joined;
    for (const Bytes &piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

// One row for AppendDeltaStep on the LCD. The changes are made to the Numbered() frame, and
// `expected` is the complete step with its closing 0xFF, which stands alone when nothing changed.
struct StepCase {
    const char *name;
    std::vector<std::pair<std::size_t, std::uint8_t>> changes; // LCD byte, its new value
    Bytes expected;
};

void PrintTo(const StepCase &c, std::ostream *out) {
    *out << c.name;
}

// The frame the changes are made to: every byte its own position's low bits, so that the bytes
// a run carries unchanged show where they come from.
Bytes Numbered() {
    // Masking with 0x7F keeps the values within 0 to 127, and byte 200 for example holds 72. The
    // new values in the step rows have their top bit set (0xE1, 0xEE, 0xFF), so each listed change
    // really differs from what was there.
    Bytes bytes(504);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i & 0x7F);
    return bytes;
}

class DeltaStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(DeltaStepTest, WritesTheExactRuns) {
    const StepCase &c = GetParam();
    const Bytes from = Numbered();
    Bytes to = from;
    for (const auto &[at, value] : c.changes)
        to[at] = value;
    Bytes step;
    AppendDeltaStep(step, kLph7xxxDisplay, from, to);
    EXPECT_EQ(step, c.expected);
}

// Six runs of 84 bytes and one end mark for the whole step: 6 * (3 + 84) + 1 = 523 bytes.
// Adjoining lines are not merged, even when both change completely.
Bytes EveryByteChanged() {
    std::vector<Bytes> runs;
    for (std::uint8_t line = 0; line < 6; ++line)
        runs.push_back(Run(line, 0, Bytes(84, 0xFF)));
    // The end mark stands where the next run's line number would, so 0xFF cannot also be a line
    // number.
    runs.push_back({0xFF});
    return Joined(runs);
}

std::vector<std::pair<std::size_t, std::uint8_t>> WholeLine(std::size_t line) {
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
    for (std::size_t column = 0; column < 84; ++column)
        changes.push_back({line * 84 + column, 0xFF});
    return changes;
}

std::vector<std::pair<std::size_t, std::uint8_t>> EveryByte() {
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
    for (std::size_t at = 0; at < 504; ++at)
        changes.push_back({at, 0xFF});
    return changes;
}

// The gap rows sit on either side of the break-even point. With changes at 10 and 14, one run
// takes 3 + 5 = 8 bytes and two runs take 4 + 4 = 8, and the tie goes to one run. With changes at
// 10 and 15, one run would take 3 + 6 = 9 against 8, so the run is split.
INSTANTIATE_TEST_SUITE_P(
    FramePairs, DeltaStepTest,
    ::testing::Values(
        StepCase{"nothingChanged", {}, {0xFF}},
        StepCase{"oneByte", {{2 * 84 + 10, 0xEE}}, Joined({Run(2, 10, {0xEE}), {0xFF}})},
        // Three unchanged bytes cost what a new run costs: they go inside.
        StepCase{"gapOfThreeInsideTheRun",
                 {{10, 0xE1}, {14, 0xE2}},
                 Joined({Run(0, 10, {0xE1, 11, 12, 13, 0xE2}), {0xFF}})},
        StepCase{"gapOfFourStartsARun",
                 {{10, 0xE1}, {15, 0xE2}},
                 Joined({Run(0, 10, {0xE1}), Run(0, 15, {0xE2}), {0xFF}})},
        StepCase{"wholeLine", WholeLine(1), Joined({Run(1, 0, Bytes(84, 0xFF)), {0xFF}})},
        // Neighbours in the display's order, but a run stays within its line.
        StepCase{"lineEndAndNextLineStart",
                 {{83, 0xE1}, {84, 0xE2}},
                 Joined({Run(0, 83, {0xE1}), Run(1, 0, {0xE2}), {0xFF}})},
        StepCase{"lastByteOfTheDisplay", {{503, 0xE1}}, Joined({Run(5, 83, {0xE1}), {0xFF}})},
        StepCase{"everyByte", EveryByte(), EveryByteChanged()}),
    [](const ::testing::TestParamInfo<StepCase> &info) { return info.param.name; });

// Random frames, some alike, some with a few changes, some all new: the stream played step after
// step gives every frame, and the loop's step gives the first again.
TEST(DeltaStreamTest, PlaysBackEveryFrameOnEveryKindOfDisplay) {
    // The displays differ in size and line length; 122 pixels are not a whole number of bytes, and
    // 250 rows come close to the highest line number a step can hold.
    const DisplayDescription displays[] = {kLph7xxxDisplay, *DisplayNamed("ssd1306-128x64"),
                                           *DisplayNamed("st7920-128x64"),
                                           *DisplayNamed("epaper-122x250")};
    // The seed is fixed, and the standard defines the sequence of mt19937, so a failure comes back
    // with the same frames on the next run. The generator is shared by the displays: adding or
    // moving one changes the frames of those after it.
    std::mt19937 random(7);
    for (const DisplayDescription &display : displays) {
        SCOPED_TRACE(display.word);
        const std::size_t size = DisplayByteCount(display);
        std::vector<Bytes> frames{Bytes(size)};
        for (int i = 0; i < 12; ++i) {
            Bytes next = frames.back();
            // Kind 0 leaves the frame equal to the one before, which gives a step with nothing but
            // its end mark. Kind 1 changes up to 20 scattered bytes, fewer when a position repeats
            // or the value happens to match. Kind 3 inverts a stretch of up to 300 bytes, cut at
            // the end of the frame; inverted bytes always differ, so the stretch gives long runs
            // that must be split at line ends.
            const int kind = i % 4;
            if (kind == 1)
                for (int change = 0; change < 20; ++change)
                    next[random() % size] = static_cast<std::uint8_t>(random());
            else if (kind == 2)
                for (std::uint8_t &byte : next)
                    byte = static_cast<std::uint8_t>(random());
            else if (kind == 3)
                for (std::size_t at = random() % size, n = 0; n < 300 && at < size; ++n, ++at)
                    next[at] = static_cast<std::uint8_t>(~next[at]);
            frames.push_back(next);
        }
        Bytes stream = frames[0];
        for (std::size_t i = 1; i < frames.size(); ++i)
            AppendDeltaStep(stream, display, frames[i - 1], frames[i]);
        // Closes the loop, so the stream holds as many steps as there are frames: 13 for the blank
        // first frame and the 12 made from it.
        AppendDeltaStep(stream, display, frames.back(), frames[0]);

        // Playing starts as a firmware would: the first frame is copied from the head of the
        // stream, and the steps begin right after it, at offset `size`.
        Bytes shown(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
        std::size_t position = size;
        for (std::size_t i = 1; i <= frames.size(); ++i) {
            // ApplyDeltaStep changes `shown` in place and moves `position` to the next step. A
            // refused step leaves both as they were, so going on would only repeat the failure;
            // ASSERT ends the test there.
            ASSERT_TRUE(ApplyDeltaStep(stream, position, display, shown)) << "step " << i;
            EXPECT_EQ(shown, frames[i % frames.size()]) << "frame " << i % frames.size();
        }
        // Nothing may remain after the last step, which would mean that the writer and the reader
        // disagree about where a step ends.
        EXPECT_EQ(position, stream.size());
    }
}

// A step that must be refused, given without the byte that the test puts in front of it.
struct MalformedCase {
    const char *name;
    Bytes step;
};

void PrintTo(const MalformedCase &c, std::ostream *out) {
    *out << c.name;
}

class MalformedStepTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedStepTest, IsRefusedAndChangesNothing) {
    const MalformedCase &c = GetParam();
    // The leading byte makes the step start at offset 1, so the check on `position` tells an
    // untouched offset from one that was set back to zero.
    Bytes stream{0x55};
    stream.insert(stream.end(), c.step.begin(), c.step.end());
    // The values that the malformed runs carry differ from what Numbered holds at their targets
    // (bytes 84 and 85 hold 84 and 85, the run brings 1 and 2), so a run applied before the
    // refusal would show in the last comparison.
    Bytes shown = Numbered();
    std::size_t position = 1;
    EXPECT_FALSE(ApplyDeltaStep(stream, position, kLph7xxxDisplay, shown));
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(shown, Numbered());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MalformedStepTest,
    ::testing::Values(MalformedCase{"runPastTheLine", Joined({Run(0, 82, {1, 2, 3}), {0xFF}})},
                      MalformedCase{"columnPastTheLine", Joined({Run(0, 84, {1}), {0xFF}})},
                      MalformedCase{"countZero", {0, 5, 0, 0xFF}},
                      MalformedCase{"lineOutOfRange", Joined({Run(6, 0, {1}), {0xFF}})},
                      // A good run first: nothing of it may be applied.
                      MalformedCase{"noEnd", Run(1, 0, {1, 2})},
                      MalformedCase{"runCutShort", {1, 0, 5, 1, 2}},
                      MalformedCase{"runHeadCutShort", {1, 0}}, MalformedCase{"nothingAtAll", {}}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) { return info.param.name; });

TEST(DeltaStreamTest, StepOnBytesOfAnotherSizeIsRefused) {
    // A lone end mark is a valid step for a frame of 504 bytes, so the size of `shown`, one byte
    // short, is the one reason left for the refusal.
    const Bytes stream{0xFF};
    Bytes shown(503);
    std::size_t position = 0;
    EXPECT_FALSE(ApplyDeltaStep(stream, position, kLph7xxxDisplay, shown));
}

// One row for AnimationProblem. `refused` says whether a problem is expected; its wording is not
// compared, but is printed when the row fails.
struct ProblemCase {
    const char *name;
    ConversionRequest request;
    bool delta;
    std::size_t frames;
    int longestDelay;
    bool refused;
};

void PrintTo(const ProblemCase &c, std::ostream *out) {
    *out << c.name;
}

ConversionRequest OnDisplay(ConversionRequest request, DisplayDescription display) {
    request.display = display;
    return request;
}

ConversionRequest ImageOnly() {
    ConversionRequest request;
    request.imageOnly = true;
    return request;
}

const ConversionRequest kAsm = Request(CodeForm::Tables, Language::Assembler);

class AnimationProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(AnimationProblemTest, RefusesWhatTheFormCannotHold) {
    const ProblemCase &c = GetParam();
    const auto problem = AnimationProblem(c.request, c.delta, c.frames, c.longestDelay);
    EXPECT_EQ(problem.has_value(), c.refused) << problem.value_or("");
    // What the frames do not decide is refused before them.
    if (c.frames == 1 && c.longestDelay == 100) {
        // With one frame and a delay of 100 ms, neither can be the cause of a refusal, so the call
        // made before any frame is known must give the same answer, message included. Rows with
        // other counts or delays are left out because the short call cannot know about them.
        EXPECT_EQ(AnimationProblem(c.request, c.delta), problem);
    }
}

// Limits are tested in pairs, the last value accepted and one refused. Column and count of a run
// are single bytes, so pages of 255 bytes pass with changes and 256 do not, and 296 rows are
// refused with changes but pass without. Assembler takes 256 frames and delays up to 65535. Its
// longest label adds 19 characters to the name: 13 + 19 = 32 fits and 14 + 19 = 33 does not. A
// name may be taken in one language and free in another: "quadro" is refused in assembler and
// accepted in C.
INSTANTIATE_TEST_SUITE_P(
    Requests, AnimationProblemTest,
    ::testing::Values(
        ProblemCase{"stdint", Request(CodeForm::Stdint), false, 1, 100, false},
        ProblemCase{"xbmIsOnePicture", Request(CodeForm::Xbm), false, 1, 100, true},
        ProblemCase{"gfxIsOnePicture", Request(CodeForm::Gfx), false, 1, 100, true},
        ProblemCase{"imageOnlyNamesNoFrames", ImageOnly(), false, 1, 100, true},
        ProblemCase{"noFrames", Request(CodeForm::Stdint), false, 0, 0, true},
        ProblemCase{"deltaOn250Rows",
                    OnDisplay(Request(CodeForm::Stdint), *DisplayNamed("epaper-122x250")), true, 1,
                    100, false},
        ProblemCase{"deltaOn296Rows",
                    OnDisplay(Request(CodeForm::Stdint), *DisplayNamed("epaper-128x296")), true, 1,
                    100, true},
        ProblemCase{"deltaOnPagesOf255Bytes",
                    OnDisplay(Request(CodeForm::Raw),
                              *DisplayOfSize(255, 8, ByteRun::PageColumnsTopBit0).display),
                    true, 1, 100, false},
        ProblemCase{"deltaOnPagesOf256Bytes",
                    OnDisplay(Request(CodeForm::Raw),
                              *DisplayOfSize(256, 8, ByteRun::PageColumnsTopBit0).display),
                    true, 1, 100, true},
        ProblemCase{"296RowsWithoutDelta",
                    OnDisplay(Request(CodeForm::Stdint), *DisplayNamed("epaper-128x296")), false, 1,
                    100, false},
        ProblemCase{"asm256Frames", kAsm, false, 256, 100, false},
        ProblemCase{"asm257Frames", kAsm, false, 257, 100, true},
        ProblemCase{"stdint257Frames", Request(CodeForm::Stdint), false, 257, 100, false},
        ProblemCase{"asmDelayOfTwoBytes", kAsm, true, 1, 65535, false},
        ProblemCase{"asmDelayPastTwoBytes", kAsm, true, 1, 65536, true},
        ProblemCase{"stdintDelayPastTwoBytes", Request(CodeForm::Stdint), false, 1, 655350, false},
        // NAME_atraso_baixo_dados, the longest label, within 32 characters.
        ProblemCase{"asmNameOf13", Named(kAsm, "nome_de_13_le"), false, 1, 100, false},
        ProblemCase{"asmNameOf14", Named(kAsm, "nome_de_14_let"), false, 1, 100, true},
        ProblemCase{"stdintNameOf24", Named(Request(CodeForm::Stdint), "nome_de_vinte_e_quatro_x"),
                    false, 1, 100, false},
        ProblemCase{"asmNamedAsARegister", Named(kAsm, "quadro"), false, 1, 100, true},
        ProblemCase{"asmNamedAsAnInstruction", Named(kAsm, "RETLW"), false, 1, 100, true},
        ProblemCase{"asmNamedAsTheStatusRegister", Named(kAsm, "STATUS"), false, 1, 100, true},
        ProblemCase{"cNamedQuadro", Named(Request(CodeForm::Tables), "quadro"), false, 1, 100,
                    false},
        ProblemCase{"stdintNamedAsTheDelaysType", Named(Request(CodeForm::Stdint), "uint16_t"),
                    false, 1, 100, true},
        ProblemCase{"micropythonNamedBytes", Named(Request(CodeForm::MicroPython), "bytes"), true,
                    1, 100, true}),
    [](const ::testing::TestParamInfo<ProblemCase> &info) { return info.param.name; });

// The assembler on gpsim's PIC16F877A: tests/data/animation_code/leitura_animacao.asm reads every
// byte through the frame dispatch (or the stream through NAME_le) and the delays, writing each to
// PORTB, and checks PCLATH after every call.
class PicAnimationTest : public testing::FolderTest {
protected:
    PicAnimationTest() : FolderTest("velabrin_pic_animation") {}

    void SetUp() override {
        // The macros are empty strings when the build did not find the tools. GTEST_SKIP returns
        // from SetUp, so the base class's SetUp is not run and the test body is not entered.
        if (*VELABRIN_GPASM == '\0' || *VELABRIN_GPSIM == '\0')
            GTEST_SKIP() << "gpasm or gpsim not found (Debian packages gputils and gpsim)";
        FolderTest::SetUp();
    }

    // The text with ORG before its parts, so that the dispatch, the delays and the frames' tables
    // each cross a 256-word boundary and the frames lie on three of the four 2K pages, none on
    // the dispatch's.
    static std::string Placed(std::string text, bool delta) {
        // 0x0FD8 lies 40 words before 0x1000, which is both a 256-word and a 2K page boundary, so
        // whatever comes first in the text runs across it. The stream of changes has no parts by
        // frame and keeps this single ORG.
        text = "    ORG     0x0FD8\r\n" + text;
        if (delta)
            return text;
        // The markers are the generated comment lines, matched with their CR LF, so a change in
        // those comments must be made here too. 0x07E0 is 32 words before the page boundary at
        // 0x0800 and 0x17F8 is 8 words before the one at 0x1800, so the first bank of frames 1 and
        // 3 is split by a page.
        text = Replaced(text, "; quadro 1\r\n", "    ORG     0x07E0\r\n; quadro 1\r\n");
        text = Replaced(text, "; quadro 2\r\n", "    ORG     0x1100\r\n; quadro 2\r\n");
        return Replaced(text, "; quadro 3\r\n", "    ORG     0x17F8\r\n; quadro 3\r\n");
    }

    // gpasm's report; the PORTB writes, or nothing when the program did not reach its end.
    std::optional<std::string> run(const std::string &animation,
                                   std::optional<std::size_t> streamBytes, std::string &report) {
        // Works in the test's own folder in a fixed order: writes the animation, copies the
        // reading program beside it, assembles, simulates, then reads the log of port writes.
        // Binary mode keeps the CR LF of the generated text as it is.
        std::ofstream(m_folder / "animacao.inc", std::ios::binary) << animation;
        std::vector<std::string> assemble{VELABRIN_GPASM};
        // A stream size selects the reading by changes. The point before the number marks it as
        // decimal for gpasm, whose default radix is hexadecimal: 100 without it would be read as
        // 256.
        if (streamBytes)
            assemble.insert(assemble.end(), {"-D", "MUDANCAS", "-D",
                                             "BYTES_MUDANCAS=." + std::to_string(*streamBytes)});
        // DispatchFaultsAreCaught calls run() several times in one folder, and without this option
        // the second copy would throw.
        fs::copy_file(kData / "leitura_animacao.asm", m_folder / "leitura_animacao.asm",
                      fs::copy_options::overwrite_existing);
        assemble.push_back("leitura_animacao.asm");
        const ProcessOutcome assembled = testing::RunIn(m_folder, assemble);
        // Both outputs of gpasm are kept, because a warning does not change its exit status;
        // callers compare the report with an empty text to catch one.
        report = assembled.out + assembled.err;
        EXPECT_EQ(assembled.status, 0) << report;
        const ProcessOutcome simulated = testing::RunIn(
            m_folder, {VELABRIN_GPSIM, "-i", "-S", "disable", "-s", "leitura_animacao.cod", "-I",
                       (kData / "leitura.stc").string()});
        // The message printed at the end of the program is what tells a complete reading from one
        // that went astray. It has to match the text that the program or its gpsim script prints,
        // accents included.
        if (simulated.out.find("Message:leitura: fim da animação") == std::string::npos)
            return std::nullopt;
        const std::string log = ReadText(m_folder / "portb.log");
        return testing::PortWrites(log, "portb");
    }
};

// High byte first, as the reading program sends them to PORTB: 300 is 0x012C and gives 0x01, 0x2C.
// Two bytes hold delays up to 65535.
std::string DelayBytes(const std::vector<int> &delays) {
    std::string bytes;
    for (const int delay : delays)
        bytes += {static_cast<char>(delay >> 8), static_cast<char>(delay & 0xFF)};
    return bytes;
}

// Chosen for their bytes: 100 has a zero high byte, 300 needs both bytes, and 65535 is the largest
// delay that the assembler form accepts.
const std::vector<int> kPicDelays = {100, 300, 65535};

TEST_F(PicAnimationTest, TheDispatchGivesEveryByteWhateverPageTheTablesLieIn) {
    // The order follows the reading program: the bytes of the frames first, then the delays. The
    // comparison thus checks values, order and count together.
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
    // What a correct reading gives. Each altered text below has to end in something else.
    std::string expected;
    for (const Bytes &frame : LcdFrames())
        expected.append(frame.begin(), frame.end());
    expected += DelayBytes(kPicDelays);
    // Each `from` must match the generated code to the byte. A write to PCL takes the upper bits
    // of the address from PCLATH, so without the first pair the jump uses a stale page. GOTO is
    // one word where the original entry takes two, which shifts the entries that a computed jump
    // counts on. Testing Z in place of C loses the carry of the low byte's sum: 0xF8 + 0x10 leaves
    // 0x08 and sets C.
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
        // Two outcomes count as caught: wrong bytes, or no value because the program did not reach
        // its end. The altered text must still assemble, as run() expects a zero status from
        // gpasm.
        EXPECT_NE(run(Placed(Replaced(text, c.from, c.to), false), std::nullopt, report),
                  std::optional<std::string>(expected));
    }
}

TEST_F(PicAnimationTest, TheStreamReaderGivesEveryByteAcrossThePages) {
    // The same stream serves twice: its size tells the reading program how many bytes to ask for,
    // and its content, followed by the delays, is what PORTB must have received.
    const Bytes stream = LcdStream();
    std::string report;
    // From 0x0FD8 on, the stream's table crosses the boundary of pages 1 and 2.
    const auto written = run(Placed(AnimationOf(Request(CodeForm::Tables, Language::Assembler),
                                                true, LcdFrames(), kPicDelays),
                                    true),
                             stream.size(), report);
    EXPECT_EQ(report, "");
    ASSERT_TRUE(written) << "the PIC did not read the whole stream";
    EXPECT_EQ(*written, std::string(stream.begin(), stream.end()) + DelayBytes(kPicDelays));
}

// The stdint text compiled with gcc as strictly as a firmware's build, and played by
// tests/data/animation_code/toca_animacao.c, frame by frame or step by step: each frame it shows
// must be the preview of the bytes given.
struct PlayCase {
    // `display` is a catalogue word for DisplayNamed, and `delta` chooses between playing whole
    // frames and playing the stream of changes.
    const char *name;
    const char *display;
    bool delta;
};

void PrintTo(const PlayCase &c, std::ostream *out) {
    *out << c.name;
}

// FolderTest is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class CompiledAnimationTest : public testing::FolderTest,
                              public ::testing::WithParamInterface<PlayCase> {
protected:
    CompiledAnimationTest() : FolderTest("velabrin_compiled_animation") {}

    // What the program printed, built with `fault` planted (0: none).
    ProcessOutcome play(const PlayCase &c, const std::vector<Bytes> &frames,
                        const std::vector<int> &delays, int fault) const {
        const DisplayDescription display = *DisplayNamed(c.display);
        ConversionRequest request = Request(CodeForm::Stdint);
        request.display = display;
        // The generated text and the player are joined into one source file, so the player uses
        // the arrays and their types directly, with no header or linking between them.
        std::ofstream(m_folder / "toca.c", std::ios::binary)
            << AnimationOf(request, c.delta, frames, delays) << "\r\n"
            << ReadText(kData / "toca_animacao.c");
        // The player learns the size and byte layout of the display from these definitions, not
        // from the animation: LINHAS is 0 for a display laid out in pages and 1 otherwise. With
        // -Werror, a warning in the generated code is enough to fail the build.
        std::vector<std::string> build{VELABRIN_CC,
                                       "-std=c99",
                                       "-pedantic",
                                       "-Wall",
                                       "-Wextra",
                                       "-Werror",
                                       "-DLARGURA=" + std::to_string(display.width),
                                       "-DALTURA=" + std::to_string(display.height),
                                       InPages(display.run) ? "-DLINHAS=0" : "-DLINHAS=1",
                                       "-DFALHA=" + std::to_string(fault)};
        if (c.delta)
            build.push_back("-DMUDANCAS");
        build.insert(build.end(), {"toca.c", "-o", "toca"});
        const ProcessOutcome built = testing::RunIn(m_folder, build);
        EXPECT_EQ(built.status, 0) << built.err << built.out;
        // The program is named by its path in the folder, so it is not looked up in PATH. Its exit
        // status and output go back to the caller, since a planted fault is judged there.
        return testing::RunIn(m_folder, {(m_folder / "toca").string()});
    }
};

// Frames of the display's size, each with a few bytes changed from the one before, one equal to
// the one before.
std::vector<Bytes> RandomFrames(const DisplayDescription &display, std::size_t count) {
    std::mt19937 random(11);
    const std::size_t size = DisplayByteCount(display);
    std::vector<Bytes> frames{Bytes(size)};
    for (auto &byte : frames[0])
        byte = static_cast<std::uint8_t>(random());
    while (frames.size() < count) {
        Bytes next = frames.back();
        // With two frames made, the next stays a plain copy, so frames[2] equals frames[1] and the
        // stream of changes contains a step that changes nothing. The other frames change up to 40
        // bytes.
        if (frames.size() != 2)
            for (int change = 0; change < 40; ++change)
                next[random() % size] = static_cast<std::uint8_t>(random());
        frames.push_back(next);
    }
    return frames;
}

TEST_P(CompiledAnimationTest, EachFrameShownIsThePreviewOfItsBytes) {
    if (*VELABRIN_CC == '\0')
        GTEST_SKIP() << "no C compiler (gcc)";
    const PlayCase &c = GetParam();
    const DisplayDescription display = *DisplayNamed(c.display);
    const std::vector<Bytes> frames = RandomFrames(display, 5);
    // One delay for each of the five frames. 70000 forces the 32-bit delay type, and 0 checks that
    // a frame without a wait is still shown.
    const std::vector<int> delays{100, 40, 70000, 0, 250};
    std::string expected;
    for (std::size_t k = 0; k < frames.size(); ++k)
        expected +=
            FramePreviewHeading(k + 1, frames.size(), delays[k]) + PreviewText(display, frames[k]);
    // The stream's last step goes back to the first frame.
    if (c.delta)
        expected +=
            FramePreviewHeading(1, frames.size(), delays[0]) + PreviewText(display, frames[0]);

    const ProcessOutcome played = play(c, frames, delays, 0);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, expected);
    // A firmware's faults: the proof must see them.
    for (const int fault : {1, 2}) {
        // Fault 1 concerns the application of steps, and whole frames have none, so that build
        // would print the expected text and fail the comparison below.
        if (fault == 1 && !c.delta)
            continue;
        SCOPED_TRACE(fault == 1 ? "each step applied to the first frame" : "a frame skipped");
        EXPECT_NE(play(c, frames, delays, fault).out, expected);
    }
}

// The three displays cover layouts in pages and in rows. The LCD and the row display are played
// both ways, the OLED by changes alone.
INSTANTIATE_TEST_SUITE_P(Displays, CompiledAnimationTest,
                         ::testing::Values(PlayCase{"lcdFrames", "lph7xxx", false},
                                           PlayCase{"lcdChanges", "lph7xxx", true},
                                           PlayCase{"rowsFrames", "st7920-128x64", false},
                                           PlayCase{"rowsChanges", "st7920-128x64", true},
                                           PlayCase{"oledChanges", "ssd1306-128x64", true}),
                         [](const auto &info) { return info.param.name; });

// The parameter is `delta`: false for whole frames, true for the stream of changes.
class ArduinoAnimationTest : public testing::FolderTest,
                             public ::testing::WithParamInterface<bool> {
protected:
    ArduinoAnimationTest() : FolderTest("velabrin_arduino_animation") {}
};

// What a sketch builds: avr-libc's pgm_read_byte and pgm_read_word or dword, no warning.
TEST_P(ArduinoAnimationTest, AvrGccCompilesItWithoutAWarning) {
    if (*VELABRIN_AVR_GCC == '\0')
        GTEST_SKIP() << "avr-gcc not found (Debian package gcc-avr)";
    const bool delta = GetParam();
    // The two lists lead to the two widths of delay: 250 fits in 16 bits and is read with
    // pgm_read_word, 70000 needs 32 and pgm_read_dword. The second delay is the longest in both
    // lists, so delays[1] is enough to choose the reader below.
    for (const std::vector<int> &delays : {kDelays, std::vector<int>{100, 70000, 40}}) {
        SCOPED_TRACE(delays[1]);
        // The small functions added after the text read the tables as a sketch would, so the
        // compiler also checks their names and shape: animacao[k][i] with two indexes for frames,
        // animacao_mudancas[i] with one for the stream.
        std::ofstream(m_folder / "animacao.c", std::ios::binary)
            << AnimationOf(Request(CodeForm::Arduino), delta, LcdFrames(), delays)
            << (delta
                    ? "uint8_t valor(uint16_t i) { return pgm_read_byte(&animacao_mudancas[i]); }\n"
                    : "uint8_t valor(uint8_t k, uint16_t i) { return "
                      "pgm_read_byte(&animacao[k][i]); }\n")
            << (delays[1] > 65535 ? "uint32_t atraso(uint8_t k) { return "
                                    "pgm_read_dword(&animacao_atrasos[k]); }\n"
                                  : "uint16_t atraso(uint8_t k) { return "
                                    "pgm_read_word(&animacao_atrasos[k]); }\n");
        // With -c the compiler stops at the object file, so the text needs no main.
        const auto built = testing::RunIn(
            m_folder, {VELABRIN_AVR_GCC, "-mmcu=atmega328p", "-Os", "-std=c99", "-pedantic",
                       "-Wall", "-Wextra", "-Werror", "-c", "animacao.c", "-o", "animacao.o"});
        EXPECT_EQ(built.status, 0) << built.err << built.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ArduinoAnimationTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "changes" : "frames"; });

} // namespace
} // namespace velabrin
