/*
 * Turns successive pin levels into whole bytes. Each call compares the new levels with those of
 * the call before, so a clock edge exists only between two calls and changes have to be passed in
 * the order they happened. RES is judged first, then chip select, then the clock, and only then is
 * a data bit taken. The bit count and the shift register carry over between calls until the eighth
 * bit, a reset or a deselection.
 */
#include "serial_input.h"

#include <cstdio>

namespace velabrin {

std::string HexByte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

void NoteProblem(std::vector<std::string> &problems, std::uint64_t cycle, const std::string &what) {
    problems.push_back("ciclo " + std::to_string(cycle) + ": " + what);
}

SerialInput::Step SerialInput::apply(const LcdPins &pins, std::uint64_t cycle,
                                     std::vector<std::string> &problems) {
    const LcdPins before = m_pins;
    // Stored before any of the early returns, so that a clock edge passed while reset or
    // deselected is not taken for a new one on a later call.
    m_pins = pins;
    const auto note = [&](const std::string &what) { NoteProblem(problems, cycle, what); };

    // RES low clears the registers and the serial interface at once and holds them so; the
    // controller listens again only once RES is back high.
    if (pins.res == PinLevel::Low) {
        // Only the first call that sees RES low reports the reset; the ones after it, while RES
        // stays low, return None.
        const bool starts = !m_resHeldLow;
        m_resHeldLow = true;
        m_bitCount = 0;
        m_shift = 0;
        m_undefinedBit = false;
        return Step{starts ? Event::Reset : Event::None, {}};
    }
    if (pins.res == PinLevel::High && m_resHeldLow) {
        m_resHeldLow = false;
        m_wasReset = true;
    }
    // A rise from an undefined level counts as well, so that it reaches the notes below instead of
    // passing in silence.
    const bool rising = before.sclk != PinLevel::High && pins.sclk == PinLevel::High;
    if (pins.res == PinLevel::Undefined) {
        if (rising && pins.sce != PinLevel::High)
            note("SCLK subiu com RES indefinido: o bit se perde");
        return {};
    }

    // Chip select high puts the serial interface back at bit 7, whatever came before.
    if (pins.sce == PinLevel::High) {
        if (before.sce != PinLevel::High && m_bitCount != 0)
            note(m_select + " subiu depois de " + std::to_string(m_bitCount) +
                 " bits: o byte incompleto foi descartado");
        m_bitCount = 0;
        m_shift = 0;
        m_undefinedBit = false;
        return {};
    }
    if (!rising)
        return {};
    if (pins.sce == PinLevel::Undefined || before.sclk == PinLevel::Undefined) {
        note("SCLK subiu com " + m_select + " ou SCLK indefinido: o bit se perde");
        return {};
    }
    if (before.sce != PinLevel::Low)
        note(m_select + " desceu junto com a subida de SCLK");

    // D/C matters only with the eighth bit, so a change of it on an earlier edge is not noted.
    const bool last = m_bitCount == 7;
    if (pins.sdin != before.sdin || (last && pins.dc != before.dc))
        note(std::string(pins.sdin != before.sdin ? "SDIN" : "D/C") +
             " mudou junto com a subida de SCLK: o nível lido é incerto");
    if (pins.sdin == PinLevel::Undefined)
        m_undefinedBit = true;
    // The first bit ends up as bit 7: 1, 0, 1, 0, 1, 1, 1, 0 gives 0xAE. Eight shifts push the
    // previous byte out through the cast, which is why m_shift is not cleared after a whole byte.
    m_shift = static_cast<std::uint8_t>(m_shift << 1 | (pins.sdin == PinLevel::High ? 1 : 0));
    if (!last) {
        ++m_bitCount;
        return {};
    }
    m_bitCount = 0;
    const bool lost = m_undefinedBit || pins.dc == PinLevel::Undefined;
    m_undefinedBit = false;
    if (lost) {
        note("SDIN ou D/C indefinido durante o byte: ele foi descartado");
        return {};
    }
    return Step{Event::Byte, SerialByte{m_shift, pins.dc == PinLevel::High}};
}

} // namespace velabrin
