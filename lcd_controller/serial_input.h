#pragma once

#include "pin_trace.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velabrin {

// A byte a controller's serial interface took in.
struct SerialByte {
    std::uint8_t value = 0;
    bool data = false; // D/C high at the 8th bit
};

// The write-only serial interface the PCD8544, the SSD1306 and the SH1106 share: RES low
// resets, chip select low listens, the data line sampled on the rising clock edge most
// significant bit first, D/C with the last bit. Whatever their datasheets leave undefined (a
// floating input, a level that changes with the clock edge that samples it) is noted, and a byte
// with an undefined bit is dropped.
class SerialInput {
public:
    // `select` names the chip select input in the notes: SCE on the PCD8544, CS on the OLEDs.
    explicit SerialInput(std::string select) : m_select(std::move(select)) {}

    enum class Event : std::uint8_t {
        None,
        Reset, // RES went low: the controller's registers go back to their reset state
        Byte,  // a whole byte came in
    };
    struct Step {
        Event event = Event::None;
        SerialByte byte;
    };

    // Takes the inputs' levels after a change; what went wrong goes to `problems`, labelled
    // with `cycle`.
    Step apply(const LcdPins &pins, std::uint64_t cycle, std::vector<std::string> &problems);

    // Whether RES has been driven low and high again since power-on.
    bool wasReset() const { return m_wasReset; }

private:
    std::string m_select;
    LcdPins m_pins;
    bool m_wasReset = false;
    bool m_resHeldLow = false;
    int m_bitCount = 0;
    std::uint8_t m_shift = 0;
    bool m_undefinedBit = false; // the byte coming in has a bit nobody drove
};

// "ciclo N: what", the form every controller model notes a problem in.
void NoteProblem(std::vector<std::string> &problems, std::uint64_t cycle, const std::string &what);
// "0x2F", as the notes write a command byte.
std::string HexByte(std::uint8_t value);

} // namespace velabrin
