/*
 * Turns display bytes into source text: a C array, a MicroPython bytearray or an X bitmap for a
 * picture, with a Portuguese comment that tells how the bytes lie on the glass. FormText::add
 * writes a picture's text and keeps its name; FormText::text then writes the head, whose wording
 * depends on how many names were kept, puts the pictures after it and, from two pictures on,
 * closes with a table of them. Bytes stay in the display's order except in the Xbm and Gfx forms,
 * which add repacks into rows. Optional comment sentences carry their own leading space, so one
 * left out leaves no gap.
 */
#include "code_forms.h"

#include "display_catalog.h"
#include "table_names.h"
#include "word_list.h"

#include <algorithm>

namespace velabrin {
namespace {

// Comments are wrapped at this width, counted in characters, not bytes: "×" and the accents
// take two bytes each.
constexpr std::size_t kCommentWidth = 96;

// Counts the bytes that start a UTF-8 character, passing over continuation bytes, whose top two
// bits are 10. "×" is C3 97: C3 masks to C0 and counts, 97 masks to 80 and does not, so the two
// bytes give 1.
std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Joins words that a reader finds together, such as a command line, so that no line breaks them.
constexpr char kUnbreakableSpace = '\x01';

} // namespace

// Fills lines greedily, breaking at plain spaces alone. Words joined by kUnbreakableSpace reach
// the width test as one word, and a word too wide for the limit gets a line to itself rather than
// being cut.
std::string Wrapped(std::string_view first, std::string_view rest, std::string_view paragraph) {
    std::string text, line(first);
    // Tells whether the line holds a word yet; the text of the line cannot, since it starts with
    // its prefix. It keeps a second space from following the prefix, and keeps an overlong word
    // from leaving a line with nothing but the prefix above it.
    bool empty = true;
    while (!paragraph.empty()) {
        const std::size_t end = std::min(paragraph.find(' '), paragraph.size());
        const std::string_view word = paragraph.substr(0, end);
        // The last word has no space after it, so end + 1 would be one past the size, which
        // remove_prefix does not allow; hence the clamp.
        paragraph.remove_prefix(std::min(end + 1, paragraph.size()));
        // The 1 is the space between the words. A line of 90 characters takes a word of 5, for
        // exactly 96, while a word of 6 moves to the next line.
        if (!empty && Characters(line) + 1 + Characters(word) > kCommentWidth) {
            text += line + "\r\n";
            line = rest;
            empty = true;
        }
        if (!empty)
            line += ' ';
        line += word;
        empty = false;
    }
    // The loop writes a line when the next word does not fit, so the last one is still pending
    // here. An empty paragraph therefore gives the first prefix and a line end.
    text += line + "\r\n";
    // Must come after the wrapping, or the joined words could be broken. The mark counts as one
    // character, as the space does, so the widths measured above still hold.
    std::replace(text.begin(), text.end(), kUnbreakableSpace, ' ');
    return text;
}

namespace {

// Where the name stands alone as an identifier; an X bitmap's are NAME_width, NAME_bits.
bool NameStandsAlone(CodeForm form) {
    // Decides whether FormNameProblem looks the name up in the reserved list. An X bitmap named
    // int is fine, as int_width and int_bits are ordinary identifiers, whereas an array called
    // just int would not compile.
    return form == CodeForm::Stdint || form == CodeForm::Arduino || form == CodeForm::Gfx ||
           form == CodeForm::MicroPython;
}

// Keywords of C11, C++20 and Python 3, and the names the forms' own code uses.
constexpr std::string_view kReservedNames[] = {
    "_Alignas",
    "_Alignof",
    "_Atomic",
    "_Bool",
    "_Complex",
    "_Generic",
    "_Imaginary",
    "_Noreturn",
    "_Static_assert",
    "_Thread_local",
    "False",
    "None",
    "PROGMEM",
    "True",
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "as",
    "asm",
    "assert",
    "async",
    "auto",
    "await",
    "bitand",
    "bitor",
    "bool",
    "break",
    "bytearray",
    "case",
    "catch",
    "char",
    "char16_t",
    "char32_t",
    "char8_t",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "compl",
    "concept",
    "const",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "continue",
    "decltype",
    "def",
    "default",
    "del",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "elif",
    "else",
    "enum",
    "except",
    "explicit",
    "export",
    "extern",
    "false",
    "finally",
    "float",
    "for",
    "framebuf",
    "friend",
    "from",
    "global",
    "goto",
    "if",
    "import",
    "in",
    "inline",
    "int",
    "is",
    "lambda",
    "long",
    "main",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "nonlocal",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "pass",
    "pgm_read_byte",
    "pgm_read_ptr",
    "private",
    "protected",
    "public",
    "raise",
    "register",
    "reinterpret_cast",
    "requires",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "uint8_t",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "with",
    "xor",
    "xor_eq",
    "yield",
};

} // namespace

// Written by hand: a thousand pictures are half a million numbers, and snprintf took as long
// as everything else in writing them.
void AppendNumber(std::string &text, std::uint32_t value, NumberBase base, int hexDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Digits are found lowest first and written backwards from the end, so nothing has to be
    // reversed. Twelve places cover the ten digits of 4294967295; hexDigits must not ask for more
    // than 12.
    char digits[12];
    char *end = std::end(digits), *at = end;
    if (base == NumberBase::Hexadecimal) {
        // Runs for at least hexDigits turns, which pads with zeros, and goes on while value has
        // digits left, so a wide value is not cut: with hexDigits 2, 5 gives 05 and 419 gives 1A3.
        for (int i = 0; i < hexDigits || value != 0; ++i, value >>= 4)
            *--at = kDigits[value & 15];
        text += "0x";
    } else {
        // Tests after writing, so that 0 comes out as one digit instead of nothing.
        do
            *--at = kDigits[value % 10];
        while ((value /= 10) != 0);
    }
    text.append(at, end);
}

// `per` must not be 0, since it divides the index. No values give no text at all, not even a line
// end.
void AppendValues(std::string &text, const std::vector<std::uint8_t> &values, std::size_t per,
                  NumberBase base, std::string_view indent) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % per == 0)
            text += indent;
        else
            text += ' ';
        AppendNumber(text, values[i], base);
        if (i + 1 < values.size())
            text += ',';
        // Ends a full line or the last, shorter one. With 20 values at 16 to a line, index 15 ends
        // the first and index 19 the second; when the last value also fills its line, the single
        // test still gives one line end.
        if (i % per == per - 1 || i + 1 == values.size())
            text += "\r\n";
    }
}

std::size_t ValuesPerLine(const DisplayDescription &display) {
    // Tried from the widest down, and the first that divides the width wins: 128 columns give 16,
    // 84 give 12 and 200 give 8.
    for (const int per : {16, 12, 8})
        if (display.width % per == 0)
            return static_cast<std::size_t>(per);
    // No candidate divides the width, as with 122, so pages no longer start on a line of their
    // own: 122 bytes are ten lines of 12 and 2 bytes more.
    return 12;
}

namespace {

std::string Pixels(const DisplayDescription &display) {
    return std::to_string(display.width) + " × " + std::to_string(display.height) + " pixels";
}

} // namespace

std::string OneBit(const DisplayDescription &display) {
    return display.oneIsWhite ? "Um bit 1 é um pixel branco." : "Um bit 1 é um pixel aceso.";
}

namespace {

// The stated padding rule: the bits a page or a row has past the glass.
std::string Padding(const DisplayDescription &display) {
    // In pages a byte is one column of 8 rows, so only the height can leave bits over. A height of
    // 36 gives 36 % 8 = 4 rows in the last page, and the other 4 bits of its bytes are 0.
    if (InPages(display.run) && display.height % 8 != 0)
        return " O último banco tem só " + std::to_string(display.height % 8) +
               " linhas no display: os bits das outras são 0.";
    // In rows a byte is 8 columns, so here it is the width that counts. With 122 columns, the last
    // byte of a row holds columns 120 and 121 and six bits of 0.
    if (!InPages(display.run) && display.width % 8 != 0)
        return " Cada linha termina no bit da coluna " + std::to_string(display.width - 1) +
               "; os bits depois dela são 0.";
    return {};
}

// The rows' padding, for the row forms of a display of its own: the LPH7XXX's have said nothing of
// it from the start.
std::string RowsPadding(const DisplayDescription &display) {
    if (display.mapping == PictureMapping::SkippedRow)
        return {};
    // Gfx data are repacked into rows, so the padding is asked for that order and not for the
    // display's own. A 122 × 32 display in pages has none in its own order, but its rows end with
    // six unused bits.
    return Padding(WithRun(display, ByteRun::RowsLeftmostBit7));
}

// What the firmware must know of the controller to put the bytes where they belong.
std::string Quirks(const DisplayDescription &display) {
    // The three cases are tested apart from one another, so a display can get several sentences or
    // none.
    std::string text;
    // With 132 memory columns, 128 on the glass and an offset of 2, the glass shows columns 2 to
    // 129 and each page has to start at column 2.
    if (display.memoryColumns > display.width)
        text += " O controlador tem " + std::to_string(display.memoryColumns) +
                " colunas de memória e o vidro mostra as colunas " +
                std::to_string(display.columnOffset) + " a " +
                std::to_string(display.columnOffset + display.width - 1) +
                ": comece cada banco na coluna " + std::to_string(display.columnOffset) + ".";
    // A halfColumns of 64 sends columns 0 to 63 to the first controller and the rest to the
    // second; 0 means that the glass is not split.
    if (display.halfColumns > 0)
        text += " Dois controladores dividem o vidro: as colunas 0 a " +
                std::to_string(display.halfColumns - 1) +
                " de cada banco vão para o primeiro (CS1), as seguintes para o segundo (CS2), "
                "cada metade a partir da coluna 0 do seu controlador.";
    // The two halves of the height lie side by side in this memory: for 64 rows, rows 32 to 63 are
    // to the right of rows 0 to 31.
    if (display.wordBits == 16)
        text += " O controlador recebe cada linha em palavras de 16 bits, o byte da esquerda "
                "primeiro; na sua memória, as linhas " +
                std::to_string(display.height / 2) + " a " + std::to_string(display.height - 1) +
                " ficam à direita das linhas 0 a " + std::to_string(display.height / 2 - 1) + ".";
    return text;
}

// How to read the code back, for any display but the program's own LCD, whose code says nothing.
std::string ReadBack(const DisplayDescription &display) {
    if (display.mapping == PictureMapping::SkippedRow)
        return {};
    return ReadBackSentence(display);
}

} // namespace

std::string LayoutFacts(const DisplayDescription &display, std::size_t pictures) {
    // Shared by both orders. The size is that of one picture, hence " cada" when there are
    // several.
    const std::string count = std::to_string(DisplayByteCount(display)) + " bytes" +
                              (pictures > 1 ? " cada" : "") +
                              " na ordem em que o display os recebe: ";
    // The page and row orders need different sentences, and within each one the run decides which
    // bit is named. A 128 × 64 display in pages reads as 8 banks with columns 0 to 127.
    if (InPages(display.run))
        return count + std::to_string(PageCount(display)) +
               " bancos de 8 linhas, de cima para baixo; em cada banco, as "
               "colunas 0 a " +
               std::to_string(display.width - 1) + ", um byte cada, com o bit " +
               (display.run == ByteRun::PageColumnsTopBit0 ? "0" : "7") + " na linha de cima. " +
               OneBit(display) + Padding(display) + Quirks(display);
    return count + std::to_string(display.height) + " linhas de " +
           std::to_string(RowByteCount(display)) +
           " bytes, de cima para baixo; em cada byte, o bit " +
           (display.run == ByteRun::RowsLeftmostBit7 ? "7" : "0") + " é o pixel da esquerda. " +
           OneBit(display) + Padding(display) + Quirks(display);
}

namespace {

// TablesComment does not go through here, because its sentence on the tables stands between the
// layout facts and the read-back command.
std::string Layout(const DisplayDescription &display, std::size_t pictures) {
    return LayoutFacts(display, pictures) + ReadBack(display);
}

// What the pictures are, for whom, and by whom: the comment's first sentence.
std::string Opening(const DisplayDescription &display, std::size_t pictures,
                    std::string_view user) {
    // Ends with a space, unlike the sentences that begin with one, so what follows must start with
    // a word. `user` brings its own article, as in "o " before a display's title.
    return (pictures > 1 ? std::to_string(pictures) + " imagens de " : std::string("Imagem de ")) +
           Pixels(display) + " para " + std::string(user) + ", gerada" + (pictures > 1 ? "s" : "") +
           " pelo Velabrin. ";
}

// The comment of a form in the display's order.
std::string DisplayOrderComment(const DisplayDescription &display, std::size_t pictures) {
    return Opening(display, pictures, "o " + DisplayTitle(display)) + Layout(display, pictures);
}

} // namespace

// Hides every space of the command, those within the options too, so that Wrapped keeps it whole,
// with its full stop. The result has to pass through Wrapped, which turns the marks back into
// spaces; used directly, it would leave \x01 in the output.
std::string ReadBackSentence(const DisplayDescription &display) {
    std::string command = "velabrin-convert --decode " + DisplayOptions(display);
    std::replace(command.begin(), command.end(), ' ', kUnbreakableSpace);
    return " Para ler de volta: " + command + ".";
}

// The order matters: the platform's header comes first, so the #ifndef lines supply a plain
// PROGMEM and pgm_read_byte just where it defined none. That lets the same output build on a
// desktop compiler, where the data are read as ordinary memory.
const char *const kFlashBlock = "#include <stdint.h>\r\n"
                                "#if defined(__AVR__)\r\n"
                                "#include <avr/pgmspace.h>\r\n"
                                "#elif defined(ESP8266) || defined(ESP32)\r\n"
                                "#include <pgmspace.h>\r\n"
                                "#endif\r\n"
                                "#ifndef PROGMEM\r\n"
                                "#define PROGMEM\r\n"
                                "#endif\r\n"
                                "#ifndef pgm_read_byte\r\n"
                                "#define pgm_read_byte(address) (*(const uint8_t *)(address))\r\n"
                                "#endif\r\n";

namespace {

// Goes after kFlashBlock, whose headers may define pgm_read_ptr already. The pointer table is what
// needs it, so text() adds it from two pictures on.
const char *const kFlashPointerBlock =
    "#ifndef pgm_read_ptr\r\n"
    "#define pgm_read_ptr(address) (*(const void *const *)(address))\r\n"
    "#endif\r\n";

} // namespace

// FormWords lists the words in this order and ChoiceOf falls back on the first entry. The size is
// written out here and in the header: raising it without adding an entry leaves a null word, which
// the comparison in FormChoiceNamed would read.
const std::array<FormChoice, 8> kFormChoices = {{
    {"c", CodeForm::Tables, Language::C, "C (tabelas do programa)", ".h"},
    {"asm", CodeForm::Tables, Language::Assembler, "Assembler PIC (RETLW)", ".asm"},
    {"stdint", CodeForm::Stdint, Language::C, "C/C++ com stdint.h", ".h"},
    {"arduino", CodeForm::Arduino, Language::C, "Arduino / AVR (PROGMEM)", ".h"},
    {"micropython", CodeForm::MicroPython, Language::C, "MicroPython (framebuf)", ".py"},
    {"xbm", CodeForm::Xbm, Language::C, "XBM (U8g2, GIMP)", ".xbm"},
    {"gfx", CodeForm::Gfx, Language::C, "Adafruit GFX (drawBitmap)", ".h"},
    {"raw", CodeForm::Raw, Language::C, "Binário (bytes do display)", ".bin"},
}};

// The match is exact, capitals included, so "XBM" finds nothing. The choice is returned as a copy.
std::optional<FormChoice> FormChoiceNamed(std::string_view word) {
    for (const FormChoice &choice : kFormChoices)
        if (word == choice.word)
            return choice;
    return std::nullopt;
}

const FormChoice &ChoiceOf(CodeForm form, Language language) {
    // Tables has two entries, told apart by language. For the other forms the language is ignored,
    // so Stdint asked for with Assembler still finds its entry, which is marked C.
    for (const FormChoice &choice : kFormChoices)
        if (choice.form == form && (form != CodeForm::Tables || choice.language == language))
            return choice;
    // Every CodeForm has an entry above, so this serves a value outside the enumeration and gives
    // the function a reference to return.
    return kFormChoices.front();
}

// The views point at string literals, which outlive the list. Asking for text forms leaves out
// just "raw".
std::string FormWords(bool textOnly) {
    std::vector<std::string_view> words;
    for (const FormChoice &choice : kFormChoices)
        if (!textOnly || FormIsText(choice.form))
            words.emplace_back(choice.word);
    return AlternativesList(words);
}

// FormText does not ask this: it writes in whatever base it was constructed with, so the test
// belongs before that.
bool FormTakesDecimal(CodeForm form) {
    return form != CodeForm::Xbm && form != CodeForm::Raw;
}

bool FormIsText(CodeForm form) {
    return form != CodeForm::Raw;
}

const char *FramebufFormat(ByteRun run) {
    // With no default label, a compiler can warn when ByteRun gains a value that is not handled
    // here.
    switch (run) {
    case ByteRun::PageColumnsTopBit0:
        return "MONO_VLSB";
    // The names read as if swapped, but framebuf's MONO_HLSB keeps the leftmost pixel in bit 7 and
    // its MONO_HMSB in bit 0.
    case ByteRun::RowsLeftmostBit7:
        return "MONO_HLSB";
    case ByteRun::RowsLeftmostBit0:
        return "MONO_HMSB";
    case ByteRun::PageColumnsTopBit7:
        break;
    }
    return nullptr;
}

std::string TablesComment(const DisplayDescription &display, Language language,
                          std::size_t pictures) {
    if (display.mapping == PictureMapping::SkippedRow)
        return {};
    // Both comment signs run to the end of the line, so the first line and the rest take the same
    // prefix and nothing has to close the comment.
    const char *const lead = language == Language::C ? "// " : "; ";
    return Wrapped(
        lead, lead,
        Opening(display, pictures, "o " + DisplayTitle(display)) + LayoutFacts(display, pictures) +
            (InPages(display.run) ? " Uma tabela por banco" : " Uma tabela para cada 8 linhas") +
            ", de cima para baixo." + ReadBack(display));
}

std::optional<std::string> FormNameProblem(CodeForm form, std::string_view name) {
    // The general rule for table names comes first and its message wins; the reserved words are
    // searched only for a name that passes it.
    if (auto problem = TableNameProblem(name))
        return problem;
    // A plain search from end to end, so the list's order has no effect on it. Capitals count:
    // "True" and "true" are both refused because both are listed.
    if (NameStandsAlone(form) && std::find(std::begin(kReservedNames), std::end(kReservedNames),
                                           name) != std::end(kReservedNames))
        return "\"" + std::string(name) +
               "\" não serve: é uma palavra que C, C++ ou Python reservam, ou um nome que o "
               "código gerado já usa";
    return std::nullopt;
}

// `displayBytes` are one picture in the display's own order, whatever the form; forms in rows are
// repacked here. The name is written as it stands, FormNameProblem being the place where it is
// tested.
void FormText::add(std::string_view name, const std::vector<std::uint8_t> &displayBytes,
                   std::string_view fileName) {
    // text() takes the number of pictures, the name in its usage lines and the entries of the
    // closing table from this list, so it must stay in step with m_pictures.
    m_names.emplace_back(name);
    // Each picture opens with CR LF, which parts it from the head or from the picture before.
    // text() skips exactly those two bytes for an X bitmap, so a change to the separator must be
    // made there too.
    std::string &text = m_pictures;
    text += "\r\n";
    if (!fileName.empty())
        text += m_form == CodeForm::MicroPython ? PictureComment("# ", fileName)
                                                : PictureComment(Language::C, fileName);
    const std::string count = std::to_string(displayBytes.size());
    switch (m_form) {
    case CodeForm::Stdint:
    case CodeForm::Arduino:
        text += "const uint8_t " + std::string(name) + "[" + count + "]" +
                (m_form == CodeForm::Arduino ? " PROGMEM" : "") + " = {\r\n";
        AppendValues(text, displayBytes, ValuesPerLine(m_display), m_base);
        text += "};\r\n";
        return;
    case CodeForm::MicroPython:
        // The inner parentheses make the values a tuple, which takes two values or more:
        // bytearray((5)) would mean five zero bytes, not one byte of value 5.
        text += std::string(name) + " = bytearray((\r\n";
        AppendValues(text, displayBytes, ValuesPerLine(m_display), m_base);
        text += "))\r\n";
        return;
    case CodeForm::Xbm: {
        const auto rows = PackRows(m_display, displayBytes, RowBitOrder::LeftmostInBit0);
        // The width is given in pixels, not rounded up: 122 stays 122, and a reader works out the
        // 16 bytes of each row from it.
        text += "#define " + std::string(name) + "_width " + std::to_string(m_display.width) +
                "\r\n#define " + std::string(name) + "_height " + std::to_string(m_display.height) +
                "\r\nstatic unsigned char " + std::string(name) + "_bits[] = {\r\n";
        // One row of pixels to a line of code, unlike the forms in the display's order, which take
        // ValuesPerLine.
        AppendValues(text, rows, RowByteCount(m_display), m_base);
        text += "};\r\n";
        return;
    }
    case CodeForm::Gfx: {
        // The array's size comes from the repacked rows, since it can differ from the display's:
        // 122 × 32 takes 4 × 122 = 488 bytes in pages, but 16 × 32 = 512 in rows.
        const auto rows = PackRows(m_display, displayBytes, RowBitOrder::LeftmostInBit7);
        text += "const uint8_t " + std::string(name) + "[" + std::to_string(rows.size()) +
                "] PROGMEM = {\r\n";
        AppendValues(text, rows, RowByteCount(m_display), m_base);
        text += "};\r\n";
        return;
    }
    case CodeForm::Tables:
    case CodeForm::Raw:
        return;
    }
}

// Builds its result anew and changes nothing, so it can be called again after further pictures are
// added.
std::string FormText::text() const {
    const std::size_t pictures = m_names.size();
    // The usage lines in the head need some name, so with no picture added they show "grafico".
    const std::string first = m_names.empty() ? std::string("grafico") : m_names.front();
    const std::string width = std::to_string(m_display.width);
    const std::string height = std::to_string(m_display.height);
    std::string text;
    switch (m_form) {
    case CodeForm::Stdint:
        text = Wrapped("/* ", " * ", DisplayOrderComment(m_display, pictures)) +
               " */\r\n#include <stdint.h>\r\n";
        break;
    case CodeForm::Arduino:
        // The sentence ends in a colon and leads to the sample code, which is added outside
        // Wrapped: wrapping could break a statement in two and would lose its indent.
        text = Wrapped("/* ", " * ",
                       DisplayOrderComment(m_display, pictures) +
                           " Fica na memória de programa (flash): leia cada byte com "
                           "pgm_read_byte, e não direto (no AVR, " +
                           first + "[i] leria a RAM no mesmo endereço):") +
               " *     uint8_t coluna = pgm_read_byte(&" + first + "[i]);\r\n" +
               (pictures > 1 ? std::string(" *     const uint8_t *imagem = (const uint8_t "
                                           "*)pgm_read_ptr(&") +
                                   kPointerTableName + "[n]);\r\n"
                             : std::string()) +
               " */\r\n" + kFlashBlock + (pictures > 1 ? kFlashPointerBlock : "");
        break;
    case CodeForm::MicroPython:
        // FramebufFormat must not return nullptr here, as its result is joined to a string. This
        // form is therefore for displays whose run is not PageColumnsTopBit7.
        text = Wrapped("# ", "# ",
                       DisplayOrderComment(m_display, pictures) + " É o formato framebuf." +
                           FramebufFormat(m_display.run) + ":") +
               "#     import framebuf\r\n"
               "#     fb = framebuf.FrameBuffer(" +
               first + ", " + width + ", " + height + ", framebuf." +
               FramebufFormat(m_display.run) + ")\r\n";
        break;
    case CodeForm::Gfx:
        // Has a layout sentence of its own instead of DisplayOrderComment, because the bytes below
        // are rows with the leftmost pixel in bit 7, whatever order the display takes.
        text = Wrapped("/* ", " * ",
                       Opening(m_display, pictures, "drawBitmap da Adafruit GFX") + height +
                           " linhas de " + std::to_string(RowByteCount(m_display)) +
                           " bytes, de cima para baixo; em cada byte, o bit mais "
                           "significativo é o pixel da esquerda. " +
                           OneBit(WithRun(m_display, ByteRun::RowsLeftmostBit7)) +
                           RowsPadding(m_display) + ReadBack(m_display) +
                           " Fica na memória de programa (flash):") +
               " *     display.drawBitmap(0, 0, " + first + ", " + width + ", " + height +
               ", BLACK);\r\n" +
               (pictures > 1
                    ? std::string(" *     display.drawBitmap(0, 0, (const uint8_t "
                                  "*)pgm_read_ptr(&") +
                          kPointerTableName + "[n]), " + width + ", " + height + ", BLACK);\r\n"
                    : std::string()) +
               " */\r\n" + kFlashBlock + (pictures > 1 ? kFlashPointerBlock : "");
        break;
    case CodeForm::Xbm:
    case CodeForm::Tables:
    case CodeForm::Raw:
        break;
    }
    // An X bitmap starts with its first #define, as the readers expect.
    text.reserve(text.size() + m_pictures.size() + 32 * m_names.size() + 64);
    // The 2 is the length of the CR LF that add() puts before the first picture; the other forms
    // keep it as a blank line below the head.
    text.append(m_pictures, m_form == CodeForm::Xbm ? 2 : 0, std::string::npos);
    if (pictures < 2)
        return text;

    std::string table;
    // The entries must match the identifiers that add() wrote, so an X bitmap's carry _bits. They
    // keep the order of the add() calls, which makes index n the picture added n-th from 0.
    for (const std::string &name : m_names)
        table += (table.empty() ? "" : ", ") + name + (m_form == CodeForm::Xbm ? "_bits" : "");
    const std::string size = "[" + std::to_string(pictures) + "]";
    std::string declaration;
    // The pointers are const as well as the data, and for Arduino and Gfx the table itself is in
    // flash too, which is why the head shows it read through pgm_read_ptr.
    switch (m_form) {
    case CodeForm::Stdint:
        declaration = "const uint8_t *const " + std::string(kPointerTableName) + size + " = {";
        break;
    case CodeForm::Arduino:
    case CodeForm::Gfx:
        declaration =
            "const uint8_t *const " + std::string(kPointerTableName) + size + " PROGMEM = {";
        break;
    case CodeForm::Xbm:
        declaration =
            "static const unsigned char *const " + std::string(kPointerTableName) + size + " = {";
        break;
    // Python needs neither type nor size, so the list is finished here. Its line breaks fall
    // inside the brackets, where Python lets a statement go on.
    case CodeForm::MicroPython:
        return text + "\r\n" +
               Wrapped("", "    ", std::string(kPointerTableName) + " = [" + table + "]");
    case CodeForm::Tables:
    case CodeForm::Raw:
        return text;
    }
    // Many names can make a long line, so the table is wrapped like a comment, with no prefix at
    // first and four spaces after. Breaks fall at spaces, which never splits a name.
    return text + "\r\n" + Wrapped("", "    ", declaration + table + "};");
}

} // namespace velabrin
