/*
 * Tells whether a C text keeps each whole picture in one array, and reads such a text. Detection
 * scans the stripped code directly for the first array's name and size; reading tokenizes the same
 * code, takes one declaration at a time, checks it against the chosen form and hands its values to
 * a WholePictures. Names, sizes and token texts are views into the stripped code, which has to
 * outlive them. A fault leaves as the exception that Fail throws.
 */
#include "c_arrays_reader.h"

#include "bank_layout.h"
#include "code_error.h"
#include "code_tokens.h"
#include "xbm_sizes.h"

#include <cctype>
#include <string>

namespace velabrin::code_reading {
namespace {

constexpr std::string_view kBits = "_bits";

// The name has to be longer than the suffix, so a bare `_bits` does not count and a picture's name
// is never empty.
bool IsXbmTableName(std::string_view name) {
    return name.size() > kBits.size() && name.substr(name.size() - kBits.size()) == kBits;
}

// Expects a name that IsXbmTableName accepts: the subtraction would wrap for one shorter than the
// suffix.
std::string_view XbmPicture(std::string_view table) {
    return table.substr(0, table.size() - kBits.size());
}

// The first array's name and the size it declares, as in `const uint8_t foto[504]`: words,
// the name last, and the size in brackets. Empty when the code starts otherwise.
struct FirstArray {
    std::string_view name;
    std::string_view size;
};

std::string_view Trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos)
        return {};
    text.remove_prefix(start);
    // At least one character that is not a blank is left by now, so the search for the last one
    // finds it.
    return text.substr(0, text.find_last_not_of(" \t\r\n\f\v") + 1);
}

// Steps over blanks and words, remembering only the latest word. `const uint8_t foto[504]` stops
// at the bracket with foto remembered and gives foto and 504; `foto_bits[]` gives a name and an
// empty size.
FirstArray FirstArrayOf(std::string_view code) {
    std::size_t at = 0, nameStart = 0, nameEnd = 0;
    while (at < code.size()) {
        if (std::isspace(static_cast<unsigned char>(code[at]))) {
            ++at;
            continue;
        }
        // A digit starts no word, so bare values end the scan at once, and so does the `*` of a
        // table of pointers; neither is a "[", and the result is empty.
        if (!std::isalpha(static_cast<unsigned char>(code[at])) && code[at] != '_')
            break;
        nameStart = at;
        while (at < code.size() &&
               (std::isalnum(static_cast<unsigned char>(code[at])) || code[at] == '_'))
            ++at;
        nameEnd = at;
    }
    if (at == code.size() || code[at] != '[')
        return {};
    const std::size_t close = code.find(']', at);
    if (close == std::string_view::npos)
        return {};
    return {code.substr(nameStart, nameEnd - nameStart),
            Trimmed(code.substr(at + 1, close - at - 1))};
}

// What a declaration says before its values; `line` ends up as the name's. `size` stays null for
// empty brackets and otherwise points at a token held by the TokenStream, so it is good only while
// the stream lives.
struct Declaration {
    std::string_view name;
    int line;
    bool pointer = false;
    const Token *size = nullptr;
};

std::string Example(WholeForm form, const DisplayDescription &display) {
    const std::string count = std::to_string(ValueCount(form, display));
    switch (form) {
    case WholeForm::DisplayOrder:
        return "const uint8_t grafico[" + count + "] = {";
    case WholeForm::GfxRows:
        return "const uint8_t grafico[" + count + "] PROGMEM = {";
    case WholeForm::XbmRows:
        return "static unsigned char grafico_bits[] = {";
    }
    return "";
}

// The words before the size, the name last among them, and what comes up to the values' "{".
Declaration TakeDeclaration(TokenStream &tokens, WholeForm form,
                            const DisplayDescription &display) {
    // The caller has made sure that a token is left, so peek can be dereferenced.
    const Token &first = *tokens.peek();
    if (first.kind != Token::Word)
        Fail(first.line, "esperava a declaração de uma imagem, como " + Example(form, display) +
                             ", e não " + Quoted(first.text));
    Declaration declaration{first.text, first.line};
    // Words and stars may mix, as in `const uint8_t *const fotos[]`: each word replaces the one
    // before as the name, and a star anywhere marks a table of pointers.
    while (tokens.peek() && (tokens.peek()->kind == Token::Word || tokens.peekSymbol('*'))) {
        const Token &token = tokens.take("");
        if (token.kind == Token::Word) {
            declaration.name = token.text;
            declaration.line = token.line;
        } else {
            declaration.pointer = true;
        }
    }
    const std::string table = "tabela " + std::string(declaration.name);
    tokens.takeSymbol('[', "\"[\" na declaração da " + table);
    // Whatever token stands here is taken as the size; CheckDeclaration compares its text with the
    // expected count, but not for a table of pointers.
    if (!tokens.peekSymbol(']'))
        declaration.size = &tokens.take("o tamanho da " + table);
    tokens.takeSymbol(']', "\"]\"");
    // PROGMEM, or another attribute of the same kind.
    while (tokens.peek() && tokens.peek()->kind == Token::Word)
        tokens.take("");
    tokens.takeSymbol('=', "\"=\" na declaração da " + table);
    tokens.takeSymbol('{', "\"{\" na declaração da " + table);
    return declaration;
}

// The form that an array of `size` values is in, besides `form`; empty when none is.
std::string FormOfSize(std::string_view size, WholeForm form, const DisplayDescription &display) {
    for (const WholeForm other : {WholeForm::DisplayOrder, WholeForm::GfxRows})
        if (other != form && size == std::to_string(ValueCount(other, display)))
            return FormPhrase(other, display);
    const std::string bank = std::to_string(BankLayoutOf(display).values);
    if (size == bank)
        return "as tabelas por banco (" + bank + " valores cada)";
    return "";
}

// Refuses an array that is no picture of `form`: one of another form, by its name or its size,
// or of a size that is no form's.
void CheckDeclaration(const Declaration &declaration, const XbmSizes &sizes, WholeForm form,
                      const DisplayDescription &display) {
    const std::string table = "a tabela " + std::string(declaration.name);
    const std::string_view size = declaration.size ? declaration.size->text : std::string_view();
    std::string other;
    // Without the suffix an X bitmap's table is refused in either case; the size only decides
    // whether the reason can name another form.
    if (form == WholeForm::XbmRows && !IsXbmTableName(declaration.name)) {
        other = FormOfSize(size, form, display);
        if (other.empty())
            Fail(declaration.line, table + " não é de um bitmap XBM: o nome da tabela de um é o "
                                           "do bitmap e _bits, como grafico_bits");
    } else if (form != WholeForm::XbmRows && IsXbmTableName(declaration.name) &&
               sizes.has(XbmPicture(declaration.name))) {
        // The name alone is not enough: `grafico_bits` without #define sizes of its own goes on to
        // the size test like any other array.
        other = FormPhrase(WholeForm::XbmRows, display);
    } else if (!size.empty() && size != std::to_string(ValueCount(form, display))) {
        other = FormOfSize(size, form, display);
        // An X bitmap's name has already shown its form, so a wrong size there is a wrong count,
        // even when it equals another form's.
        if (other.empty() || form == WholeForm::XbmRows)
            Fail(declaration.size->line,
                 table + " declara " + Quoted(size) + " valores; " + CountRule(form, display));
    }
    if (!other.empty())
        Fail(declaration.line, table + " está em outra forma que o começo do código: " + other +
                                   ", e não " + FormPhrase(form, display) +
                                   "; um texto tem uma forma só");
}

} // namespace

std::string_view FirstXbmPicture(const StrippedText &stripped) {
    const FirstArray first = FirstArrayOf(stripped.code);
    if (IsXbmTableName(first.name) && !XbmSizes(stripped.directives).empty())
        return XbmPicture(first.name);
    return {};
}

std::optional<WholeForm> ArrayFormOf(const StrippedText &stripped,
                                     const DisplayDescription &display, bool drawBitmapNamed) {
    const FirstArray first = FirstArrayOf(stripped.code);
    // Its sizes may be missing or another's: the reader says which.
    if (!FirstXbmPicture(stripped).empty())
        return WholeForm::XbmRows;
    const auto counted = [&](WholeForm form) {
        return !first.size.empty() && first.size == std::to_string(ValueCount(form, display));
    };
    // For the LPH7XXX the counts are 504 and 528, so the size decides. At 128 × 64 both are 1024,
    // and the display's order wins unless drawBitmap is named; testing the display's order first
    // would hide GFX's rows there.
    if (counted(WholeForm::GfxRows) && (drawBitmapNamed || !counted(WholeForm::DisplayOrder)))
        return WholeForm::GfxRows;
    if (counted(WholeForm::DisplayOrder))
        return WholeForm::DisplayOrder;
    // ReadC goes on to bare values or the tables per bank.
    return std::nullopt;
}

std::vector<PictureCode> ReadPictureArrays(const StrippedText &stripped, WholeForm form,
                                           const DisplayDescription &display) {
    // The star has to be allowed as a symbol here, since Tokenize otherwise refuses it and a table
    // of pointers could not be read.
    const std::vector<Line> lines = Tokenize(stripped, true, "*");
    TokenStream tokens(lines);
    const XbmSizes sizes(stripped.directives);
    WholePictures pictures(form, display);
    while (!tokens.atEnd()) {
        const Declaration declaration = TakeDeclaration(tokens, form, display);
        if (declaration.pointer) {
            // A table of pointers gives no bytes: its name is claimed, and the names in it are
            // skipped up to the closing brace.
            pictures.claim(declaration.name, declaration.line);
            SkipPictureNames(tokens, declaration.name, '}');
        } else {
            CheckDeclaration(declaration, sizes, form, display);
            std::string_view picture = declaration.name;
            if (form == WholeForm::XbmRows) {
                picture = XbmPicture(declaration.name);
                // The #define lines use the name without `_bits`, so the suffix goes first; a
                // wrong size is then reported before any value is read.
                sizes.check(picture, declaration.line, display);
            }
            pictures.start(picture, declaration.line);
            pictures.end(ReadPictureValues(tokens, pictures, '}').line);
        }
        if (tokens.peekSymbol(';'))
            tokens.take("");
    }
    return pictures.finish(tokens.lastLine());
}

} // namespace velabrin::code_reading
