#pragma once

#include "pin_trace.h"
#include "serial_input.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velabrin {

// A PCD8544 as its datasheet describes it, driven through its five inputs: what reaches its
// serial interface, what it does with each byte, and what its 84 × 48 glass shows. Whatever the
// datasheet leaves undefined (a floating input, a level that changes with the clock edge that
// samples it, a reserved command, an address past the glass) is noted in problems(), so that a
// firmware that only works by chance does not pass for a working one; bytes with an undefined
// bit and refused commands change nothing.
class Pcd8544 {
public:
    static constexpr int kWidth = 84;
    static constexpr int kBanks = 6;
    static constexpr int kHeight = kBanks * 8;

    // D and E of display control.
    enum class Mode : std::uint8_t { Blank, Normal, AllOn, Inverse };

    using Byte = SerialByte;

    // Takes the inputs' levels after a change; `cycle` only labels the problems.
    void apply(const LcdPins &pins, std::uint64_t cycle = 0);
    void apply(const std::vector<PinChange> &changes);

    // True where the glass shows a dark pixel.
    bool pixelOn(int x, int y) const;
    // The glass as velabrin-convert --preview prints it: 48 lines of 84 characters, '#' for a
    // dark pixel, '.' for a clear one, each line ended by LF.
    std::string preview() const;

    // The display RAM, bank by bank: bit 0 of a byte is the bank's top row.
    std::uint8_t ram(int x, int bank) const;
    // RAM bytes never written since power-on: their content is undefined.
    int unwrittenBytes() const;

    // Every byte the serial interface took in, in order.
    const std::vector<Byte> &received() const { return m_received; }
    const std::vector<std::string> &problems() const { return m_problems; }
    // Whether RES has been driven low and high again since power-on: until then the registers
    // are undefined (the model keeps them as after a reset).
    bool wasReset() const { return m_serial.wasReset(); }

    int x() const { return m_x; }
    int y() const { return m_y; }
    bool powerDown() const { return m_powerDown; }
    bool verticalAddressing() const { return m_vertical; }
    bool extendedInstructions() const { return m_extended; }
    Mode mode() const { return m_mode; }
    int vop() const { return m_vop; }
    int bias() const { return m_bias; }
    int temperatureCoefficient() const { return m_temperature; }

private:
    void reset();
    void command(std::uint8_t value, std::uint64_t cycle);
    void write(std::uint8_t value);
    void note(std::uint64_t cycle, const std::string &what);

    SerialInput m_serial{"SCE"};

    // The state a reset leaves; after power-on the datasheet calls it undefined.
    bool m_powerDown = true;
    bool m_vertical = false;
    bool m_extended = false;
    Mode m_mode = Mode::Blank;
    int m_x = 0;
    int m_y = 0;
    int m_vop = 0;
    int m_bias = 0;
    int m_temperature = 0;

    std::array<std::uint8_t, kWidth * kBanks> m_ram{};
    std::array<bool, kWidth * kBanks> m_written{};
    std::vector<Byte> m_received;
    std::vector<std::string> m_problems;
};

} // namespace velabrin
