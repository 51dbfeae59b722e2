#pragma once

#include "pin_trace.h"
#include "serial_input.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velabrin {

// Which RAM an OLED module's glass shows: `width` columns from `columnOffset`, `height` rows from
// the top. A 128 × 64 SH1106 module shows columns 2 to 129 of its 132.
struct OledGlass {
    int width = 128;
    int height = 64;
    int columnOffset = 0;
};

// An SSD1306 OLED controller as its datasheet describes it on the 4-wire serial interface (CS,
// D/C, SCLK, SDIN, RES), or in the SH1106's flavour, the chip of most 1.3" modules: 132 RAM
// columns and page addressing only. What it does with each command and its argument bytes, where
// data bytes land in the RAM, and what the glass shows. As in the PCD8544's model, whatever the
// datasheet leaves undefined or refuses (a command the chip does not have, an address past its
// RAM, an addressing command of another mode, a data byte among a command's arguments) is noted in
// problems() and changes nothing, so that a firmware that only works by chance does not pass.
//
// The commands that set up the panel itself (multiplex ratio, display offset, start line, segment
// and COM remap, COM pins, clock, precharge, VCOMH, the SH1106's pump voltage) are taken with
// their arguments and otherwise not followed: the glass is shown as a module that a usual
// initialisation (A1, C8, start line 0, no offset) turns upright.
class Ssd1306 {
public:
    enum class Chip : std::uint8_t { Ssd1306, Sh1106 };
    // The SSD1306's three ways of moving the RAM pointer after a data byte (command 20h).
    enum class Addressing : std::uint8_t { Horizontal, Vertical, Page };

    static constexpr int kPages = 8;
    static constexpr int kRows = kPages * 8;

    // A glass larger than the chip's RAM is cut to it.
    explicit Ssd1306(Chip chip = Chip::Ssd1306, OledGlass glass = {});

    // Takes the inputs' levels after a change; `cycle` only labels the problems. The PCD8544's
    // SCE is the OLED's CS.
    void apply(const LcdPins &pins, std::uint64_t cycle = 0);
    void apply(const std::vector<PinChange> &changes);

    Chip chip() const { return m_chip; }
    const OledGlass &glass() const { return m_glass; }
    // 128 on the SSD1306, 132 on the SH1106.
    int memoryColumns() const;

    // True where the glass shows a lit pixel.
    bool pixelOn(int x, int y) const;
    // The glass as velabrin-convert --preview prints a display's: a line of width() characters
    // for each row, '#' for a lit pixel, '.' for a dark one, each line ended by LF.
    std::string preview() const;

    // The RAM, page by page: bit 0 of a byte is the page's top row.
    std::uint8_t ram(int column, int page) const;
    // RAM bytes under the glass never written since power-on: their content is undefined.
    int unwrittenBytes() const;

    // Every byte the serial interface took in, in order.
    const std::vector<SerialByte> &received() const { return m_received; }
    const std::vector<std::string> &problems() const { return m_problems; }
    // Whether RES has been driven low and high again since power-on: until then the registers
    // are undefined (the model keeps them as after a reset).
    bool wasReset() const { return m_serial.wasReset(); }

    Addressing addressing() const { return m_addressing; }
    int column() const { return m_column; }
    int page() const { return m_page; }
    // The range of commands 21h and 22h, which the horizontal and vertical modes wrap within.
    int columnStart() const { return m_columnStart; }
    int columnEnd() const { return m_columnEnd; }
    int pageStart() const { return m_pageStart; }
    int pageEnd() const { return m_pageEnd; }
    bool displayOn() const { return m_displayOn; }
    // The panel's high voltage from the chip itself: the SSD1306's charge pump (8Dh, off after a
    // reset) or the SH1106's DC-DC converter (ADh, on after a reset). A module without an
    // external supply stays dark without it.
    bool supplyOn() const { return m_supplyOn; }
    bool inverse() const { return m_inverse; }
    bool entireDisplayOn() const { return m_entireOn; }
    int contrast() const { return m_contrast; }

private:
    void reset();
    void take(SerialByte byte, std::uint64_t cycle);
    int argumentCount(std::uint8_t command) const;
    void command(std::uint8_t command, const std::vector<std::uint8_t> &arguments,
                 std::uint64_t cycle);
    bool addressingCommand(std::uint8_t command, const std::vector<std::uint8_t> &arguments,
                           std::uint64_t cycle);
    void write(std::uint8_t value, std::uint64_t cycle);
    void note(std::uint64_t cycle, const std::string &what);

    Chip m_chip;
    OledGlass m_glass;
    SerialInput m_serial{"CS"};

    // A command still waiting for its argument bytes.
    std::uint8_t m_command = 0;
    int m_argumentsWanted = 0;
    std::vector<std::uint8_t> m_arguments;

    // As reset() leaves them, which the constructor calls; after power-on the datasheet calls
    // them undefined.
    Addressing m_addressing = Addressing::Page;
    int m_column = 0;
    int m_page = 0;
    int m_columnStart = 0;
    int m_columnEnd = 0;
    int m_pageStart = 0;
    int m_pageEnd = kPages - 1;
    bool m_displayOn = false;
    bool m_supplyOn = false;
    bool m_inverse = false;
    bool m_entireOn = false;
    int m_contrast = 0;
    int m_readModifyWriteColumn = -1; // the SH1106's column at E0h, while in that mode

    std::vector<std::uint8_t> m_ram;
    std::vector<bool> m_written;
    std::vector<SerialByte> m_received;
    std::vector<std::string> m_problems;
};

} // namespace velabrin
