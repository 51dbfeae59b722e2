#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace velabrin {

// What an LCD input sees. Undefined is a level the LCD cannot rely on: the PIC pin is still an
// input (it floats), or an output whose latch was never written since the PIC's reset.
enum class PinLevel : std::uint8_t { Low, High, Undefined };

// The five inputs of a PCD8544 at one moment.
struct LcdPins {
    PinLevel res = PinLevel::Undefined;
    PinLevel sce = PinLevel::Undefined;
    PinLevel dc = PinLevel::Undefined;
    PinLevel sdin = PinLevel::Undefined;
    PinLevel sclk = PinLevel::Undefined;

    bool operator==(const LcdPins &other) const {
        return res == other.res && sce == other.sce && dc == other.dc && sdin == other.sdin &&
               sclk == other.sclk;
    }
    bool operator!=(const LcdPins &other) const { return !(*this == other); }
};

// The inputs as they are from instruction cycle `cycle` on.
struct PinChange {
    std::uint64_t cycle = 0;
    LcdPins pins;
};

// Which bits of which PIC port the LCD's inputs hang on, and the port's direction register.
// The names are gpsim's, in lower case.
struct LcdWiring {
    std::string port = "portb";
    std::string direction = "trisb";
    int res = 0;
    int sce = 1;
    int dc = 2;
    int sdin = 3;
    int sclk = 4;
    // What RES reads while the PIC's pin is still an input: Low with a pull-down resistor on the
    // board, Undefined (floating) without one.
    PinLevel resUndriven = PinLevel::Undefined;
    // The bit whose rising edge, as an output, marks the end of a frame (firmware/animacao.asm
    // pulses RB5), or -1 for a firmware that marks nothing.
    int mark = -1;
};

// A firmware's mark of a frame's end: the instruction cycle of the pulse's rising edge, and how
// many of the trace's changes came before it (what the LCD had been sent by then).
struct FrameMark {
    std::uint64_t cycle = 0;
    std::size_t changes = 0;
};

struct PinTrace {
    // From the PIC's reset on, when every pin is an input; then one entry for each write that
    // changed what the LCD sees.
    std::vector<PinChange> changes;
    // With the wiring's mark pin, every rising edge on it, in order.
    std::vector<FrameMark> marks;
    // Empty when the log could be read.
    std::string error;
};

// Reads the log gpsim writes for `log w PORT` and `log w TRIS` (both registers of the wiring).
// Each instruction opens a line with its cycle count in hex ("0x00000000000001F4 p16f628a
// ..."); each register write it made follows as "Wrote: 0x0011 to portb(0x0006) was 0x0001",
// on a line of its own or after the source line number when gpsim has no source. Writes to
// other registers and every other line are passed over.
PinTrace ReadGpsimLog(std::istream &log, const LcdWiring &wiring = {});

} // namespace velabrin
