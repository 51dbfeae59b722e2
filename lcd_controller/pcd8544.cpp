/*
 * Models the display controller as a state machine fed with pin levels. Each change goes through
 * the serial decoder, which may yield a reset or a whole byte; the byte's data flag then sends it
 * to the RAM or to the command decoder. Commands set the registers that later bytes and the
 * drawing depend on, so order matters: the H bit picks how the next command reads, and the address
 * says where the next data lands. Pixels are worked out from RAM, mode and power-down only when
 * asked for.
 */
#include "pcd8544.h"

#include <algorithm>

namespace velabrin {

void Pcd8544::apply(const std::vector<PinChange> &changes) {
    for (const PinChange &change : changes)
        apply(change.pins, change.cycle);
}

void Pcd8544::apply(const LcdPins &pins, std::uint64_t cycle) {
    const SerialInput::Step step = m_serial.apply(pins, cycle, m_problems);
    if (step.event == SerialInput::Event::Reset) {
        reset();
        return;
    }
    if (step.event != SerialInput::Event::Byte)
        return;
    m_received.push_back(step.byte);
    if (step.byte.data)
        write(step.byte.value);
    else
        command(step.byte.value, cycle);
}

// RAM, the written flags, the received bytes and the noted problems outlive a reset; only the
// registers go back.
void Pcd8544::reset() {
    m_powerDown = true;
    m_vertical = false;
    m_extended = false;
    m_mode = Mode::Blank;
    m_x = 0;
    m_y = 0;
    m_vop = 0;
    m_bias = 0;
    m_temperature = 0;
}

void Pcd8544::command(std::uint8_t value, std::uint64_t cycle) {
    if (value == 0x00) // no operation, in either instruction set
        return;
    if ((value & 0xF8) == 0x20) { // function set: 0 0 1 0 0 PD V H
        m_powerDown = (value & 0x04) != 0;
        m_vertical = (value & 0x02) != 0;
        m_extended = (value & 0x01) != 0;
        return;
    }
    // The same byte means different things by H: 0xC0 sets X to 64 here, and Vop to 64 in the
    // extended set.
    if (!m_extended) {
        // The mask leaves D and E free: 0x08 is Blank, 0x09 AllOn, 0x0C Normal, 0x0D Inverse.
        if ((value & 0xFA) == 0x08) { // display control: 0 0 0 0 1 D 0 E
            const bool d = (value & 0x04) != 0, e = (value & 0x01) != 0;
            m_mode = d ? (e ? Mode::Inverse : Mode::Normal) : (e ? Mode::AllOn : Mode::Blank);
            return;
        }
        if ((value & 0xF8) == 0x40) { // set Y: 0 1 0 0 0 Y2 Y1 Y0
            // A refused address leaves m_y as it was, which keeps write()'s index inside the RAM:
            // at most 5 * 84 + 83 = 503.
            if ((value & 0x07) >= kBanks) {
                note(cycle, "Y " + std::to_string(value & 0x07) + " não existe (0 a 5)");
                return;
            }
            m_y = value & 0x07;
            return;
        }
        if ((value & 0x80) != 0) { // set X: 1 X6 … X0
            if ((value & 0x7F) >= kWidth) {
                note(cycle, "X " + std::to_string(value & 0x7F) + " não existe (0 a 83)");
                return;
            }
            m_x = value & 0x7F;
            return;
        }
    } else {
        if ((value & 0xFC) == 0x04) { // temperature control: 0 0 0 0 0 1 TC1 TC0
            m_temperature = value & 0x03;
            return;
        }
        if ((value & 0xF8) == 0x10) { // bias system: 0 0 0 1 0 BS2 BS1 BS0
            m_bias = value & 0x07;
            return;
        }
        if ((value & 0x80) != 0) { // set Vop: 1 Vop6 … Vop0
            m_vop = value & 0x7F;
            return;
        }
    }
    note(cycle, "comando " + HexByte(value) + " reservado com H = " + (m_extended ? "1" : "0"));
}

void Pcd8544::write(std::uint8_t value) {
    const std::size_t at = static_cast<std::size_t>(m_y) * kWidth + static_cast<std::size_t>(m_x);
    m_ram[at] = value;
    m_written[at] = true;
    // The address moves on by itself: along the bank (horizontal) or down the column
    // (vertical), and from the last address back to X = 0, Y = 0.
    if (!m_vertical) {
        // After X 83 in bank 0 the next byte goes to X 0 in bank 1.
        if (++m_x == kWidth) {
            m_x = 0;
            if (++m_y == kBanks)
                m_y = 0;
        }
    } else if (++m_y == kBanks) {
        m_y = 0;
        if (++m_x == kWidth)
            m_x = 0;
    }
}

void Pcd8544::note(std::uint64_t cycle, const std::string &what) {
    NoteProblem(m_problems, cycle, what);
}

// Nothing is checked here: x has to be 0 to 83 and bank 0 to 5.
std::uint8_t Pcd8544::ram(int x, int bank) const {
    return m_ram[static_cast<std::size_t>(bank) * kWidth + static_cast<std::size_t>(x)];
}

int Pcd8544::unwrittenBytes() const {
    return static_cast<int>(std::count(m_written.begin(), m_written.end(), false));
}

bool Pcd8544::pixelOn(int x, int y) const {
    if (m_powerDown)
        return false; // every output at VSS
    // Row 47 is bit 7 of bank 5 (47 % 8 and 47 / 8).
    const bool bit = ((ram(x, y / 8) >> (y % 8)) & 1) != 0;
    switch (m_mode) {
    case Mode::Blank:
        return false;
    case Mode::Normal:
        return bit;
    case Mode::AllOn:
        return true;
    case Mode::Inverse:
        return !bit;
    }
    return false;
}

std::string Pcd8544::preview() const {
    std::string text;
    text.reserve(static_cast<std::size_t>(kHeight) * (kWidth + 1));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            text += pixelOn(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

} // namespace velabrin
