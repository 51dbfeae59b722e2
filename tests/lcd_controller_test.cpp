// The LCD controller model and the gpsim log reader, on hand-made pin sequences: the proof that
// the demo firmware works is only as good as these.

#include "pcd8544.h"
#include "pin_trace.h"
#include "support/serial_wires.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velabrin {
namespace {

// One-letter levels keep an LcdPins literal readable as a row of five pins. RES stands first, SDIN
// and SCLK last: {H, L, L, H, H} has those three high and the other two low.
constexpr PinLevel L = PinLevel::Low;
constexpr PinLevel H = PinLevel::High;
// A level of its own, neither low nor high. The cases below feed it in on purpose, and the log
// reader reports it for pins whose state it cannot tell yet.
constexpr PinLevel U = PinLevel::Undefined;

using Wires = testing::SerialWires<Pcd8544>;

// Drops the data-or-command flag of each byte, which SerialTest compares in a list of its own, so
// a failure tells a wrong value from a wrong flag.
std::vector<std::uint8_t> Values(const Pcd8544 &lcd) {
    std::vector<std::uint8_t> values;
    for (const Pcd8544::Byte &byte : lcd.received())
        values.push_back(byte.value);
    return values;
}

// What the serial interface makes of pins that move in odd ways.
struct SerialCase {
    const char *name;
    // Runs after the reset pulse that the test gives, so a case moves the pins of a chip that has
    // already been reset.
    std::function<void(Wires &)> drive;
    std::vector<std::uint8_t> received;
    // One flag for each entry of `received`, in the same order: true where the chip took the byte
    // as data, false for a command.
    std::vector<bool> asData;
    // Compared as a count only; the texts of the problems are printed when the counts differ, and
    // no case pins their wording.
    std::size_t problems;
};

class SerialTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialTest, TakesTheBytesTheDatasheetSays) {
    const SerialCase &c = GetParam();
    Wires wires;
    wires.pulseReset();
    c.drive(wires);
    EXPECT_EQ(Values(wires.chip()), c.received);
    std::vector<bool> asData;
    for (const Pcd8544::Byte &byte : wires.chip().received())
        asData.push_back(byte.data);
    EXPECT_EQ(asData, c.asData);
    // The lambda is part of the failure message, so it runs only when the counts differ, and then
    // lists what the chip complained about.
    EXPECT_EQ(wires.chip().problems().size(), c.problems) << [&] {
        std::string all;
        for (const std::string &problem : wires.chip().problems())
            all += problem + '\n';
        return all;
    }();
}

// Clocks the bits in the order written and leaves DC and SCE to the caller, which lets a case
// change either of them in the middle of a byte.
void Bits(Wires &w, std::initializer_list<int> bits) {
    for (int b : bits)
        w.bit(b != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pins, SerialTest,
    ::testing::Values(SerialCase{"MostSignificantBitFirst",
                                 [](Wires &w) {
                                     w.set(&LcdPins::dc, H);
                                     w.set(&LcdPins::sce, L);
                                     // 1000 0011 read from the top bit down is 0x83. Taken the
                                     // other way round, the same bits would give 0xC1, so the
                                     // value tells the two orders apart.
                                     Bits(w, {1, 0, 0, 0, 0, 0, 1, 1});
                                 },
                                 {0x83},
                                 {true},
                                 0},
                      SerialCase{"DcCountsOnlyAtTheEighthBit",
                                 [](Wires &w) {
                                     w.set(&LcdPins::dc, H);
                                     w.set(&LcdPins::sce, L);
                                     // Seven bits go in with DC high, then DC falls before the
                                     // eighth: 0010 000 and 1 make 0x21, and it must count as a
                                     // command. The next byte ends with DC high and is data.
                                     Bits(w, {0, 0, 1, 0, 0, 0, 0});
                                     w.set(&LcdPins::dc, L);
                                     Bits(w, {1});
                                     w.set(&LcdPins::dc, H);
                                     Bits(w, {0, 0, 0, 0, 0, 0, 0, 1});
                                 },
                                 {0x21, 0x01},
                                 {false, true},
                                 0},
                      SerialCase{"SceHighMidByteStartsAgainAtBit7",
                                 [](Wires &w) {
                                     w.set(&LcdPins::sce, L);
                                     Bits(w, {1, 1, 1});
                                     // Raising SCE here throws away the three ones and counts as
                                     // one problem. Had they been kept, the first five bits of
                                     // 0x5A would have completed 1110 1011, or 0xEB.
                                     w.set(&LcdPins::sce, H);
                                     w.send(0x5A, true);
                                 },
                                 {0x5A},
                                 {true},
                                 1},
                      SerialCase{"SceLowThroughSeveralBytes",
                                 [](Wires &w) {
                                     w.set(&LcdPins::dc, H);
                                     w.set(&LcdPins::sce, L);
                                     // Sixteen clocks under a single low SCE must split after the
                                     // eighth: 1100 0000 is 0xC0 and 0000 0011 is 0x03.
                                     Bits(w, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1});
                                 },
                                 {0xC0, 0x03},
                                 {true, true},
                                 0},
                      SerialCase{"ClockIgnoredWhileSceHigh",
                                 [](Wires &w) {
                                     // Eight clocks that would spell 0xAA if the chip listened.
                                     // They must leave neither a byte nor a problem, nor a bit
                                     // that would shift the 0x0C sent next.
                                     Bits(w, {1, 0, 1, 0, 1, 0, 1, 0});
                                     w.send(0x0C, false);
                                 },
                                 {0x0C},
                                 {false},
                                 0},
                      SerialCase{"ResetMidByteDropsTheBits",
                                 [](Wires &w) {
                                     w.set(&LcdPins::sce, L);
                                     Bits(w, {1, 1, 1, 1});
                                     // Unlike a rise of SCE in mid-byte, a reset that cuts a byte
                                     // short is no problem. If the four ones survived it, the
                                     // first byte would read 0xF2 instead of 0x21.
                                     w.pulseReset();
                                     Bits(w, {0, 0, 1, 0, 0, 0, 0, 1});
                                 },
                                 {0x21},
                                 {false},
                                 0},
                      SerialCase{"UndefinedSdinLosesTheByte",
                                 [](Wires &w) {
                                     w.set(&LcdPins::sce, L);
                                     Bits(w, {0, 0, 0, 0});
                                     // This fifth bit is clocked by hand because Bits sends only
                                     // zeros and ones. With four bits before it and three after,
                                     // the chip sees a full eight clocks and must still deliver no
                                     // byte.
                                     w.set(&LcdPins::sdin, U);
                                     w.set(&LcdPins::sclk, H);
                                     w.set(&LcdPins::sclk, L);
                                     Bits(w, {1, 1, 0});
                                 },
                                 {},
                                 {},
                                 1},
                      SerialCase{
                          "SdinMovingWithTheClockIsARace",
                          [](Wires &w) {
                              w.set(&LcdPins::sce, L);
                              w.set(&LcdPins::sdin, L);
                              // SDIN and SCLK were both low, so they rise in the same step and the
                              // bit could be read as old or new. The model must report that
                              // instead of choosing a value.
                              w.setAll(LcdPins{H, L, L, H, H}); // SDIN and SCLK in one port write
                          },
                          {},
                          {},
                          1},
                      SerialCase{"NothingWhileResIsUndefined",
                                 [](Wires &w) {
                                     w.set(&LcdPins::res, U);
                                     // The byte is eight bits long and eight problems are
                                     // expected, while nothing of it may count as received.
                                     w.send(0x21, false);
                                 },
                                 {},
                                 {},
                                 8}),
    [](const ::testing::TestParamInfo<SerialCase> &info) { return info.param.name; });

TEST(Pcd8544Test, NoResetPulseIsNoticed) {
    Pcd8544 lcd;
    // RES high from the start is not a reset. The pulse needs a low level and then the rise from
    // it, which the next two steps supply one at a time.
    lcd.apply(LcdPins{H, H, L, L, L});
    EXPECT_FALSE(lcd.wasReset());
    lcd.apply(LcdPins{L, H, L, L, L});
    EXPECT_FALSE(lcd.wasReset()) << "still held in reset";
    lcd.apply(LcdPins{H, H, L, L, L});
    EXPECT_TRUE(lcd.wasReset());
}

// Commands and data, sent by a serial sender that works: where the bytes land and what the
// registers hold afterwards.
struct CommandCase {
    const char *name;
    // The flag is what SerialWires::send takes as its second argument: true sends the byte with DC
    // as data, false as a command.
    std::vector<std::pair<std::uint8_t, bool>> bytes; // value, data
    // The address after the last byte, which is where the next data byte would land, not where the
    // last one did.
    int x;
    int y;
    // Only the cells listed are compared. A case that writes no data leaves this empty and is
    // judged by the address and the problems.
    std::vector<std::tuple<int, int, std::uint8_t>> ram; // x, bank, value
    std::size_t problems;
};

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, AddressesAndRegisters) {
    const CommandCase &c = GetParam();
    Wires wires;
    wires.pulseReset();
    // The bytes go through the same chip in order, so an addressing mode or an instruction set
    // chosen by one holds for those after it.
    for (const auto &[value, data] : c.bytes)
        wires.send(value, data);
    const Pcd8544 &lcd = wires.chip();
    EXPECT_EQ(lcd.x(), c.x);
    EXPECT_EQ(lcd.y(), c.y);
    for (const auto &[x, bank, value] : c.ram)
        EXPECT_EQ(lcd.ram(x, bank), value) << "x " << x << ", bank " << bank;
    EXPECT_EQ(lcd.problems().size(), c.problems);
}

// Values for the flag in CommandCase::bytes, short enough to stand beside each byte in the table
// below.
constexpr bool C = false;
constexpr bool D = true;

// The low bits of a command carry its operand: 0x43 is bank 3, 0xA0 is 0x80 + 32 for column 32,
// and 0xD3 is 0x80 + 83 for the last column. Data then moves the address on: after column 83 of
// bank 2 comes column 0 of bank 3, so x ends at 1 once a second byte is written. Bank 6 and
// columns 84 and 127 do not exist, so 0x46, 0xD4 and 0xFF give three problems and leave the
// address at column 5, bank 2.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CommandTest,
    ::testing::Values(
        CommandCase{"DataStartsAtTheResetAddress",
                    {{0x11, D}, {0x22, D}},
                    2,
                    0,
                    {{0, 0, 0x11}, {1, 0, 0x22}},
                    0},
        CommandCase{"SetYAndX", {{0x43, C}, {0xA0, C}, {0x7E, D}}, 33, 3, {{32, 3, 0x7E}}, 0},
        CommandCase{"HorizontalWrapsToTheNextBank",
                    {{0x42, C}, {0xD3, C}, {0xAA, D}, {0xBB, D}},
                    1,
                    3,
                    {{83, 2, 0xAA}, {0, 3, 0xBB}},
                    0},
        CommandCase{"HorizontalWrapsFromTheLastAddressToTheFirst",
                    {{0x45, C}, {0xD3, C}, {0xAA, D}, {0xBB, D}},
                    1,
                    0,
                    {{83, 5, 0xAA}, {0, 0, 0xBB}},
                    0},
        CommandCase{"VerticalGoesDownTheColumn",
                    {{0x22, C}, {0x44, C}, {0x8A, C}, {0x01, D}, {0x02, D}, {0x03, D}},
                    11,
                    1,
                    {{10, 4, 0x01}, {10, 5, 0x02}, {11, 0, 0x03}},
                    0},
        CommandCase{"VerticalWrapsFromTheLastAddressToTheFirst",
                    {{0x22, C}, {0x45, C}, {0xD3, C}, {0x01, D}, {0x02, D}},
                    0,
                    1,
                    {{83, 5, 0x01}, {0, 0, 0x02}},
                    0},
        CommandCase{"ExtendedSetReadsAddressesAsVopAndReserved",
                    {{0x21, C}, {0xC5, C}, {0x43, C}, {0x20, C}, {0x99, D}},
                    1,
                    0,
                    {{0, 0, 0x99}},
                    1},
        CommandCase{"AddressesPastTheGlassAreRefused",
                    {{0x42, C}, {0x85, C}, {0x46, C}, {0xD4, C}, {0xFF, C}, {0x5F, D}},
                    6,
                    2,
                    {{5, 2, 0x5F}},
                    3},
        CommandCase{"ReservedCommandsChangeNothing",
                    {{0x01, C}, {0x0A, C}, {0x30, C}, {0x41, C}, {0x00, C}},
                    0,
                    1,
                    {},
                    3}),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

TEST(Pcd8544Test, ExtendedRegisters) {
    Wires wires;
    wires.pulseReset();
    // 0x21 opens the extended set, where 0xB8 is 0x80 + 0x38 for the voltage, 0x06 is 0x04 + 2 for
    // the temperature coefficient and 0x13 is 0x10 + 3 for the bias. The closing 0x20 returns to
    // the basic set and must leave those three alone.
    wires.commands({0x21, 0xB8, 0x06, 0x13, 0x20});
    EXPECT_EQ(wires.chip().vop(), 0x38);
    EXPECT_EQ(wires.chip().temperatureCoefficient(), 2);
    EXPECT_EQ(wires.chip().bias(), 3);
    EXPECT_FALSE(wires.chip().extendedInstructions());
    EXPECT_FALSE(wires.chip().powerDown());
    EXPECT_TRUE(wires.chip().problems().empty());
}

// What the glass shows of a RAM with a single pixel set (x 5, row 9: bank 1, bit 1).
struct ShowCase {
    const char *name;
    std::vector<std::uint8_t> commands;
    bool setPixel;
    // What a pixel whose RAM bit is clear must show. It differs from plain "off" in the all-on and
    // inverse modes.
    bool otherPixel;
};

class ShowTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowTest, DisplayControlAndPowerDown) {
    const ShowCase &c = GetParam();
    Wires wires;
    wires.pulseReset();
    // Bank 1 and column 5. The byte 0x02 sent next sets bit 1 there, which is row 1 × 8 + 1 = 9.
    wires.commands({0x41, 0x85});
    wires.data({0x02});
    // Sent after the RAM is filled, so the modes are shown to change only what the glass displays
    // of it. The chip is still powered down from the reset until 0x20 arrives.
    for (std::uint8_t command : c.commands)
        wires.send(command, false);
    EXPECT_EQ(wires.chip().pixelOn(5, 9), c.setPixel);
    // Row 8 is bit 0 of the very byte that was written, and (83, 47) is a corner no byte touched;
    // both must look alike.
    EXPECT_EQ(wires.chip().pixelOn(5, 8), c.otherPixel);
    EXPECT_EQ(wires.chip().pixelOn(83, 47), c.otherPixel);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ShowTest,
    ::testing::Values(ShowCase{"AfterResetPoweredDown", {}, false, false},
                      ShowCase{"PoweredUpButBlank", {0x20}, false, false},
                      ShowCase{"Normal", {0x20, 0x0C}, true, false},
                      ShowCase{"AllOn", {0x20, 0x09}, true, true},
                      ShowCase{"Inverse", {0x20, 0x0D}, false, true},
                      ShowCase{"PowerDownHidesANormalDisplay", {0x20, 0x0C, 0x24}, false, false},
                      ShowCase{"ExtendedSetLeavesTheModeAlone", {0x20, 0x0C, 0x21}, true, false}),
    [](const ::testing::TestParamInfo<ShowCase> &info) { return info.param.name; });

TEST(Pcd8544Test, ResetClearsRegistersButNotRam) {
    Wires wires;
    wires.pulseReset();
    // Moves each register checked below away from its reset value before the second pulse: voltage
    // 0x40, temperature coefficient 1, bias 4, vertical addressing, inverse mode, bank 2 and
    // column 16. Without that the checks would pass on a chip that resets nothing.
    wires.commands({0x21, 0xC0, 0x05, 0x14, 0x22, 0x0D, 0x42, 0x90});
    wires.data({0x77});
    wires.pulseReset();
    const Pcd8544 &lcd = wires.chip();
    EXPECT_TRUE(lcd.powerDown());
    EXPECT_FALSE(lcd.verticalAddressing());
    EXPECT_FALSE(lcd.extendedInstructions());
    EXPECT_EQ(lcd.mode(), Pcd8544::Mode::Blank);
    EXPECT_EQ(lcd.x(), 0);
    EXPECT_EQ(lcd.y(), 0);
    EXPECT_EQ(lcd.vop(), 0);
    EXPECT_EQ(lcd.bias(), 0);
    EXPECT_EQ(lcd.temperatureCoefficient(), 0);
    EXPECT_EQ(lcd.ram(16, 2), 0x77);
    // The RAM has 84 × 6 = 504 bytes. One was written before the second reset and must still count
    // as written.
    EXPECT_EQ(lcd.unwrittenBytes(), 503);
}

TEST(Pcd8544Test, PreviewIsTheGlassRowByRow) {
    Wires wires;
    wires.pulseReset();
    // Bank 5, column 83 is the last address. Bit 7 of its byte is row 5 × 8 + 7 = 47, and the
    // address then wraps to column 0 of bank 0, where bit 0 is row 0.
    wires.commands({0x20, 0x0C, 0x45, 0xD3});
    wires.data({0x80, 0x01}); // bottom right, then top left after the wrap
    const std::string preview = wires.chip().preview();
    // 48 rows of 84 characters, each closed by a line feed. Checked first, so a wrong shape is
    // reported as such before the long texts are compared.
    ASSERT_EQ(preview.size(), 48u * 85u);
    std::string expected;
    for (int y = 0; y < 48; ++y) {
        std::string line(84, '.');
        if (y == 0)
            line[0] = '#';
        if (y == 47)
            line[83] = '#';
        expected += line + '\n';
    }
    EXPECT_EQ(preview, expected);
}

// gpsim's log: one line per instruction with its cycle, the writes it made after it; with the
// source loaded, its line stands between them, and without it the line number opens the write.
TEST(GpsimLogTest, PinsFollowTheWritesToPortAndDirection) {
    // The writes come in the three shapes gpsim gives them: on a line after the source line,
    // behind a source line number, and alone. Lines end in CR LF, and the last write names the
    // port in capitals, which must not matter.
    std::istringstream log("0x0000000000000004 p16f628a 0x0015 0x0086 movwf\tportb\r\n"
                           "142:         MOVWF   PORTB\r\n"
                           "  Read: 0x0002 from W\r\n"
                           "  Wrote: 0x0002 to portb(0x0006) was 0x0000\r\n"
                           "0x0000000000000007 p16f628a 0x0018 0x0186 clrf\ttrisb\r\n"
                           "144:   Wrote: 0x00E0 to trisb(0x0086) was 0x00FF\r\n"
                           "  Wrote: 0x003C to status(0x0003) was 0x0038\r\n"
                           "0x0000000000000009 p16f628a 0x001F 0x3021 movlw\t0x21\r\n"
                           "152:   Wrote: 0x0021 to W was 0x0002\r\n"
                           "0x000000000000030A p16f628a 0x001E 0x1406 bsf\tportb,0\r\n"
                           "  Wrote: 0x0003 to portb(0x0006) was 0x0002\r\n"
                           "0x000000000000030B p16f628a 0x001E 0x1406 bsf\tportb,6\r\n"
                           "  Wrote: 0x0043 to portb(0x0006) was 0x0003\r\n"
                           "0x000000000000030C p16f628a 0x001E 0x1406 bsf\tportb,4\r\n"
                           "  Wrote: 0x0053 to PORTB(0x0006) was 0x0043\r\n");
    const PinTrace trace = ReadGpsimLog(log);
    ASSERT_EQ(trace.error, "");
    ASSERT_EQ(trace.changes.size(), 4u); // bit 6 is no LCD pin: no change
    EXPECT_EQ(trace.changes[0].cycle, 0u);
    EXPECT_EQ(trace.changes[0].pins, (LcdPins{U, U, U, U, U}));
    EXPECT_EQ(trace.changes[1].cycle, 7u); // the latch write alone changes nothing yet
    // 0xE0 in the direction register makes bits 0 to 4 outputs, and the latch already holds 0x02,
    // so all five pins become known at once with only SCE, on bit 1, high.
    EXPECT_EQ(trace.changes[1].pins, (LcdPins{L, H, L, L, L}));
    EXPECT_EQ(trace.changes[2].cycle, 0x30Au);
    EXPECT_EQ(trace.changes[2].pins, (LcdPins{H, H, L, L, L}));
    EXPECT_EQ(trace.changes[3].cycle, 0x30Cu);
    EXPECT_EQ(trace.changes[3].pins, (LcdPins{H, H, L, L, H}));
}

TEST(GpsimLogTest, OtherWiring) {
    std::istringstream log("0x0000000000000001 p16f628a 0x0000 0x0185 clrf\ttrisa\n"
                           "  Wrote: 0x0000 to trisa(0x0085) was 0x00FF\n"
                           "0x0000000000000002 p16f628a 0x0001 0x0185 movwf\tporta\n"
                           "  Wrote: 0x0011 to porta(0x0005) was 0x0000\n");
    LcdWiring wiring;
    wiring.port = "PORTA";
    wiring.direction = "TRISA";
    wiring.res = 4;
    wiring.sce = 3;
    wiring.dc = 2;
    wiring.sdin = 1;
    wiring.sclk = 0;
    const PinTrace trace = ReadGpsimLog(log, wiring);
    ASSERT_EQ(trace.error, "");
    ASSERT_EQ(trace.changes.size(), 2u); // the latch was not known when TRISA was cleared
    EXPECT_EQ(trace.changes[1].cycle, 2u);
    // 0x11 has bits 4 and 0 set, which this wiring gives to RES and SCLK. With the default wiring
    // the same value would raise other pins.
    EXPECT_EQ(trace.changes[1].pins, (LcdPins{H, L, L, L, H}));
}

TEST(GpsimLogTest, LogsItCannotReadAreErrors) {
    for (const char *text : {
             "", // no write to the port at all: the log was not asked for
             "0x0000000000000004 p16f628a 0x0015 0x0086 movwf\tporta\n"
             "  Wrote: 0x0002 to porta(0x0005) was 0x0000\n",
             "  Wrote: 0x0002 to portb(0x0006) was 0x0000\n", // before any instruction
             "0x0000000000000004 p16f628a 0x0015 0x0086 movwf\tportb\n"
             "  Wrote: 0xZZ to portb(0x0006) was 0x0000\n",
         }) {
        std::istringstream log(text);
        // Requires only that an error is given, whatever its wording; the log is printed so that
        // the failing one can be told from the rest.
        EXPECT_NE(ReadGpsimLog(log).error, "") << text;
    }
}

} // namespace
} // namespace velabrin
