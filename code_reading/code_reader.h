#pragma once

#include "display_description.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

// Generated code is a few kilobytes; a text far larger is something else, and is not read into
// memory whole.
constexpr std::size_t kCodeSizeLimit = 1024 * 1024;
// Why a text over that limit is not read, whether it comes from a file or is pasted: every front
// end says it with these words.
constexpr const char *kCodeTooLargeReason =
    "o texto é grande demais para ser código de um display pequeno";

// What the reader reads, for the front ends to say after a text that is none ("--decode lê" and
// the like): the forms in the words that pick them, so that a form added is named too.
std::string ReadableCode();

// The bytes of one picture read back from code in any form and layout the conversion writes, by
// default the LPH7XXX's six banks of 84 column bytes: the tables per bank, in C with or without
// declarations and in assembler with or without table instructions (the page-safe ones too); and
// the forms that hold each picture whole: C arrays in the display's order (stdint, and Arduino's
// PROGMEM), Adafruit GFX's and X bitmaps' rows, turned back into the display's bytes, and
// MicroPython's bytearray. Each is told from its own text, in hexadecimal or decimal, CR LF or LF,
// and edited by hand within reason (spacing, comments, a trailing comma, a missing last empty
// line); preprocessor lines are passed over, but for an X bitmap's size. C is read as its compiler
// reads it: a backslash that ends a line joins the next to it, a // comment's too. Code written for
// several pictures holds each one's tables or array under its own name (and, in the whole forms, a
// table of pointers to them, which is no picture); one of them is read when it is named. One text
// is in one form. On failure, the reason; never a partial set of bytes.
struct CodeReading {
    enum class Problem {
        None,
        Code,            // the text is not such code: `line` says where it stops being
        SeveralPictures, // undamaged code, but for more than one picture and none was named
        UnknownName,     // undamaged code, without the picture named
    };

    std::vector<std::uint8_t> bytes; // the display's, in its order; empty on failure
    // The pictures' names in the order of the text, whenever its tables were read whole; empty
    // when its one picture has none (tables named by hand, or values without declarations).
    std::vector<std::string> names;
    Problem problem = Problem::None;
    int line = 0;       // from 1, for Problem::Code; 0 otherwise
    std::string reason; // a Portuguese phrase, without the file's name or line
    // For Problem::Code: the text holds a zero byte, as a picture or a program does and no text
    // does. The reason says only that; a front end may add which texts it reads.
    bool notText = false;

    bool ok() const { return problem == Problem::None; }
};

// `name` picks a picture by its tables' name (foto for foto1 … foto6, and for an X bitmap's
// foto_bits) or its array's; without it, the text must hold one picture.
CodeReading ReadCode(std::string_view text, std::optional<std::string_view> name = std::nullopt);
// The same for any display: `bytes` are the display's, in its order; the tables are one for each
// of DisplayBanks' banks (grafico1, grafico2 and on).
CodeReading ReadCode(std::string_view text, std::optional<std::string_view> name,
                     const DisplayDescription &display);

// The display a text written for another display than the LPH7XXX names in its comment (the
// options DisplayOptions writes after "velabrin-convert --decode"), or an X bitmap's size (rows,
// the leftmost pixel in bit 0) when the text has no such comment; nothing when it names none, or
// names it in words DisplayOptions does not write, or names two. An array's count of values
// alone names nothing: 1024 bytes are as many displays' as 128 × 64 pixels are. An X bitmap of
// the LPH7XXX's size names nothing either: the LCD reads it as its own.
std::optional<DisplayDescription> DisplayNamedInCode(std::string_view text);

// Raw bytes carry no sign of what they are: their size is all there is to check. Why `size`
// bytes are not one picture's for `display` (a Portuguese phrase without the file's name), or
// nothing when they are.
std::optional<std::string> RawBytesProblem(std::uint64_t size, const DisplayDescription &display);

} // namespace velabrin
