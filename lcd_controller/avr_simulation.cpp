/*
 * Runs an AVR ELF program in simavr and records what its port pins present to a display. The
 * file's header is checked first, then simavr loads the program, and two IRQ callbacks report each
 * write to the port and direction registers to one PinFollower. That follower turns the registers
 * into pin levels, logs the changes and frame marks with their cycle, and feeds the LCD model as
 * it goes. simavr's log messages reach the result through a global pointer that is set only during
 * a run.
 */
#include "avr_simulation.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <avr_ioport.h>
#include <sim_avr.h>
#include <sim_elf.h>

namespace velabrin {
namespace {

// An output gives its PORT bit; an input gives High with the pull-up on, else the level passed as
// undriven. For bit 0, port 0x01 with direction 0x00 is High, port 0x00 with direction 0x01 is
// Low, and both at 0x00 give undriven.
PinLevel Level(std::uint8_t port, std::uint8_t direction, int bit, PinLevel undriven) {
    const unsigned mask = 1u << bit;
    if ((direction & mask) != 0)
        return (port & mask) != 0 ? PinLevel::High : PinLevel::Low;
    return (port & mask) != 0 ? PinLevel::High : undriven;
}

// simavr reports through one global logger, the loading of the ELF file included.
std::vector<std::string> *g_messages = nullptr;

void KeepMessage(avr_t *, const int level, const char *format, va_list arguments) {
    // simavr's levels grow with verbosity, so this keeps warnings and anything more severe. The
    // null test covers messages that come outside a run.
    if (g_messages == nullptr || level > LOG_WARNING)
        return;
    // Longer messages are cut to 511 characters; vsnprintf still ends them with a NUL.
    std::array<char, 512> text{};
    std::vsnprintf(text.data(), text.size(), format, arguments);
    std::string message = text.data();
    // The caller ends each message with its own newline.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    g_messages->push_back(message);
}

// The raw run loop sleeps in real time while the AVR sleeps with interrupts on; the cycles are
// counted all the same, and nothing here needs the wall clock to follow them.
void SleepNot(avr_t *, avr_cycle_count_t) {}

// simavr reads the ELF header as 32-bit without checking it and aborts on code larger than the
// flash: refuse anything else before it gets there.
std::string NotAnAvrElf(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "não consegui abrir " + path;
    // Twenty bytes reach just past the machine field at offsets 18 and 19. A shorter file fails
    // the gcount test below and is reported as not being ELF.
    std::array<unsigned char, 20> header{};
    file.read(reinterpret_cast<char *>(header.data()), header.size());
    constexpr unsigned kElfClass32 = 1, kLittleEndian = 1, kMachineAvr = 83;
    if (file.gcount() != static_cast<std::streamsize>(header.size()) || header[0] != 0x7F ||
        header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        return path + " não é um arquivo ELF";
    // The machine number is little-endian: bytes 0x53 0x00 give 0x53 | 0 << 8 = 83, which is AVR.
    if (header[4] != kElfClass32 || header[5] != kLittleEndian ||
        (header[18] | header[19] << 8) != kMachineAvr)
        return path + " não é um programa para AVR (um ELF de 32 bits do avr-gcc)";
    return {};
}

// Owns the buffers elf_read_firmware allocates and frees them on every way out of the run. The
// structure starts zeroed, so fields a failed read never filled are null, which free accepts.
struct ElfFirmware {
    elf_firmware_t firmware{};
    ~ElfFirmware() {
        std::free(firmware.flash);
        std::free(firmware.eeprom);
        std::free(firmware.fuse);
        std::free(firmware.lockbits);
        for (std::uint32_t i = 0; i < firmware.symbolcount; ++i)
            std::free(firmware.symbol[i]);
        std::free(firmware.symbol);
    }
};

// avr stays null when simavr does not know the chip, and then there is nothing to terminate or
// free.
struct Simulator {
    avr_t *avr = nullptr;
    ~Simulator() {
        if (avr != nullptr) {
            avr_terminate(avr);
            std::free(avr);
        }
    }
};

// Follows the port's two registers through simavr's IRQs and hands the LCD every change of
// its inputs.
struct PinFollower {
    avr_t *avr = nullptr;
    const AvrLcdWiring *wiring = nullptr;
    AvrRun *run = nullptr;
    // As the reset leaves them.
    std::uint8_t port = 0;
    std::uint8_t direction = 0;
    bool markHigh = false;

    void update() {
        // Done before the early return below: the mark pin is not one of the LCD's inputs, so a
        // pulse on it alone leaves the pins equal and would be missed.
        if (wiring->mark >= 0) {
            const unsigned mask = 1u << wiring->mark;
            const bool high = (direction & mask) != 0 && (port & mask) != 0;
            // Only the change from low to high counts, so later writes that keep the pin high add
            // no second mark. changes.size() is taken before this write's own change is added.
            if (high && !markHigh)
                run->marks.push_back(FrameMark{avr->cycle, run->changes.size()});
            markHigh = high;
        }
        const LcdPins pins = AvrLcdPins(port, direction, *wiring);
        // Relies on changes already holding the reset entry, which RunAvrFirmware adds before it
        // registers the callbacks.
        if (pins == run->changes.back().pins)
            return;
        run->changes.push_back(PinChange{avr->cycle, pins});
        run->lcd.apply(pins, avr->cycle);
    }
};

void PortWritten(avr_irq_t *, std::uint32_t value, void *follower) {
    auto &f = *static_cast<PinFollower *>(follower);
    f.port = static_cast<std::uint8_t>(value);
    f.update();
}

void DirectionWritten(avr_irq_t *, std::uint32_t value, void *follower) {
    auto &f = *static_cast<PinFollower *>(follower);
    f.direction = static_cast<std::uint8_t>(value);
    f.update();
}

} // namespace

LcdPins AvrLcdPins(std::uint8_t port, std::uint8_t direction, const AvrLcdWiring &wiring) {
    LcdPins pins;
    // RES alone has a configurable undriven level; the other inputs float when nothing drives
    // them.
    pins.res = Level(port, direction, wiring.res, wiring.resUndriven);
    pins.sce = Level(port, direction, wiring.sce, PinLevel::Undefined);
    pins.dc = Level(port, direction, wiring.dc, PinLevel::Undefined);
    pins.sdin = Level(port, direction, wiring.sdin, PinLevel::Undefined);
    pins.sclk = Level(port, direction, wiring.sclk, PinLevel::Undefined);
    return pins;
}

AvrRun RunAvrFirmware(const std::string &elfPath, const AvrRunOptions &options) {
    AvrRun run;
    run.error = NotAnAvrElf(elfPath);
    if (!run.error.empty())
        return run;

    // Points into the local result, so Unhook must clear it on every return. Declared before the
    // simulator, Unhook is destroyed after it, and the hook is still set while simavr shuts down.
    g_messages = &run.simulatorMessages;
    avr_global_logger_set(KeepMessage);
    struct Unhook {
        ~Unhook() { g_messages = nullptr; }
    } unhook;

    ElfFirmware elf;
    if (elf_read_firmware(elfPath.c_str(), &elf.firmware) != 0 || elf.firmware.flashsize == 0) {
        run.error = "o simavr não leu o programa de " + elfPath;
        return run;
    }
    // An ELF with simavr's .mmcu section names its own chip.
    const std::string mcu = elf.firmware.mmcu[0] != '\0' ? elf.firmware.mmcu : options.mcu;
    // Before the simulator, so that it outlives the IRQs that call it.
    PinFollower follower{nullptr, &options.wiring, &run};
    Simulator simulator;
    simulator.avr = avr_make_mcu_by_name(mcu.c_str());
    if (simulator.avr == nullptr) {
        run.error = "o simavr não conhece o microcontrolador " + mcu;
        return run;
    }
    avr_t *const avr = simulator.avr;
    avr_init(avr);
    avr->frequency = options.frequency; // avr_load_firmware takes the .mmcu section's, if any
    // Must follow avr_init, which installs simavr's own sleep callback.
    avr->sleep = SleepNot;
    // flashend is the last valid address, hence the + 1: with 32767, a program of 32768 bytes at
    // base 0 fits and one of 32769 does not. The sums are 64-bit so that they cannot wrap.
    if (std::uint64_t{elf.firmware.flashbase} + elf.firmware.flashsize >
        std::uint64_t{avr->flashend} + 1) {
        run.error = elfPath + ": o programa não cabe na flash do " + mcu;
        return run;
    }
    avr_load_firmware(avr, &elf.firmware);

    follower.avr = avr;
    // Both registers are 0 after reset: every pin is an input without pull-up.
    run.changes.push_back(PinChange{0, AvrLcdPins(0, 0, options.wiring)});
    run.lcd.apply(run.changes.back().pins, 0);
    const std::uint32_t ioctl = AVR_IOCTL_IOPORT_GETIRQ(options.wiring.port);
    avr_irq_t *const port = avr_io_getirq(avr, ioctl, IOPORT_IRQ_REG_PORT);
    avr_irq_t *const direction = avr_io_getirq(avr, ioctl, IOPORT_IRQ_DIRECTION_ALL);
    if (port == nullptr || direction == nullptr) {
        run.error = std::string("o ") + mcu + " não tem a porta " + options.wiring.port;
        return run;
    }
    avr_irq_register_notify(port, PortWritten, &follower);
    avr_irq_register_notify(direction, DirectionWritten, &follower);

    for (;;) {
        const int state = avr_run(avr);
        if (state == cpu_Done) {
            run.end = AvrEnd::Slept;
            break;
        }
        if (state == cpu_Crashed) {
            run.end = AvrEnd::Crashed;
            break;
        }
        // The 0 test is needed because any count of marks is >= 0, which would end the run after
        // its first step. Marks are checked before the limit, so a run that reaches both at once
        // ends as Marked.
        if (options.marksToStop != 0 && run.marks.size() >= options.marksToStop) {
            run.end = AvrEnd::Marked;
            break;
        }
        if (avr->cycle >= options.cycleLimit) {
            run.end = AvrEnd::CycleLimit;
            break;
        }
    }
    run.cycles = avr->cycle;
    return run;
}

} // namespace velabrin
