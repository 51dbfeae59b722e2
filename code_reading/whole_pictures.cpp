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

// The pixels the last byte of a row holds: the rest of its bits lie past the display's edge.
int PixelsInLastByte(const DisplayDescription &display) {
    return display.width - 8 * (static_cast<int>(RowByteCount(display)) - 1);
}

std::uint8_t PadBits(WholeForm form, const DisplayDescription &display) {
    const int pixels = PixelsInLastByte(display);
    const unsigned used = OrderOf(form) == RowBitOrder::LeftmostInBit0
                              ? (1u << pixels) - 1
                              : (0xFFu << (8 - pixels)) & 0xFFu;
    return static_cast<std::uint8_t>(~used & 0xFFu);
}

} // namespace

std::size_t ValueCount(WholeForm form, const DisplayDescription &display) {
    return InRows(form) ? RowByteCount(display) * static_cast<std::size_t>(display.height)
                        : DisplayByteCount(display);
}

std::string CountRule(WholeForm form, const DisplayDescription &display) {
    const std::string count = "são " + std::to_string(ValueCount(form, display)) + ": ";
    if (InRows(form))
        return count + std::to_string(display.height) + " linhas de " +
               std::to_string(RowByteCount(display)) + " bytes";
    return count + std::to_string(DisplayByteCount(display) / display.width) + " bancos de " +
           std::to_string(display.width) + " colunas";
}

std::string FormPhrase(WholeForm form, const DisplayDescription &display) {
    const std::string bytes = " (" + std::to_string(ValueCount(form, display)) + " bytes)";
    switch (form) {
    case WholeForm::DisplayOrder:
        return "a imagem inteira na ordem do LCD" + bytes;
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
    claim(name, line);
    m_pictures.push_back({std::string(name), {}});
    m_values.clear();
    m_values.reserve(ValueCount(m_form, m_display));
}

void WholePictures::add(const Token &value) {
    const std::uint8_t byte = ParseValue(value, Language::C);
    const std::size_t count = ValueCount(m_form, m_display);
    if (m_values.size() == count)
        Fail(value.line, "a imagem " + current() + " tem mais de " + Values(count));
    const std::size_t stride = RowByteCount(m_display);
    if (InRows(m_form) && m_values.size() % stride == stride - 1 &&
        (byte & PadBits(m_form, m_display)) != 0)
        Fail(value.line, "o valor " + Quoted(value.text) + " tem bits em 1 além da coluna " +
                             std::to_string(m_display.width - 1) +
                             ", que o LCD não tem: no último byte de cada linha, só " +
                             std::to_string(PixelsInLastByte(m_display)) +
                             " bits são pixels, e os outros ficam em 0");
    m_values.push_back(byte);
}

void WholePictures::end(int line) {
    const std::size_t count = ValueCount(m_form, m_display);
    if (m_values.size() < count)
        Fail(line, "a imagem " + current() + " tem só " + Values(m_values.size()) + "; " +
                       CountRule(m_form, m_display));
    m_pictures.back().bytes =
        InRows(m_form) ? UnpackRows(m_display, m_values, OrderOf(m_form)) : std::move(m_values);
}

std::vector<PictureCode> WholePictures::finish(int lastLine) {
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
    while (!tokens.peekSymbol(close)) {
        if (tokens.atEnd())
            tokens.take(what);
        const Token &item = tokens.take("");
        take(item);
        if (tokens.peekSymbol(close))
            break;
        if (!tokens.peekSymbol(','))
            tokens.takeSymbol(',', "uma vírgula ou " + closing + " depois de " + Quoted(item.text));
        tokens.take("");
    }
    return tokens.takeSymbol(close, closing);
}

} // namespace

const Token &ReadPictureValues(TokenStream &tokens, WholePictures &pictures, char close) {
    // What a refusal would say is put together only when there is one: a picture has hundreds
    // of values.
    const std::string picture = "imagem " + pictures.current();
    return ReadList(tokens, close, "os valores da " + picture, [&](const Token &value) {
        if (value.kind != Token::Number)
            Fail(value.line, "esperava um valor da " + picture + ", e não " + Quoted(value.text));
        pictures.add(value);
    });
}

void SkipPictureNames(TokenStream &tokens, std::string_view table, char close) {
    ReadList(tokens, close, "os nomes da tabela " + std::string(table), [&](const Token &name) {
        if (name.kind != Token::Word)
            Fail(name.line, "a tabela " + std::string(table) +
                                " aponta para as imagens pelos nomes delas, e " +
                                Quoted(name.text) + " não é um nome");
    });
}

} // namespace velabrin::code_reading
