/*
 * Rebuilds the levels on the LCD's inputs from a text log of register writes. It goes line by
 * line, remembering the latest cycle count, port latch and direction bits; each write to either
 * register updates that state, from which the five levels are worked out afresh. A change is
 * stored only when a level differs from the last one stored, and rising edges of the mark pin are
 * stored beside it with the number of changes so far. The first unreadable write ends the reading
 * with an error, and the trace then holds only what came before.
 */
#include "pin_trace.h"

#include "hex_digit.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace velabrin {
namespace {

// The number written as "0x…" at the start of `text`, and how many characters it took.
std::optional<std::uint64_t> ReadHex(std::string_view text, std::size_t &length) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint64_t value = 0;
    std::size_t at = 2;
    for (; at < text.size() && HexDigitValue(text[at]) >= 0; ++at) {
        // Sixteen digits fill the 64 bits; a seventeenth is refused, even after leading zeros,
        // instead of pushing the top ones out.
        if (at - 2 >= 16)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(HexDigitValue(text[at]));
    }
    if (at == 2)
        return std::nullopt;
    length = at;
    return value;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

struct Write {
    std::uint64_t value = 0;
    std::string registerName;
};

// "Wrote: 0x0011 to portb(0x0006) was 0x0001" anywhere in the line; nothing when the line
// holds no write, an error when it holds a write that does not read as one.
std::optional<Write> ReadWrite(std::string_view line, bool &malformed) {
    static constexpr std::string_view kWrote = "Wrote: ";
    const std::size_t at = line.find(kWrote);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = line.substr(at + kWrote.size());
    std::size_t length = 0;
    const auto value = ReadHex(rest, length);
    static constexpr std::string_view kTo = " to ";
    if (!value || rest.substr(length, kTo.size()) != kTo) {
        // The flag is only ever set to true in this function, so the caller has to start it at
        // false for each line.
        malformed = true;
        return std::nullopt;
    }
    rest.remove_prefix(length + kTo.size());
    // A file register comes with its address, "portb(0x0006)"; W with none.
    const std::size_t end = rest.find_first_of("( \t");
    if (end == 0 || rest.empty()) {
        malformed = true;
        return std::nullopt;
    }
    // With no delimiter, end is npos and substr takes the rest of the line as the name.
    return Write{*value, Lower(rest.substr(0, end))};
}

PinLevel Level(std::uint64_t latch, std::uint64_t known, std::uint64_t direction, int bit) {
    const std::uint64_t mask = std::uint64_t{1} << bit;
    // With latch 0x11 known and direction 0xE0, bit 4 is High, bit 1 Low, and bit 5 Undefined
    // because it is an input.
    if ((direction & mask) != 0 || (known & mask) == 0)
        return PinLevel::Undefined;
    return (latch & mask) != 0 ? PinLevel::High : PinLevel::Low;
}

} // namespace

PinTrace ReadGpsimLog(std::istream &log, const LcdWiring &wiring) {
    PinTrace trace;
    // This entry makes back() valid from the start and gives the first write something to be
    // compared with.
    trace.changes.push_back(PinChange{});
    const std::string port = Lower(wiring.port), direction = Lower(wiring.direction);

    // After a reset every pin is an input and the port's latch holds whatever it held.
    std::uint64_t latch = 0, knownLatch = 0, directions = ~std::uint64_t{0};
    trace.changes.back().pins.res = wiring.resUndriven;
    // Kept from line to line, because a write may stand on a line below the one that gave its
    // cycle.
    std::optional<std::uint64_t> cycle;
    bool anyWrite = false, markHigh = false;
    std::string line;
    for (int number = 1; std::getline(log, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t length = 0;
        if (const auto opening = ReadHex(line, length);
            opening && length < line.size() && (line[length] == ' ' || line[length] == '\t'))
            cycle = opening;

        bool malformed = false;
        const auto write = ReadWrite(line, malformed);
        if (malformed) {
            trace.error = "linha " + std::to_string(number) + " do log: escrita ilegível: " + line;
            return trace;
        }
        if (!write || (write->registerName != port && write->registerName != direction))
            continue;
        if (!cycle) {
            trace.error = "linha " + std::to_string(number) +
                          " do log: escrita antes de qualquer instrução: " + line;
            return trace;
        }
        anyWrite = true;
        if (write->registerName == port) {
            // Stored even while the pins are inputs: the value shows once a later write clears
            // their direction bits.
            latch = write->value;
            knownLatch = ~std::uint64_t{0};
        } else {
            directions = write->value;
        }
        LcdPins pins;
        pins.res = (directions >> wiring.res & 1) != 0
                       ? wiring.resUndriven
                       : Level(latch, knownLatch, directions, wiring.res);
        pins.sce = Level(latch, knownLatch, directions, wiring.sce);
        pins.dc = Level(latch, knownLatch, directions, wiring.dc);
        pins.sdin = Level(latch, knownLatch, directions, wiring.sdin);
        pins.sclk = Level(latch, knownLatch, directions, wiring.sclk);
        if (pins != trace.changes.back().pins)
            trace.changes.push_back(PinChange{*cycle, pins});
        if (wiring.mark >= 0) {
            const bool high = Level(latch, knownLatch, directions, wiring.mark) == PinLevel::High;
            // The count is taken after this write's own change was stored, so a write that moves
            // an LCD pin and raises the mark together counts as sent. A mark pin turned into an
            // input is not high, so driving it high again is a new edge.
            if (high && !markHigh)
                trace.marks.push_back(FrameMark{*cycle, trace.changes.size()});
            markHigh = high;
        }
    }
    if (!anyWrite)
        trace.error = "o log não tem escritas em " + wiring.port + " nem em " + wiring.direction +
                      ": o gpsim recebeu \"log w " + wiring.port + "\" e \"log w " +
                      wiring.direction + "\"?";
    return trace;
}

} // namespace velabrin
