#pragma once

#include "pin_trace.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace velabrin::testing {

// Moves a serial controller's inputs one at a time, as a bit-banging firmware does: the
// PCD8544's and the OLEDs' models take the same five.
template <class Controller> class SerialWires {
public:
    explicit SerialWires(Controller controller = Controller()) : m_chip(std::move(controller)) {
        m_pins =
            LcdPins{PinLevel::High, PinLevel::High, PinLevel::Low, PinLevel::Low, PinLevel::Low};
        m_chip.apply(m_pins);
    }

    void set(PinLevel LcdPins::*pin, PinLevel level) {
        m_pins.*pin = level;
        m_chip.apply(m_pins);
    }
    void setAll(const LcdPins &pins) {
        m_pins = pins;
        m_chip.apply(m_pins);
    }
    void pulseReset() {
        set(&LcdPins::res, PinLevel::Low);
        set(&LcdPins::res, PinLevel::High);
    }
    void bit(bool one) {
        set(&LcdPins::sdin, one ? PinLevel::High : PinLevel::Low);
        set(&LcdPins::sclk, PinLevel::High);
        set(&LcdPins::sclk, PinLevel::Low);
    }
    // One byte, chip select low around it, most significant bit first.
    void send(std::uint8_t value, bool data) {
        set(&LcdPins::dc, data ? PinLevel::High : PinLevel::Low);
        set(&LcdPins::sce, PinLevel::Low);
        for (int b = 7; b >= 0; --b)
            bit(((value >> b) & 1) != 0);
        set(&LcdPins::sce, PinLevel::High);
    }
    void commands(std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t value : values)
            send(value, false);
    }
    void data(std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t value : values)
            send(value, true);
    }

    const Controller &chip() const { return m_chip; }

private:
    LcdPins m_pins;
    Controller m_chip;
};

} // namespace velabrin::testing
