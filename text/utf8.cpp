/*
 * Decoding takes one sequence at a time: DecodeUtf8 asks Utf8SequenceLength about the front of the
 * text, drops that many bytes and gives up at the first 0. Utf8Of goes the other way and relies on
 * its caller for a valid code point.
 */
#include "utf8.h"

#include <cstdint>

namespace velabrin {

bool ChangesTextDirection(char32_t point) {
    return (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069) ||
           point == 0x200e || point == 0x200f || point == 0x061c;
}

// When this returns 0, `point` may already hold a partial value.
std::size_t Utf8SequenceLength(std::string_view bytes, char32_t &point) {
    if (bytes.empty())
        return 0;
    // Where char is signed, 0xC3 would be negative without the cast and pass for ASCII below.
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, point = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // C0 AF gives 0x2F, below the two-byte minimum of 0x80, so it is refused as overlong.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

std::string Utf8Of(char32_t point) {
    std::string bytes;
    const auto put = [&](unsigned value) { bytes.push_back(static_cast<char>(value)); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xC0 | point >> 6), put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        put(0xE0 | point >> 12), put(0x80 | (point >> 6 & 0x3F)), put(0x80 | (point & 0x3F));
    } else {
        put(0xF0 | point >> 18), put(0x80 | (point >> 12 & 0x3F));
        put(0x80 | (point >> 6 & 0x3F)), put(0x80 | (point & 0x3F));
    }
    return bytes;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string points;
    while (!text.empty()) {
        char32_t point = 0;
        const std::size_t length = Utf8SequenceLength(text, point);
        // Removing 0 bytes would leave the loop on the same text forever.
        if (length == 0)
            return std::nullopt;
        points.push_back(point);
        text.remove_prefix(length);
    }
    return points;
}

} // namespace velabrin
