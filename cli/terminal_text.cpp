/*
 * Walks the text one UTF-8 sequence at a time and builds a copy in which whatever could break the
 * line or steer the terminal is spelled out in ASCII.
 */
#include "terminal_text.h"

#include "utf8.h"

#include <cstdint>
#include <cstdio>

namespace velabrin {
std::string TerminalSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    char escape[16];
    while (!text.empty()) {
        char32_t point = 0;
        const std::size_t length = Utf8SequenceLength(text, point);
        // No valid sequence starts here, so one byte is escaped and skipped; the loop still
        // advances and tries again from the next byte.
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<std::uint8_t>(text[0]));
            safe += escape;
            text.remove_prefix(1);
            continue;
        }
        if (point == '\n') {
            safe += "\\n";
        } else if (point == '\r') {
            safe += "\\r";
        } else if (point == '\t') {
            safe += "\\t";
        } else if (point < 0x20 || point == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(point));
            safe += escape;
        } else if ((point >= 0x80 && point < 0xa0) || ChangesTextDirection(point)) {
            // U+0080 to U+009F are control characters too, though they take two bytes in UTF-8.
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(point));
            safe += escape;
        } else {
            safe.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return safe;
}

} // namespace velabrin
