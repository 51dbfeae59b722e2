/*
 * Reads pictures that sit whole in one array, checks their values and turns them into the
 * display's own bytes. For a picture the order is start(), then add() for each value, which
 * ReadPictureValues drives from the tokens, then end(); finish() gives the pictures back after the
 * last. The form and the display together decide how many values are due and which bits have no
 * pixel. Values wait in m_values as the text has them until end() stores them in the picture,
 * unpacked first when they are rows.
 */
#include "whole_pictures.h"

#include "code_error.h"
#include "number_notations.h"

#include <utility>

namespace velabrin::code_reading {
namespace {

bool InRows(WholeForm form) {
    return form != WholeForm::DisplayOrder;
}

RowBitOrder OrderOf(WholeForm form) {
    return form == WholeForm::XbmRows ? RowBitOrder::LeftmostInBit0 : RowBitOrder::LeftmostInBit7;
}

// The display whose bytes the form's values are: its own, or rows in the form's bit order.
DisplayDescription ValuesDisplay(WholeForm form, const DisplayDescription &display) {
    if (!InRows(form))
        return display;
    return WithRun(display, form == WholeForm::XbmRows ? ByteRun::RowsLeftmostBit0
                                                       : ByteRun::RowsLeftmostBit7);
}

// The bits of the value at `index` that lie past the glass: of the last page's bytes where the
// height is no multiple of 8, of each row's last byte where the width is none.
std::uint8_t PadBits(const DisplayDescription &values, std::size_t index) {
    // `index` counts from the picture's first value. In rows 122 pixels wide, 122 % 8 leaves 2
    // pixels for the last byte of each row. With the leftmost pixel in bit 7, kept is 0xC0 and the
    // pad bits 0x3F; with it in bit 0, kept is 0x03 and the pad bits 0xFC.
    const bool pages = InPages(values.run);
    const int used = pages ? values.height % 8 : values.width % 8;
    const bool partial = pages ? index / static_cast<std::size_t>(values.width) ==
                                     static_cast<std::size_t>(PageCount(values) - 1)
                               : index % RowByteCount(values) == RowByteCount(values) - 1;
    // A side that is a multiple of 8 has to leave here: with used at 0, kept would come out 0 and
    // every bit of the last byte would count as padding.
    if (used == 0 || !partial)
        return 0;
    const bool lowBitsFirst =
        values.run == ByteRun::PageColumnsTopBit0 || values.run == ByteRun::RowsLeftmostBit0;
    const unsigned kept = lowBitsFirst ? (1u << used) - 1 : (0xFFu << (8 - used)) & 0xFFu;
    return static_cast<std::uint8_t>(~kept & 0xFFu);
}

std::string PadRule(const DisplayDescription &values) {
    if (InPages(values.run))
        return " abaixo da linha " + std::to_string(values.height - 1) + ", que o " +
               DisplayNoun(values) + " não tem: no último banco, só " +
               std::to_string(values.height % 8) +
               " bits de cada byte são pixels, e os outros ficam em 0";
    return " além da coluna " + std::to_string(values.width - 1) + ", que o " +
           DisplayNoun(values) + " não tem: no último byte de cada linha, só " +
           std::to_string(values.width % 8) + " bits são pixels, e os outros ficam em 0";
}

} // namespace

// Depends on the form as well as the display: 84 × 48 takes 6 pages of 84 columns, 504 values, but
// 48 rows of 11 bytes, 528, as each row rounds up to whole bytes.
std::size_t ValueCount(WholeForm form, const DisplayDescription &display) {
    return DisplayByteCount(ValuesDisplay(form, display));
}

std::string CountRule(WholeForm form, const DisplayDescription &display) {
    const DisplayDescription values = ValuesDisplay(form, display);
    const std::string count = "são " + std::to_string(DisplayByteCount(values)) + ": ";
    if (!InPages(values.run))
        return count + std::to_string(values.height) + " linhas de " +
               std::to_string(RowByteCount(values)) + " bytes";
    return count + std::to_string(PageCount(values)) + " bancos de " +
           std::to_string(values.width) + " colunas";
}

std::string FormPhrase(WholeForm form, const DisplayDescription &display) {
    const std::string bytes = " (" + std::to_string(ValueCount(form, display)) + " bytes)";
    switch (form) {
    case WholeForm::DisplayOrder:
        return std::string("a imagem inteira na ordem do ") + DisplayNoun(display) + bytes;
    case WholeForm::GfxRows:
        return "as linhas da Adafruit GFX" + bytes;
    case WholeForm::XbmRows:
        return "o bitmap XBM";
    }
    return "";
}

void WholePictures::claim(std::string_view name, int line) {
    if (!m_names.emplace(name).second)
        Fail(line, NameTaken(name));
}

void WholePictures::start(std::string_view name, int line) {
    // The name is claimed before the picture is added, so a repeated one fails without leaving an
    // empty picture behind.
    claim(name, line);
    m_pictures.push_back({std::string(name), {}});
    // Needed for the row forms, where end() unpacks m_values and leaves the old values in it.
    m_values.clear();
    m_values.reserve(ValueCount(m_form, m_display));
}

void WholePictures::add(const Token &value) {
    const std::uint8_t byte = ParseValue(value, Language::C);
    const std::size_t count = ValueCount(m_form, m_display);
    // Has to come before the pad test, which takes m_values.size() as the position of a value
    // inside the picture.
    if (m_values.size() == count)
        Fail(value.line, "a imagem " + current() + " tem mais de " + Values(count));
    // Pad bits are 0 in every form, inverted or not: one set stands for no pixel.
    const DisplayDescription values = ValuesDisplay(m_form, m_display);
    if ((byte & PadBits(values, m_values.size())) != 0)
        Fail(value.line, "o valor " + Quoted(value.text) + " tem bits em 1" + PadRule(values));
    m_values.push_back(byte);
}

void WholePictures::end(int line) {
    // add() refuses a value too many, so past this check the count is exact, as unpacking the rows
    // needs.
    const std::size_t count = ValueCount(m_form, m_display);
    if (m_values.size() < count)
        Fail(line, "a imagem " + current() + " tem só " + Values(m_values.size()) + "; " +
                       CountRule(m_form, m_display));
    m_pictures.back().bytes =
        InRows(m_form) ? UnpackRows(m_display, m_values, OrderOf(m_form)) : std::move(m_values);
}

std::vector<PictureCode> WholePictures::finish(int lastLine) {
    // Tests the pictures and not m_names, since claim() also takes the name of a pointer table,
    // which adds no picture.
    if (m_pictures.empty())
        Fail(lastLine, "o código não tem imagem nenhuma, só a tabela que aponta para elas");
    return std::move(m_pictures);
}

namespace {

// Items between commas up to the symbol `close`, a comma after the last one allowed, each handed
// to `take`; `what` names them when the code ends first. Gives back the closing symbol.
template <typename Take>
const Token &ReadList(TokenStream &tokens, char close, const std::string &what, Take take) {
    const std::string closing = Quoted(std::string(1, close));
    // True at once for an empty list, and after a comma that closes the list: in `1, 2, }` the
    // second comma is taken and the loop ends here. Without such a comma it ends at the break
    // below.
    while (!tokens.peekSymbol(close)) {
        if (tokens.atEnd())
            tokens.take(what);
        const Token &item = tokens.take("");
        take(item);
        if (tokens.peekSymbol(close))
            break;
        // takeSymbol() is called just when the comma is absent, so its message is not built for
        // each item of a good list.
        if (!tokens.peekSymbol(','))
            tokens.takeSymbol(',', "uma vírgula ou " + closing + " depois de " + Quoted(item.text));
        tokens.take("");
    }
    return tokens.takeSymbol(close, closing);
}

} // namespace

// start() must have run first, as current() and add() work on the last picture. end() is left to
// the caller, so a short picture is not noticed here.
const Token &ReadPictureValues(TokenStream &tokens, WholePictures &pictures, char close) {
    // What a refusal would say is put together only when there is one: a picture has hundreds
    // of values.
    const std::string picture = "imagem " + pictures.current();
    return ReadList(tokens, close, "os valores da " + picture, [&](const Token &value) {
        // ReadList hands over whatever stands in an item's place: in `1,,2` the second comma
        // arrives here as an item and is refused.
        if (value.kind != Token::Number)
            Fail(value.line, "esperava um valor da " + picture + ", e não " + Quoted(value.text));
        pictures.add(value);
    });
}

void SkipPictureNames(TokenStream &tokens, std::string_view table, char close) {
    // Each item has to be a name, but it is not compared with the names of the pictures read.
    ReadList(tokens, close, "os nomes da tabela " + std::string(table), [&](const Token &name) {
        if (name.kind != Token::Word)
            Fail(name.line, "a tabela " + std::string(table) +
                                " aponta para as imagens pelos nomes delas, e " +
                                Quoted(name.text) + " não é um nome");
    });
}

} // namespace velabrin::code_reading
