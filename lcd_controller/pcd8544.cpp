#include "pcd8544.h"

#include <algorithm>
#include <cstdio>

namespace velabrin {
namespace {

std::string Hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

} // namespace

void Pcd8544::apply(const std::vector<PinChange> &changes) {
    for (const PinChange &change : changes)
        apply(change.pins, change.cycle);
}

void Pcd8544::apply(const LcdPins &pins, std::uint64_t cycle) {
    const LcdPins before = m_pins;
    m_pins = pins;

    // RES low clears the registers and the serial interface at once and holds them so; the
    // controller listens again only once RES is back high.
    if (pins.res == PinLevel::Low) {
        if (!m_resHeldLow)
            reset();
        m_resHeldLow = true;
        return;
    }
    if (pins.res == PinLevel::High && m_resHeldLow) {
        m_resHeldLow = false;
        m_wasReset = true;
    }
    const bool rising = before.sclk != PinLevel::High && pins.sclk == PinLevel::High;
    if (pins.res == PinLevel::Undefined) {
        if (rising && pins.sce != PinLevel::High)
            note(cycle, "SCLK subiu com RES indefinido: o bit se perde");
        return;
    }

    // SCE high puts the serial interface back at bit 7, whatever came before.
    if (pins.sce == PinLevel::High) {
        if (before.sce != PinLevel::High && m_bitCount != 0)
            note(cycle, "SCE subiu depois de " + std::to_string(m_bitCount) +
                            " bits: o byte incompleto foi descartado");
        m_bitCount = 0;
        m_shift = 0;
        m_undefinedBit = false;
        return;
    }
    if (!rising)
        return;
    if (pins.sce == PinLevel::Undefined || before.sclk == PinLevel::Undefined) {
        note(cycle, "SCLK subiu com SCE ou SCLK indefinido: o bit se perde");
        return;
    }
    if (before.sce != PinLevel::Low)
        note(cycle, "SCE desceu junto com a subida de SCLK");

    // SDIN is sampled on the rising edge, most significant bit first; D/C with the last bit.
    const bool last = m_bitCount == 7;
    if (pins.sdin != before.sdin || (last && pins.dc != before.dc))
        note(cycle, std::string(pins.sdin != before.sdin ? "SDIN" : "D/C") +
                        " mudou junto com a subida de SCLK: o nível lido é incerto");
    if (pins.sdin == PinLevel::Undefined)
        m_undefinedBit = true;
    m_shift = static_cast<std::uint8_t>(m_shift << 1 | (pins.sdin == PinLevel::High ? 1 : 0));
    if (!last) {
        ++m_bitCount;
        return;
    }
    m_bitCount = 0;
    const bool lost = m_undefinedBit || pins.dc == PinLevel::Undefined;
    m_undefinedBit = false;
    if (lost) {
        note(cycle, "SDIN ou D/C indefinido durante o byte: ele foi descartado");
        return;
    }
    take(m_shift, pins.dc == PinLevel::High, cycle);
}

void Pcd8544::reset() {
    m_bitCount = 0;
    m_shift = 0;
    m_undefinedBit = false;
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

void Pcd8544::take(std::uint8_t value, bool data, std::uint64_t cycle) {
    m_received.push_back(Byte{value, data});
    if (data)
        write(value);
    else
        command(value, cycle);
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
    if (!m_extended) {
        if ((value & 0xFA) == 0x08) { // display control: 0 0 0 0 1 D 0 E
            const bool d = (value & 0x04) != 0, e = (value & 0x01) != 0;
            m_mode = d ? (e ? Mode::Inverse : Mode::Normal) : (e ? Mode::AllOn : Mode::Blank);
            return;
        }
        if ((value & 0xF8) == 0x40) { // set Y: 0 1 0 0 0 Y2 Y1 Y0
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
    note(cycle, "comando " + Hex(value) + " reservado com H = " + (m_extended ? "1" : "0"));
}

void Pcd8544::write(std::uint8_t value) {
    const std::size_t at = static_cast<std::size_t>(m_y) * kWidth + static_cast<std::size_t>(m_x);
    m_ram[at] = value;
    m_written[at] = true;
    // The address moves on by itself: along the bank (horizontal) or down the column
    // (vertical), and from the last address back to X = 0, Y = 0.
    if (!m_vertical) {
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
    m_problems.push_back("ciclo " + std::to_string(cycle) + ": " + what);
}

std::uint8_t Pcd8544::ram(int x, int bank) const {
    return m_ram[static_cast<std::size_t>(bank) * kWidth + static_cast<std::size_t>(x)];
}

int Pcd8544::unwrittenBytes() const {
    return static_cast<int>(std::count(m_written.begin(), m_written.end(), false));
}

bool Pcd8544::pixelOn(int x, int y) const {
    if (m_powerDown)
        return false; // every output at VSS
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
