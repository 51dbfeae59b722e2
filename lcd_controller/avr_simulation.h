#pragma once

#include "pcd8544.h"
#include "pin_trace.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velabrin {

// Which bits of which ATmega port the display's inputs hang on: the wiring of firmware/avr/demo.c
// and of firmware/avr/oled.c, whose OLED takes its CS where the LCD takes SCE.
struct AvrLcdWiring {
    char port = 'B';
    int res = 0;
    int sce = 1;
    int dc = 2;
    int sdin = 3;
    int sclk = 5; // SCK, so that the hardware SPI could take over
    // What RES reads while its pin is an input without the internal pull-up: Low with a
    // pull-down resistor on the board, Undefined (floating) without one.
    PinLevel resUndriven = PinLevel::Undefined;
    // The bit of the port whose rising edge, as an output, marks the end of a frame
    // (firmware/avr/animacao.c pulses PB4), or -1 for a firmware that marks nothing.
    int mark = -1;
};

// What the LCD sees with the port's PORT and DDR registers as they are. An output drives its
// PORT bit; an input reads High through the internal pull-up when its PORT bit is 1, and
// floats otherwise.
[[nodiscard]] LcdPins AvrLcdPins(std::uint8_t port, std::uint8_t direction,
                                 const AvrLcdWiring &wiring = {});

struct AvrRunOptions {
    std::string mcu = "atmega328p";
    std::uint32_t frequency = 8000000; // F_CPU of both demos
    // A firmware that never ends is stopped here. The LCD's demo takes about 60 000 cycles, the
    // OLED's about 170 000.
    std::uint64_t cycleLimit = 2000000;
    // With the wiring's mark pin, the run ends at this many marks (0: it runs on).
    std::size_t marksToStop = 0;
    AvrLcdWiring wiring;
};

enum class AvrEnd : std::uint8_t {
    Slept,      // went to sleep with interrupts off: the firmware's own end
    CycleLimit, // still running at the cycle limit
    Crashed,    // simavr stopped it: a jump past the program, a bad instruction
    Marked,     // reached the marks asked for: an animation plays for ever
};

struct AvrRun {
    // Empty when the firmware ran; otherwise why nothing ran.
    std::string error;
    AvrEnd end = AvrEnd::CycleLimit;
    std::uint64_t cycles = 0;
    // From the reset on, when every pin is an input; then one entry for each write to the port
    // or its direction register that changed what the LCD sees.
    std::vector<PinChange> changes;
    // With the wiring's mark pin, every rising edge on it; `changes` counts what came before.
    std::vector<FrameMark> marks;
    // The LCD fed with `changes` as they came. Another controller's model, an OLED's, takes
    // `changes` afterwards.
    Pcd8544 lcd;
    // What simavr reported on the way (warnings and errors).
    std::vector<std::string> simulatorMessages;
};

// Loads an AVR ELF file into simavr, runs it from reset until it sleeps with interrupts off,
// crashes or reaches the cycle limit, and follows the LCD's pins meanwhile. simavr keeps its
// logger in a global: one run at a time.
[[nodiscard]] AvrRun RunAvrFirmware(const std::string &elfPath, const AvrRunOptions &options = {});

} // namespace velabrin
