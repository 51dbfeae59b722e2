#pragma once

#include "comment_stripping.h"
#include "display_description.h"
#include "picture_tables.h"
#include "whole_pictures.h"

#include <optional>
#include <string_view>
#include <vector>

namespace velabrin::code_reading {

// The form of C code that holds each picture in one array, told from its first array: an X
// bitmap's is named NAME_bits, and #define lines state sizes; the other forms declare the
// array's size, which is the form's own. Where the display's sides are multiples of 8, Adafruit
// GFX's rows are as many as the display's bytes, and only the text's comment tells them apart:
// `drawBitmapNamed` when it names drawBitmap. Nothing for the tables per bank.
std::optional<WholeForm> ArrayFormOf(const StrippedText &stripped,
                                     const DisplayDescription &display, bool drawBitmapNamed);

// The picture's name when the first array is an X bitmap's (NAME_bits, with #define lines that
// state sizes); empty otherwise.
std::string_view FirstXbmPicture(const StrippedText &stripped);

// const uint8_t foto[504] = {…}; (PROGMEM or not), const uint8_t foto[528] PROGMEM = {…}; or
// #define foto_width / foto_height and static unsigned char foto_bits[] = {…};, for each
// picture, in the one form `form`; and, for several, a table of pointers to them.
std::vector<PictureCode> ReadPictureArrays(const StrippedText &stripped, WholeForm form,
                                           const DisplayDescription &display);

} // namespace velabrin::code_reading
