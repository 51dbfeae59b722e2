#pragma once

#include "code_tokens.h"
#include "display_description.h"
#include "picture_tables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velabrin::code_reading {

// The forms that hold each picture whole in one array, rather than a table per bank.
enum class WholeForm {
    DisplayOrder, // the display's bytes as it receives them: stdint, Arduino, MicroPython
    GfxRows,      // rows, the leftmost pixel in bit 7 (Adafruit GFX)
    XbmRows,      // rows, the leftmost pixel in bit 0 (X bitmap)
};

// How many values a picture takes in `form`, and what a reason says of them.
std::size_t ValueCount(WholeForm form, const DisplayDescription &display);
std::string CountRule(WholeForm form, const DisplayDescription &display);
// The form as a reason names it, when a text mixes two.
std::string FormPhrase(WholeForm form, const DisplayDescription &display);

// Pictures, in the order the code has them, each read whole into the display's bytes. Values are
// checked as they come, rows before they are unpacked: a bit set past the last column or below
// the last row stands for no pixel, and the text does not say what was meant by it.
class WholePictures {
public:
    WholePictures(WholeForm form, const DisplayDescription &display)
        : m_form(form), m_display(display) {}

    // Any name the code declares, a picture's or the table of pointers': each is the code's once.
    void claim(std::string_view name, int line);
    // The picture `name` starts on `line`; its values follow.
    void start(std::string_view name, int line);
    void add(const Token &value);
    // The values end on `line`, where a picture that lacks some is refused.
    void end(int line);

    // The pictures, once the code ends on `lastLine`; fails when it has none.
    std::vector<PictureCode> finish(int lastLine);

    const std::string &current() const { return m_pictures.back().name; }

private:
    WholeForm m_form;
    DisplayDescription m_display;
    std::vector<PictureCode> m_pictures;
    std::vector<std::uint8_t> m_values; // of the last picture, as the code has them
    std::unordered_set<std::string> m_names;
};

// Values between commas up to the symbol `close`, a comma after the last one allowed, into the
// last picture started; gives back the closing symbol.
const Token &ReadPictureValues(TokenStream &tokens, WholePictures &pictures, char close);

// A table of pointers to the pictures, named `table`: names between commas up to `close`. It is
// no picture, and is passed over.
void SkipPictureNames(TokenStream &tokens, std::string_view table, char close);

} // namespace velabrin::code_reading
