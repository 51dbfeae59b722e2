#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velabrin {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, its code point in
// `point`; 0 when the bytes there are no such sequence. Overlong forms, encoded surrogates and
// values past U+10FFFF are not well-formed: file names carry them, and they must not pass for
// the characters they imitate.
std::size_t Utf8SequenceLength(std::string_view bytes, char32_t &point);

// The marks that make text show in another order than it is stored (bidirectional embeddings,
// overrides, isolates and the implicit marks): in a message they can hide what a name holds,
// in code what the compiler reads.
bool ChangesTextDirection(char32_t point);

// The UTF-8 bytes of a code point below U+110000 and outside the surrogates.
std::string Utf8Of(char32_t point);

// The code points of well-formed UTF-8 text; nothing where it is not.
std::optional<std::u32string> DecodeUtf8(std::string_view text);

} // namespace velabrin
