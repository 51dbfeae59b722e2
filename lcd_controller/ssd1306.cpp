/*
 * Models an OLED controller from its input pins to the pixels on its glass. Pin changes go through
 * the serial decoder, and each byte that comes out is either data, stored in the RAM at the
 * current pointer, or part of a command, run once its last argument is in. Commands move the
 * pointer or set flags; the flags are combined with the RAM only when a pixel is asked for, so
 * nothing has to be redrawn. Refused input leaves a note in the same list the serial decoder
 * writes to, which keeps the notes in the order they arose.
 */
#include "ssd1306.h"

#include <algorithm>

namespace velabrin {
namespace {

constexpr int kSsd1306Columns = 128;
constexpr int kSh1106Columns = 132;
// What a command that is not the chip's takes: nothing, and it is noted.
constexpr int kNotACommand = -1;

} // namespace

Ssd1306::Ssd1306(Chip chip, OledGlass glass) : m_chip(chip) {
    const int columns = memoryColumns();
    // The offset is clamped first because the width's limit depends on it: on the SH1106's 132
    // columns, an offset of 10 cuts a width of 128 to 122.
    glass.columnOffset = std::clamp(glass.columnOffset, 0, columns);
    glass.width = std::clamp(glass.width, 0, columns - glass.columnOffset);
    glass.height = std::clamp(glass.height, 0, kRows);
    m_glass = glass;
    // The RAM reads as zeros before the first write, so m_written is what tells a byte the
    // firmware cleared from one it never touched.
    m_ram.assign(static_cast<std::size_t>(columns) * kPages, 0);
    m_written.assign(m_ram.size(), false);
    reset();
}

int Ssd1306::memoryColumns() const {
    return m_chip == Chip::Sh1106 ? kSh1106Columns : kSsd1306Columns;
}

void Ssd1306::apply(const std::vector<PinChange> &changes) {
    for (const PinChange &change : changes)
        apply(change.pins, change.cycle);
}

void Ssd1306::apply(const LcdPins &pins, std::uint64_t cycle) {
    const SerialInput::Step step = m_serial.apply(pins, cycle, m_problems);
    if (step.event == SerialInput::Event::Reset)
        reset();
    else if (step.event == SerialInput::Event::Byte)
        take(step.byte, cycle);
}

// Touches registers only: the RAM, the written marks, the received bytes and the problems outlive
// a reset. A command still waiting for arguments is dropped, so the next command byte starts
// afresh.
void Ssd1306::reset() {
    m_argumentsWanted = 0;
    m_arguments.clear();
    m_addressing = Addressing::Page;
    m_column = 0;
    m_page = 0;
    m_columnStart = 0;
    m_columnEnd = memoryColumns() - 1;
    m_pageStart = 0;
    m_pageEnd = kPages - 1;
    m_displayOn = false;
    m_supplyOn = m_chip == Chip::Sh1106;
    m_inverse = false;
    m_entireOn = false;
    m_contrast = m_chip == Chip::Sh1106 ? 0x80 : 0x7F;
    m_readModifyWriteColumn = -1;
}

void Ssd1306::take(SerialByte byte, std::uint64_t cycle) {
    // Recorded before it is judged, so received() also holds the bytes that are refused below.
    m_received.push_back(byte);
    if (byte.data) {
        // Only the pending command is dropped; the data byte itself is still written. Arguments
        // that arrive after it are read as commands of their own.
        if (m_argumentsWanted != 0) {
            note(cycle, "dado no meio dos argumentos do comando " + HexByte(m_command) +
                            ": o comando foi descartado");
            m_argumentsWanted = 0;
            m_arguments.clear();
        }
        write(byte.value, cycle);
        return;
    }
    // A command's argument bytes come with D/C low as well: they are only told apart from
    // commands by counting them.
    if (m_argumentsWanted != 0) {
        m_arguments.push_back(byte.value);
        // For 0x21, 0x00, 0x7F the count goes from 2 to 1 to 0, and the command runs with both
        // arguments on the third byte.
        if (--m_argumentsWanted == 0) {
            command(m_command, m_arguments, cycle);
            m_arguments.clear();
        }
        return;
    }
    const int wanted = argumentCount(byte.value);
    // Nothing is known about the arguments of a command the chip lacks, so the bytes after it
    // count as commands: on the SH1106, 0x20 0x00 notes the 0x20, and the 0x00 then clears the
    // column's low nibble.
    if (wanted == kNotACommand) {
        note(cycle, "comando " + HexByte(byte.value) + " não existe no " +
                        (m_chip == Chip::Sh1106 ? "SH1106" : "SSD1306"));
        return;
    }
    m_command = byte.value;
    m_argumentsWanted = wanted;
    if (wanted == 0)
        command(byte.value, {}, cycle);
}

// command() and addressingCommand() index their arguments without checking the size, so the count
// given here has to cover whatever they read. A new command needs its entry here before it can be
// handled there.
int Ssd1306::argumentCount(std::uint8_t command) const {
    if (command <= 0x1F || (command >= 0x40 && command <= 0x7F) ||
        (command >= 0xB0 && command <= 0xB7) || (command & 0xF0) == 0xC0)
        return 0; // column nibbles, start line, page, COM scan direction
    switch (command) {
    case 0xA0: // segment remap
    case 0xA1:
    case 0xA4: // entire display on, off
    case 0xA5:
    case 0xA6: // normal, inverse
    case 0xA7:
    case 0xAE: // display off, on
    case 0xAF:
    case 0xE3: // no operation
        return 0;
    case 0x81: // contrast
    case 0xA8: // multiplex ratio
    case 0xD3: // display offset
    case 0xD5: // clock
    case 0xD9: // precharge
    case 0xDA: // COM pins
    case 0xDB: // VCOMH
        return 1;
    default:
        break;
    }
    if (m_chip == Chip::Sh1106) {
        if (command >= 0x30 && command <= 0x33) // pump voltage
            return 0;
        switch (command) {
        case 0xAD: // DC-DC on or off
            return 1;
        case 0xE0: // read-modify-write, and its end
        case 0xEE:
            return 0;
        default:
            return kNotACommand;
        }
    }
    switch (command) {
    case 0x20: // memory addressing mode
    case 0x8D: // charge pump
        return 1;
    case 0x21: // column range
    case 0x22: // page range
    case 0xA3: // vertical scroll area
        return 2;
    case 0x29: // vertical and horizontal scroll
    case 0x2A:
        return 5;
    case 0x26: // horizontal scroll
    case 0x27:
        return 6;
    case 0x2E: // scroll off, on
    case 0x2F:
        return 0;
    default:
        return kNotACommand;
    }
}

// Returns true when the command is one of addressing, even if it was refused with a note, so that
// command() does not look at it again. False means it is still to be handled.
bool Ssd1306::addressingCommand(std::uint8_t command, const std::vector<std::uint8_t> &arguments,
                                std::uint64_t cycle) {
    const bool pageCommand = command <= 0x1F || (command >= 0xB0 && command <= 0xB7);
    const bool rangeCommand = m_chip == Chip::Ssd1306 && (command == 0x21 || command == 0x22);
    if (!pageCommand && !rangeCommand && !(m_chip == Chip::Ssd1306 && command == 0x20))
        return false;
    if (pageCommand && m_addressing != Addressing::Page) {
        note(cycle, "comando " + HexByte(command) + " só vale no modo de páginas");
        return true;
    }
    if (rangeCommand && m_addressing == Addressing::Page) {
        note(cycle, "comando " + HexByte(command) + " só vale nos modos horizontal e vertical");
        return true;
    }
    // The column comes a nibble at a time, so it may well pass the RAM between the two
    // commands: only a data byte written there is refused.
    if (command <= 0x0F) {
        m_column = (m_column & 0xF0) | command;
    } else if (command <= 0x1F) {
        // 0x05 and 0x12, in either order, give column 0x25, that is 37; each command keeps the
        // other's nibble.
        m_column = (command & 0x0F) << 4 | (m_column & 0x0F);
    } else if (command >= 0xB0) {
        // Only 0xB0 to 0xB7 get this far, as higher commands have already returned false, so the
        // page stays within 0 to 7.
        m_page = command & 0x07;
    } else if (command == 0x20) {
        if ((arguments[0] & 0x03) == 0x03) {
            note(cycle, "modo de endereçamento " + HexByte(arguments[0]) + " não existe");
            return true;
        }
        const Addressing modes[] = {Addressing::Horizontal, Addressing::Vertical, Addressing::Page};
        // The value 3 was refused above, so the index stays inside the array. The pointer and the
        // ranges are left as they were, which can leave the pointer outside the range of the new
        // mode.
        m_addressing = modes[arguments[0] & 0x03];
    } else {
        // Both ends are checked before anything is stored, so a refused range leaves the old one
        // whole and start never exceeds end. An accepted one also moves the pointer: 0x22 with 2
        // and 5 sets pages 2 to 5 and goes to page 2.
        const int last = command == 0x21 ? memoryColumns() - 1 : kPages - 1;
        if (arguments[0] > last || arguments[1] > last || arguments[0] > arguments[1]) {
            note(cycle, std::string(command == 0x21 ? "colunas " : "páginas ") +
                            std::to_string(arguments[0]) + " a " + std::to_string(arguments[1]) +
                            " não existem (0 a " + std::to_string(last) + ")");
            return true;
        }
        (command == 0x21 ? m_columnStart : m_pageStart) = arguments[0];
        (command == 0x21 ? m_columnEnd : m_pageEnd) = arguments[1];
        (command == 0x21 ? m_column : m_page) = arguments[0];
    }
    return true;
}

void Ssd1306::command(std::uint8_t command, const std::vector<std::uint8_t> &arguments,
                      std::uint64_t cycle) {
    if (addressingCommand(command, arguments, cycle))
        return;
    switch (command) {
    case 0xA4:
    case 0xA5:
        m_entireOn = command == 0xA5;
        return;
    case 0xA6:
    case 0xA7:
        m_inverse = command == 0xA7;
        return;
    case 0xAE:
    case 0xAF:
        m_displayOn = command == 0xAF;
        return;
    case 0x81:
        m_contrast = arguments[0];
        return;
    case 0x8D:
        // Bit 2 alone decides: 0x14 turns the supply on, 0x10 turns it off.
        m_supplyOn = (arguments[0] & 0x04) != 0;
        return;
    case 0xAD:
        // Lets through 0x8A and 0x8B only; bit 0 then tells off from on.
        if ((arguments[0] & 0xFE) != 0x8A) {
            note(cycle, "argumento " + HexByte(arguments[0]) + " do comando 0xAD não existe");
            return;
        }
        m_supplyOn = (arguments[0] & 0x01) != 0;
        return;
    case 0xE0:
        m_readModifyWriteColumn = m_column;
        return;
    case 0xEE:
        // Without an earlier 0xE0 the saved column is -1 and the pointer stays put.
        if (m_readModifyWriteColumn >= 0)
            m_column = m_readModifyWriteColumn;
        m_readModifyWriteColumn = -1;
        return;
    case 0x2F:
        note(cycle, "rolagem ligada: a imagem corre pelo vidro, e a RAM escrita durante ela fica "
                    "indefinida");
        return;
    default:
        return; // the panel's set-up: taken, not followed
    }
}

void Ssd1306::write(std::uint8_t value, std::uint64_t cycle) {
    const int columns = memoryColumns();
    // The pointer does not move either, so the data bytes that follow are refused too until a
    // command or a reset changes the column. The page needs no such check: every path that sets it
    // keeps it below kPages.
    if (m_column >= columns) {
        // The column nibbles can name columns past the RAM; such a byte lands nowhere.
        note(cycle, "dado na coluna " + std::to_string(m_column) + ", que não existe (0 a " +
                        std::to_string(columns - 1) + ")");
        return;
    }
    // Pages lie one after another, a byte per column: page 2, column 5 of the SH1106 is at 2 × 132
    // + 5 = 269.
    const std::size_t at = static_cast<std::size_t>(m_page) * static_cast<std::size_t>(columns) +
                           static_cast<std::size_t>(m_column);
    m_ram[at] = value;
    m_written[at] = true;
    switch (m_addressing) {
    case Addressing::Page:
        // Along the page only, back to its first column after the last.
        if (++m_column == columns)
            m_column = 0;
        return;
    case Addressing::Horizontal:
        // Compares with >= because the column may already lie past the range, left there by page
        // mode. With columns 10 to 20 and pages 2 to 3, a byte at column 20 of page 3 takes the
        // pointer back to column 10 of page 2.
        if (m_column++ >= m_columnEnd) {
            m_column = m_columnStart;
            m_page = m_page >= m_pageEnd ? m_pageStart : m_page + 1;
        }
        return;
    case Addressing::Vertical:
        // The same wrap with the axes swapped: the page runs first, and the column moves on only
        // after the last page of the range.
        if (m_page++ >= m_pageEnd) {
            m_page = m_pageStart;
            m_column = m_column >= m_columnEnd ? m_columnStart : m_column + 1;
        }
        return;
    }
}

void Ssd1306::note(std::uint64_t cycle, const std::string &what) {
    NoteProblem(m_problems, cycle, what);
}

// Neither index is checked: the column has to be below memoryColumns() and the page below kPages.
std::uint8_t Ssd1306::ram(int column, int page) const {
    return m_ram[static_cast<std::size_t>(page) * static_cast<std::size_t>(memoryColumns()) +
                 static_cast<std::size_t>(column)];
}

int Ssd1306::unwrittenBytes() const {
    int unwritten = 0;
    // Rounded up, so a page the glass shows only in part counts whole: 36 rows take 5 pages.
    for (int page = 0; page < (m_glass.height + 7) / 8; ++page)
        for (int x = 0; x < m_glass.width; ++x)
            unwritten += m_written[static_cast<std::size_t>(page) *
                                       static_cast<std::size_t>(memoryColumns()) +
                                   static_cast<std::size_t>(m_glass.columnOffset + x)]
                             ? 0
                             : 1;
    return unwritten;
}

// Coordinates are relative to the glass and not checked against it. A display that is off or
// without supply is dark whatever else is set, and the entire display on command overrides both
// the RAM and the inversion.
bool Ssd1306::pixelOn(int x, int y) const {
    if (!m_displayOn || !m_supplyOn)
        return false; // sleep mode, or no voltage to light the panel with
    if (m_entireOn)
        return true;
    // Row 19 is bit 3 of page 2; the glass's offset turns x into a RAM column.
    const bool bit = ((ram(m_glass.columnOffset + x, y / 8) >> (y % 8)) & 1) != 0;
    return bit != m_inverse;
}

std::string Ssd1306::preview() const {
    std::string text;
    // One character more than the width in each row, for the LF.
    text.reserve(static_cast<std::size_t>(m_glass.height) *
                 static_cast<std::size_t>(m_glass.width + 1));
    for (int y = 0; y < m_glass.height; ++y) {
        for (int x = 0; x < m_glass.width; ++x)
            text += pixelOn(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

} // namespace velabrin
