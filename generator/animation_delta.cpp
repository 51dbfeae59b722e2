/*
 * Turns the difference between two frames into runs of changed bytes, and plays such runs back
 * onto a frame. Writer and reader cut a frame into lines through DeltaLinesOf, so a run's line and
 * column mean the same place to both. The writer checks no sizes: both frames must be of the
 * display's size, and the display within the one-byte limits. The reader checks each run's line,
 * columns and length before it writes.
 */
#include "animation_delta.h"

#include "animation_text.h"

#include <algorithm>

namespace velabrin {

// Count times bytes is the whole frame: a paged display of 84 × 48 gives 6 lines of 84, 504 bytes.
DeltaLines DeltaLinesOf(const DisplayDescription &display) {
    if (InPages(display.run))
        return {static_cast<std::size_t>(PageCount(display)),
                static_cast<std::size_t>(display.width)};
    return {static_cast<std::size_t>(display.height), RowByteCount(display)};
}

namespace {

// A new run costs its three bytes: fewer unchanged bytes than that between two changes of a line
// go inside the run.
constexpr std::size_t kLongestGapInARun = 3;

void AppendRun(std::vector<std::uint8_t> &stream, const std::vector<std::uint8_t> &to,
               std::size_t line, std::size_t lineStart, std::size_t column, std::size_t count) {
    stream.push_back(static_cast<std::uint8_t>(line));
    stream.push_back(static_cast<std::uint8_t>(column));
    stream.push_back(static_cast<std::uint8_t>(count));
    const auto first = to.begin() + static_cast<std::ptrdiff_t>(lineStart + column);
    stream.insert(stream.end(), first, first + static_cast<std::ptrdiff_t>(count));
}

} // namespace

void AppendDeltaStep(std::vector<std::uint8_t> &stream, const DisplayDescription &display,
                     const std::vector<std::uint8_t> &from, const std::vector<std::uint8_t> &to) {
    const DeltaLines lines = DeltaLinesOf(display);
    for (std::size_t line = 0; line < lines.count; ++line) {
        const std::size_t start = line * lines.bytes;
        const auto changed = [&](std::size_t column) {
            return from[start + column] != to[start + column];
        };
        std::size_t column = 0;
        while (column < lines.bytes) {
            if (!changed(column)) {
                ++column;
                continue;
            }
            // The run ends at its last change before a gap too long to carry, or where a count
            // byte ends.
            std::size_t end = column + 1, next = end;
            // With changes at columns 0 and 4, next - end is 3 at column 4, so one run carries 5
            // bytes. With changes at 0 and 5 it reaches 4 first, and two runs are written. The 255
            // bound keeps the count within its byte.
            while (next < lines.bytes && next - column < 255 && next - end <= kLongestGapInARun) {
                if (changed(next))
                    end = next + 1;
                ++next;
            }
            AppendRun(stream, to, line, start, column, end - column);
            // The scan resumes at the run's end, not at next, which may already stand past
            // unchanged bytes.
            column = end;
        }
    }
    stream.push_back(kDeltaStepEnd);
}

bool ApplyDeltaStep(const std::vector<std::uint8_t> &stream, std::size_t &position,
                    const DisplayDescription &display, std::vector<std::uint8_t> &bytes) {
    const DeltaLines lines = DeltaLinesOf(display);
    if (bytes.size() != lines.count * lines.bytes)
        return false;
    // Every run is checked before any is applied, so that a refused step changes nothing.
    std::size_t at = position;
    for (;;) {
        if (at >= stream.size())
            return false;
        if (stream[at] == kDeltaStepEnd)
            break;
        // Here at is below the size, so the subtraction cannot wrap, and the next three bytes can
        // be read.
        if (stream.size() - at < 3)
            return false;
        const std::size_t line = stream[at], column = stream[at + 1], count = stream[at + 2];
        if (line >= lines.count || count == 0 || column + count > lines.bytes ||
            stream.size() - at - 3 < count)
            return false;
        at += 3 + count;
    }
    for (std::size_t run = position; run < at;) {
        const std::size_t count = stream[run + 2];
        const auto first = stream.begin() + static_cast<std::ptrdiff_t>(run + 3);
        std::copy(first, first + static_cast<std::ptrdiff_t>(count),
                  bytes.begin() +
                      static_cast<std::ptrdiff_t>(stream[run] * lines.bytes + stream[run + 1]));
        run += 3 + count;
    }
    // Moved only on success, past the 0xFF, to where the next step begins.
    position = at + 1;
    return true;
}

} // namespace velabrin
