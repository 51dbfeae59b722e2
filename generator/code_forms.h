#pragma once

#include "code_options.h"
#include "display_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

// What the conversion's bytes are written as. Tables are the program's own C arrays or PIC
// tables, one per bank, in the language chosen; every other form is one picture whole, in the
// shape a firmware library or tool reads.
enum class CodeForm {
    Tables,
    Stdint,      // const uint8_t NAME[504], display order
    Arduino,     // the same in flash (PROGMEM), read with pgm_read_byte
    MicroPython, // a bytearray for framebuf's layout of the display
    Xbm,         // an X bitmap: rows, leftmost pixel in bit 0
    Gfx,         // Adafruit GFX drawBitmap: rows, leftmost pixel in bit 7, in flash
    Raw,         // the display's bytes, binary
};

// A form as the user picks it: the command line's word, the window's and the page's title, and
// the file a download or a save makes of it.
struct FormChoice {
    const char *word;
    CodeForm form;
    Language language; // Tables only; C for the other forms
    const char *title;
    const char *extension;
};

extern const std::array<FormChoice, 8> kFormChoices;

std::optional<FormChoice> FormChoiceNamed(std::string_view word);
// The forms' words as a Portuguese list ("c, asm, … ou raw"), the text forms' alone when asked.
std::string FormWords(bool textOnly = false);
const FormChoice &ChoiceOf(CodeForm form, Language language);

// Whether numbers can be written in decimal: an X bitmap's readers take hexadecimal only, and
// raw bytes are no numbers.
bool FormTakesDecimal(CodeForm form);
bool FormIsText(CodeForm form);

// MicroPython's framebuf name for a byte order (MONO_VLSB and the like); nothing for bit 7 on
// top, which framebuf has no format for.
const char *FramebufFormat(ByteRun run);

// The comment line or lines the tables of a display other than the LPH7XXX open with (its own
// tables have none), in the tables' language: what the pictures are, their layout and how to read
// them back.
std::string TablesComment(const DisplayDescription &display, Language language,
                          std::size_t pictures);

// Pieces of the forms' comments and values that the font tables say the same way.
// `paragraph` as comment lines, the first starting with `first` and the others with `rest`, none
// wider than the forms' comments where the words allow it; a command line is never broken.
std::string Wrapped(std::string_view first, std::string_view rest, std::string_view paragraph);
// " Para ler de volta: velabrin-convert --decode OPTIONS.", kept on one line by Wrapped.
std::string ReadBackSentence(const DisplayDescription &display);
// "Um bit 1 é um pixel aceso." or, on e-paper, "… branco."
std::string OneBit(const DisplayDescription &display);
// A value as the forms write it: 0x and at least `hexDigits` capital hexadecimal digits, or
// decimal.
void AppendNumber(std::string &text, std::uint32_t value, NumberBase base, int hexDigits = 2);
// The values `per` to a line, each line opening with `indent`, a comma after each but the last,
// CR LF ended.
void AppendValues(std::string &text, const std::vector<std::uint8_t> &values, std::size_t per,
                  NumberBase base, std::string_view indent = "    ");
// The values a line holds, so that each page of the display starts a line of its own.
std::size_t ValuesPerLine(const DisplayDescription &display);
// What a display's bytes stand for, in its terms, for `pictures` pictures of it: the forms'
// sentences on the layout, without how to read the code back.
std::string LayoutFacts(const DisplayDescription &display, std::size_t pictures);
// What a form in flash opens with: stdint.h, PROGMEM and pgm_read_byte wherever the code is built.
extern const char *const kFlashBlock;

// The name of the table of pointers that several pictures in a C form end with.
constexpr const char *kPointerTableName = "imagens";

// Why `name` cannot name a picture in `form` (a Portuguese phrase), or nothing when it can. A
// form that takes the name as it stands adds the words C, C++ and Python keep for themselves.
std::optional<std::string> FormNameProblem(CodeForm form, std::string_view name);

// The text of one picture or several in a form other than Tables, built a picture at a time so
// that only the text is kept. Lines end with CR LF, as the tables'.
class FormText {
public:
    FormText(CodeForm form, NumberBase base, const DisplayDescription &display = kLph7xxxDisplay)
        : m_form(form), m_base(base), m_display(display) {}

    // `fileName`, when not empty, goes in a comment line before the picture: several pictures
    // name their files.
    void add(std::string_view name, const std::vector<std::uint8_t> &displayBytes,
             std::string_view fileName = {});

    // The whole text: what every picture needs once, each picture, and for several pictures in a
    // C form a table of pointers to them.
    std::string text() const;

private:
    CodeForm m_form;
    NumberBase m_base;
    DisplayDescription m_display;
    std::vector<std::string> m_names;
    std::string m_pictures;
};

} // namespace velabrin
