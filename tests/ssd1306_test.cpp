// The SSD1306 and SH1106 controller model on hand-made byte sequences: the proof that the OLED
// demo firmware works is only as good as this. The serial interface it shares with the PCD8544's
// model is tested in lcd_controller_test.

#include "ssd1306.h"
#include "support/serial_wires.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velabrin {
namespace {

using Chip = Ssd1306::Chip;
using Wires = testing::SerialWires<Ssd1306>;

// The second half of a byte pair, handed to wires.send as its data flag: C sends the byte as a
// command or a command's argument, D as data for the RAM.
constexpr bool C = false;
constexpr bool D = true;

// Puts each problem text on its own line for a failing assertion to print. An empty list gives an
// empty string.
std::string Listed(const std::vector<std::string> &problems) {
    std::string all;
    for (const std::string &problem : problems)
        all += problem + '\n';
    return all;
}

// Commands and data from a serial sender that works: where the bytes land and where the RAM
// pointer is left.
struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char *name;
    Chip chip;
    std::vector<std::pair<std::uint8_t, bool>> bytes; // value, data
    // Where the pointer stands after the last byte, not where that byte landed: a data byte at
    // column 69 in page mode leaves it at 70.
    int column;
    int page;
    // The values left at the end, not the writes in their order. A cell written twice is listed
    // once, with its last value, because the test takes the number of entries off the count of
    // unwritten bytes.
    std::vector<std::tuple<int, int, std::uint8_t>> ram; // column, page, value
    // Only the number of reported problems is compared; their texts are printed when the
    // comparison fails.
    std::size_t problems;
};

class Ssd1306CommandTest : public ::testing::TestWithParam<CommandCase> {};

// Sends a case's bytes to a chip fresh from reset, then compares the pointer, the listed cells and
// the number of problems. The cells are read by RAM column, not through the glass, so a case need
// not turn the display on.
TEST_P(Ssd1306CommandTest, AddressesAndArguments) {
    const CommandCase &c = GetParam();
    // The SH1106's RAM has columns 0 to 131, and the 128-column glass lies over its columns 2 to
    // 129. The SSD1306's 128 columns all lie under the glass.
    const OledGlass glass{128, 64, c.chip == Chip::Sh1106 ? 2 : 0};
    Wires wires{Ssd1306(c.chip, glass)};
    // The cases count on the reset state: page addressing, with the pointer at column 0 of page 0.
    wires.pulseReset();
    for (const auto &[value, data] : c.bytes)
        wires.send(value, data);
    const Ssd1306 &oled = wires.chip();
    EXPECT_EQ(oled.column(), c.column);
    EXPECT_EQ(oled.page(), c.page);
    // Counts only the listed cells that the glass covers, since unwrittenBytes() is taken over the
    // glass. The SH1106 case that writes columns 131 and 0 touches nothing between 2 and 129, so
    // all 1024 bytes are still expected to be unwritten.
    int underTheGlass = 0;
    for (const auto &[column, page, value] : c.ram) {
        EXPECT_EQ(oled.ram(column, page), value) << "column " << column << ", page " << page;
        if (column >= glass.columnOffset && column < glass.columnOffset + glass.width)
            ++underTheGlass;
    }
    // Nothing landed anywhere else under the glass.
    EXPECT_EQ(oled.unwrittenBytes(), 128 * 8 - underTheGlass);
    EXPECT_EQ(oled.problems().size(), c.problems) << Listed(oled.problems());
}

// The argument bytes of a usual initialisation, if they were read as commands, would move the
// column (0x14 is the high nibble 4, 0x12 the high nibble 2, 0x00 the low nibble 0) or be no
// command at all (0x3F, 0xF1): the data byte after them shows where the pointer is.
const std::vector<std::pair<std::uint8_t, bool>> kUsualInitialisation = {
    {0xAE, C}, {0xD5, C}, {0x80, C}, {0xA8, C}, {0x3F, C}, {0xD3, C}, {0x00, C},
    {0x40, C}, {0x8D, C}, {0x14, C}, {0xA1, C}, {0xC8, C}, {0xDA, C}, {0x12, C},
    {0x81, C}, {0xCF, C}, {0xD9, C}, {0xF1, C}, {0xDB, C}, {0x40, C}, {0xA4, C},
    {0xA6, C}, {0xAF, C}, {0xB2, C}, {0x0A, C}, {0x10, C}, {0x5A, D}};

// In PageAndColumnNibbles B3h selects page 3, 05h sets the column's low nibble and 14h its high
// one: 45h is 69, where ABh lands, and the pointer moves on to 70. The horizontal case has a range
// of 2 columns by 2 pages, so its fifth byte overwrites the first and leaves the pointer at 17. A
// refused command still takes its arguments: in RangeCommandsRefusedInPageMode six bytes make two
// problems, and the data byte lands at column 0 instead of where 0Ah or 03h would have put it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Ssd1306CommandTest,
    ::testing::Values(
        CommandCase{"PageModeAfterReset",
                    Chip::Ssd1306,
                    {{0x11, D}, {0x22, D}},
                    2,
                    0,
                    {{0, 0, 0x11}, {1, 0, 0x22}},
                    0},
        CommandCase{"PageAndColumnNibbles",
                    Chip::Ssd1306,
                    {{0xB3, C}, {0x05, C}, {0x14, C}, {0xAB, D}},
                    70,
                    3,
                    {{69, 3, 0xAB}},
                    0},
        CommandCase{"PageModeWrapsWithinThePage",
                    Chip::Ssd1306,
                    {{0xB2, C}, {0x0F, C}, {0x17, C}, {0xAA, D}, {0xBB, D}},
                    1,
                    2,
                    {{127, 2, 0xAA}, {0, 2, 0xBB}},
                    0},
        CommandCase{"IgnoredCommandsTakeTheirArguments",
                    Chip::Ssd1306,
                    kUsualInitialisation,
                    11,
                    2,
                    {{10, 2, 0x5A}},
                    0},
        CommandCase{"ScrollSetUpTakesItsArguments",
                    Chip::Ssd1306,
                    {{0x26, C},
                     {0x00, C},
                     {0x02, C},
                     {0x00, C},
                     {0x07, C},
                     {0x00, C},
                     {0xFF, C},
                     {0x29, C},
                     {0x00, C},
                     {0x00, C},
                     {0x00, C},
                     {0x07, C},
                     {0x01, C},
                     {0xA3, C},
                     {0x00, C},
                     {0x13, C},
                     {0x2E, C},
                     {0x77, D}},
                    1,
                    0,
                    {{0, 0, 0x77}},
                    0},
        CommandCase{"HorizontalWrapsToTheNextPageThenToTheRangeStart",
                    Chip::Ssd1306,
                    {{0x20, C},
                     {0x00, C},
                     {0x21, C},
                     {16, C},
                     {17, C},
                     {0x22, C},
                     {6, C},
                     {7, C},
                     {1, D},
                     {2, D},
                     {3, D},
                     {4, D},
                     {5, D}},
                    17,
                    6,
                    {{16, 6, 5}, {17, 6, 2}, {16, 7, 3}, {17, 7, 4}},
                    0},
        CommandCase{"VerticalGoesDownThenRight",
                    Chip::Ssd1306,
                    {{0x20, C},
                     {0x01, C},
                     {0x21, C},
                     {126, C},
                     {127, C},
                     {0x22, C},
                     {0, C},
                     {1, C},
                     {1, D},
                     {2, D},
                     {3, D},
                     {4, D},
                     {5, D}},
                    126,
                    1,
                    {{126, 0, 5}, {126, 1, 2}, {127, 0, 3}, {127, 1, 4}},
                    0},
        CommandCase{"PageCommandsRefusedInHorizontalMode",
                    Chip::Ssd1306,
                    {{0x20, C}, {0x00, C}, {0xB3, C}, {0x05, C}, {0x12, C}, {0x0E, D}},
                    1,
                    0,
                    {{0, 0, 0x0E}},
                    3},
        CommandCase{"RangeCommandsRefusedInPageMode",
                    Chip::Ssd1306,
                    {{0x21, C}, {5, C}, {10, C}, {0x22, C}, {2, C}, {3, C}, {0x0E, D}},
                    1,
                    0,
                    {{0, 0, 0x0E}},
                    2},
        CommandCase{"RangesPastTheRamOrBackwardsRefused",
                    Chip::Ssd1306,
                    {{0x20, C},
                     {0x00, C},
                     {0x21, C},
                     {0, C},
                     {128, C},
                     {0x22, C},
                     {3, C},
                     {8, C},
                     {0x21, C},
                     {10, C},
                     {5, C},
                     {0x20, C},
                     {0x03, C},
                     {0x0E, D}},
                    1,
                    0,
                    {{0, 0, 0x0E}},
                    4},
        CommandCase{
            "ColumnPastTheRamWritesNothing", Chip::Ssd1306, {{0x18, C}, {0x44, D}}, 128, 0, {}, 1},
        CommandCase{"DataAmongArgumentsDropsTheCommand",
                    Chip::Ssd1306,
                    {{0x21, C}, {0x33, D}, {0x0E, C}, {0x44, D}},
                    15,
                    0,
                    {{0, 0, 0x33}, {14, 0, 0x44}},
                    1},
        CommandCase{"CommandsTheChipDoesNotHave",
                    Chip::Ssd1306,
                    {{0xFF, C}, {0xAD, C}, {0x8B, C}, {0x30, C}},
                    0,
                    0,
                    {},
                    4},
        CommandCase{"Sh1106HasNoAddressingModes",
                    Chip::Sh1106,
                    {{0x20, C}, {0x00, C}, {0x21, C}, {0x00, C}, {0x7F, C}, {0x0E, D}},
                    1,
                    0,
                    {{0, 0, 0x0E}},
                    2},
        // An SSD1306's initialisation on an SH1106: 8Dh is no command there, and its argument 14h
        // moves the column to 64.
        CommandCase{"Sh1106ReadsTheChargePumpArgumentAsAColumn",
                    Chip::Sh1106,
                    {{0x8D, C}, {0x14, C}, {0x0E, D}},
                    65,
                    0,
                    {{64, 0, 0x0E}},
                    1},
        CommandCase{"Sh1106ColumnsGoTo131AndWrapWithinThePage",
                    Chip::Sh1106,
                    {{0xB7, C}, {0x03, C}, {0x18, C}, {0xAA, D}, {0xBB, D}},
                    1,
                    7,
                    {{131, 7, 0xAA}, {0, 7, 0xBB}},
                    0},
        CommandCase{"Sh1106ReadModifyWriteReturnsToItsColumn",
                    Chip::Sh1106,
                    {{0x02, C}, {0xE0, C}, {0x0A, D}, {0x0B, D}, {0xEE, C}, {0x0C, D}},
                    3,
                    0,
                    {{2, 0, 0x0C}, {3, 0, 0x0B}},
                    0},
        CommandCase{"Sh1106TakesItsOwnCommandsAndArguments",
                    Chip::Sh1106,
                    {{0xAD, C},
                     {0x8B, C},
                     {0x32, C},
                     {0xD5, C},
                     {0x50, C},
                     {0xDB, C},
                     {0x35, C},
                     {0xE3, C},
                     {0x0E, D}},
                    1,
                    0,
                    {{0, 0, 0x0E}},
                    0}),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

// What the glass shows of a RAM with two bytes set: column 5 of page 1 holds bit 1 (pixel 5, 9).
struct ShowCase {
    const char *name;
    Chip chip;
    // Sent as commands after the RAM has been written, so they change only how the same RAM is
    // shown.
    std::vector<std::uint8_t> commands;
    // Expected for pixel (5, 9), the one whose RAM bit is set.
    bool setPixel;
    // Expected for two pixels whose RAM bits are clear: one shares the set pixel's byte, the other
    // lies under a byte that is never written.
    bool otherPixel;
};

class Ssd1306ShowTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(Ssd1306ShowTest, DisplayOnSupplyAndModes) {
    const ShowCase &c = GetParam();
    Wires wires{Ssd1306(c.chip, {128, 64, c.chip == Chip::Sh1106 ? 2 : 0})};
    wires.pulseReset();
    // Glass column 5 as a RAM column: the SH1106's glass starts at RAM column 2, hence 7.
    const std::uint8_t column = c.chip == Chip::Sh1106 ? 7 : 5;
    // B1h selects page 1. A column below 16 is its own command: 05h or 07h sets the low nibble,
    // and the high nibble is still 0 from the reset.
    wires.commands({0xB1, column});
    // Bit 0 is the top row of a page, so bit 1 in page 1 is row 1 × 8 + 1 = 9.
    wires.data({0x02});
    for (std::uint8_t command : c.commands)
        wires.send(command, false);
    EXPECT_EQ(wires.chip().pixelOn(5, 9), c.setPixel);
    // Row 8 is bit 0 of the same byte, which 0x02 leaves clear, so this tells the bits of one byte
    // apart.
    EXPECT_EQ(wires.chip().pixelOn(5, 8), c.otherPixel);
    // A byte not written since the reset is expected to show like a clear one: dark as a rule, lit
    // when the display is inverted or entirely on.
    EXPECT_EQ(wires.chip().pixelOn(127, 63), c.otherPixel);
    EXPECT_TRUE(wires.chip().problems().empty()) << Listed(wires.chip().problems());
}

// A pixel needs both the display and the supply on. The SSD1306 gets its supply from the charge
// pump with 8Dh 14h and loses it with 8Dh 10h, although AFh has not been undone; the SH1106 has
// its supply from the reset, and ADh 8Ah turns it off. A7h swaps lit and dark, so the expected
// pair goes from true, false to false, true. A5h lights both pixels whatever the RAM holds, and
// A4h brings the RAM back.
INSTANTIATE_TEST_SUITE_P(
    Modes, Ssd1306ShowTest,
    ::testing::Values(
        ShowCase{"AfterResetOff", Chip::Ssd1306, {}, false, false},
        ShowCase{"OnWithoutTheChargePumpStaysDark", Chip::Ssd1306, {0xAF}, false, false},
        ShowCase{"OnWithTheChargePump", Chip::Ssd1306, {0x8D, 0x14, 0xAF}, true, false},
        ShowCase{"ChargePumpOffAgain", Chip::Ssd1306, {0x8D, 0x14, 0xAF, 0x8D, 0x10}, false, false},
        ShowCase{"Inverse", Chip::Ssd1306, {0x8D, 0x14, 0xAF, 0xA7}, false, true},
        ShowCase{"EntireDisplayOn", Chip::Ssd1306, {0x8D, 0x14, 0xAF, 0xA5}, true, true},
        ShowCase{"EntireDisplayOffShowsTheRamAgain",
                 Chip::Ssd1306,
                 {0x8D, 0x14, 0xAF, 0xA5, 0xA4},
                 true,
                 false},
        ShowCase{"DisplayOffAgain", Chip::Ssd1306, {0x8D, 0x14, 0xAF, 0xAE}, false, false},
        ShowCase{"Sh1106LightsFromItsReset", Chip::Sh1106, {0xAF}, true, false},
        ShowCase{"Sh1106DcDcOff", Chip::Sh1106, {0xAD, 0x8A, 0xAF}, false, false}),
    [](const ::testing::TestParamInfo<ShowCase> &info) { return info.param.name; });

// The glass shows its own columns of the RAM: a byte in the RAM's first column lights the glass's
// only when the glass starts there.
TEST(Ssd1306Test, TheGlassShowsItsColumnsOfTheRam) {
    const struct {
        const char *name;
        Chip chip;
        OledGlass glass;
        // The glass's columns times its pages of 8 rows: 72 × 40 / 8 = 360. A glass of 128 columns
        // from column 100 keeps only 128 - 100 = 28 of them.
        int unwrittenAfterReset;
    } cases[] = {
        {"SSD1306 128 x 64", Chip::Ssd1306, {128, 64, 0}, 1024},
        {"SH1106 128 x 64 from column 2", Chip::Sh1106, {128, 64, 2}, 1024},
        {"SSD1306 72 x 40 from column 28", Chip::Ssd1306, {72, 40, 28}, 360},
        {"a glass past the RAM is cut to it", Chip::Ssd1306, {128, 64, 100}, 28 * 8},
    };
    for (const auto &c : cases) {
        Wires wires{Ssd1306(c.chip, c.glass)};
        wires.pulseReset();
        // Checked before any data is sent, so the count covers the whole glass.
        EXPECT_EQ(wires.chip().unwrittenBytes(), c.unwrittenAfterReset) << c.name;
        // Asked of the chip rather than taken from the case, because the model cuts a glass that
        // runs past its RAM, and the corners below must lie within what is left.
        const OledGlass glass = wires.chip().glass();
        const int first = glass.columnOffset, last = first + glass.width - 1;
        // The page that holds the bottom row: a height of 40 gives 39 / 8 = 4, a height of 64
        // gives 7.
        const int lastPage = (glass.height - 1) / 8;
        // Top left of the glass, bottom right of the glass, and the RAM's first column, which a
        // glass from column 2 does not show.
        if (c.chip == Chip::Ssd1306)
            wires.commands({0x8D, 0x14});
        // A column goes out as two commands, low nibble first: 28 is 1Ch, sent as 0Ch and 11h. The
        // charge pump command before this is kept from the SH1106, which would report it as a
        // problem.
        wires.commands({0xAF, 0xB0, static_cast<std::uint8_t>(first & 0x0F),
                        static_cast<std::uint8_t>(0x10 | first >> 4)});
        wires.data({0x01});
        // The data byte has moved the pointer on by one, so the page and both nibbles are set
        // anew.
        wires.commands({static_cast<std::uint8_t>(0xB0 | lastPage),
                        static_cast<std::uint8_t>(last & 0x0F),
                        static_cast<std::uint8_t>(0x10 | last >> 4)});
        // The bit of the glass's last row within its page: (40 - 1) % 8 = 7 gives 80h.
        wires.data({static_cast<std::uint8_t>(1u << ((glass.height - 1) % 8))});
        // RAM column 0 of page 1, whose top row is row 8 of the glass.
        wires.commands({0xB1, 0x00, 0x10});
        wires.data({0x01});
        std::string expected;
        // Builds the whole picture, so that a pixel lit in the wrong place fails the comparison as
        // surely as a missing one.
        for (int y = 0; y < glass.height; ++y) {
            std::string line(static_cast<std::size_t>(glass.width), '.');
            if (y == 0)
                line.front() = '#';
            // The third byte shows only on a glass that starts at column 0. For the others that
            // column lies left of the glass, and row 8 has to stay dark.
            if (y == 8 && first == 0)
                line.front() = '#';
            if (y == glass.height - 1)
                line.back() = '#';
            expected += line + '\n';
        }
        EXPECT_EQ(wires.chip().preview(), expected) << c.name;
        EXPECT_TRUE(wires.chip().problems().empty()) << c.name << Listed(wires.chip().problems());
    }
}

TEST(Ssd1306Test, ResetClearsRegistersAndAHalfTakenCommandButNotRam) {
    Wires wires;
    wires.pulseReset();
    // Moves the registers away from their reset values: horizontal addressing, columns 3 to 90,
    // pages 1 to 6, charge pump, display on, inverse. Setting the ranges also moves the pointer to
    // their start, so the data byte that follows lands at column 3 of page 1.
    wires.commands({0x20, 0x00, 0x21, 3, 90, 0x22, 1, 6, 0x8D, 0x14, 0xAF, 0xA7});
    wires.data({0x77});
    wires.commands({0x81}); // its argument never comes
    wires.pulseReset();
    // Lands at column 0 of page 0 only if the reset has brought the pointer back. If 81h were
    // still waiting for its argument, this data byte would be reported as a problem and the last
    // expectation would fail.
    wires.data({0x66});
    const Ssd1306 &oled = wires.chip();
    EXPECT_EQ(oled.addressing(), Ssd1306::Addressing::Page);
    EXPECT_EQ(oled.column(), 1);
    EXPECT_EQ(oled.page(), 0);
    EXPECT_EQ(oled.columnStart(), 0);
    EXPECT_EQ(oled.columnEnd(), 127);
    EXPECT_EQ(oled.pageStart(), 0);
    EXPECT_EQ(oled.pageEnd(), 7);
    EXPECT_FALSE(oled.displayOn());
    EXPECT_FALSE(oled.supplyOn());
    EXPECT_FALSE(oled.inverse());
    EXPECT_EQ(oled.ram(3, 1), 0x77);
    EXPECT_EQ(oled.ram(0, 0), 0x66);
    // 1024 less the two bytes written, one before the second reset and one after it: a reset does
    // not make a written byte count as unwritten again.
    EXPECT_EQ(oled.unwrittenBytes(), 1022);
    EXPECT_TRUE(oled.problems().empty()) << Listed(oled.problems());
}

// The OLED needs no chip select between bytes; the notes name its pin CS.
TEST(Ssd1306Test, ChipSelectMayStayLowAcrossBytes) {
    Wires wires;
    wires.pulseReset();
    wires.set(&LcdPins::sce, PinLevel::Low);
    // B4h selects page 4 and 12h sets the column's high nibble to 2, which is column 20h = 32.
    // With the select low throughout, the model can find the end of a byte only by counting eight
    // bits.
    for (const std::uint8_t value : {0xB4, 0x12})
        for (int b = 7; b >= 0; --b)
            wires.bit(((value >> b) & 1) != 0);
    wires.set(&LcdPins::dc, PinLevel::High);
    // Sends bits 7, 6 and 5 of a data byte and no more, so the byte stays unfinished.
    for (int b = 7; b >= 5; --b)
        wires.bit(true);
    // Raising the select in the middle of a byte drops the three bits and is reported.
    wires.set(&LcdPins::sce, PinLevel::High);
    EXPECT_EQ(wires.chip().page(), 4);
    // Had the unfinished byte been written as data, the column would have moved on to 33.
    EXPECT_EQ(wires.chip().column(), 32);
    ASSERT_EQ(wires.chip().received().size(), 2u);
    // ASSERT rather than EXPECT, since the next check reads element 0.
    ASSERT_EQ(wires.chip().problems().size(), 1u);
    EXPECT_NE(wires.chip().problems()[0].find("CS subiu depois de 3 bits"), std::string::npos)
        << wires.chip().problems()[0];
}

} // namespace
} // namespace velabrin
