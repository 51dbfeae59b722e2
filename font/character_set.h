#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velabrin {

// The most characters a font's tables hold: a glyph's number is one byte, what a PIC's W register
// indexes a table with and what the firmware's text routine keeps.
constexpr std::size_t kLargestCharacterSet = 256;

// Printable ASCII, then the letters and signs Portuguese writes with: á à â ã é ê í ó ô õ ú ü ç,
// their capitals, º ª °. Ascending.
std::u32string DefaultCharacters();

// The characters of --chars: its UTF-8 text, ascending, each once. Nothing, with the reason in
// `problem`, for text that is no UTF-8, a control character, none at all or more than
// kLargestCharacterSet.
std::optional<std::u32string> CharactersOfText(std::string_view text, std::string &problem);

// The characters of --range FIRST-LAST: each end a character's number, decimal, 0x hexadecimal or
// U+ hexadecimal ("32-126", "0x20-0x7E", "U+00C0-U+00FF"). The same refusals, and `malformed`
// set when the text is no range at all rather than a range of characters no font takes.
std::optional<std::u32string> CharactersInRange(std::string_view range, std::string &problem,
                                                bool *malformed = nullptr);

// A character as a message names it, "'á' (U+00E1)": the character itself only where a terminal
// shows it as it is, the number always.
std::string CharacterName(char32_t code);

// Characters as a message lists them, "'á' (U+00E1), 'ã' (U+00E3) e 'ç' (U+00E7)", the first few
// of many and how many more.
std::string CharacterList(std::u32string_view codes);

} // namespace velabrin
