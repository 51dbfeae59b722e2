/*
 * Reads picture bytes out of Python assignments, and tells such text by its first statement.
 * Comments are blanked in place first, so that tokens keep their lines; then one pass over the
 * tokens sorts each statement into an import, a list of picture names or a bytearray call. Names
 * and bytes gather in one WholePictures object, whose finish gives the result. Bad input leaves
 * through Fail with the line it was met on.
 */
#include "micropython_reader.h"

#include "code_error.h"
#include "code_tokens.h"
#include "comment_stripping.h"
#include "whole_pictures.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velabrin::code_reading {
namespace {

constexpr const char *kExample = "grafico = bytearray((";

// '\r' counts as blank, so an empty line in CR LF text is still skipped; '\n' is left out because
// the caller cuts lines at it first.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Without the cast, a byte past ASCII could reach isalnum as a negative number, which is
// undefined.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The word that starts `text`, which must not start with a digit; empty when none does.
std::string_view LeadingWord(std::string_view text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return {};
    std::size_t end = 0;
    while (end < text.size() && IsWordChar(text[end]))
        ++end;
    return text.substr(0, end);
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

bool IsImport(std::string_view word) {
    return word == "import" || word == "from";
}

// Python's comments run from '#' to the line's end, and nothing else is one.
StrippedText StripPythonComments(std::string_view text) {
    // One flag per line: the first is set here and each '\n' adds the next, so back() is the line
    // being read.
    StrippedText result;
    result.code.assign(text);
    result.neverEmpty.assign(1, false);
    bool comment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            comment = false;
            result.neverEmpty.push_back(false);
            continue;
        }
        if (text[i] == '#') {
            comment = true;
            result.neverEmpty.back() = true;
        }
        // Spaces replace the comment, since erasing it would shift what follows.
        if (comment)
            result.code[i] = ' ';
    }
    return result;
}

} // namespace

bool LooksLikeMicroPython(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = SkipBlanks(text.substr(0, end));
        // A last line without '\n' makes end + 1 one past the text, more than remove_prefix may
        // take.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#')
            continue;
        const std::string_view name = LeadingWord(line);
        if (IsImport(name))
            return true;
        line = SkipBlanks(line.substr(name.size()));
        // In C, const unsigned char foto[] stops here: after const comes a 'u', not '='.
        if (name.empty() || line.empty() || line.front() != '=')
            return false;
        line = SkipBlanks(line.substr(1));
        return LeadingWord(line) == "bytearray" &&
               SkipBlanks(line.substr(std::string_view("bytearray").size())).substr(0, 1) == "(";
    }
    return false;
}

std::vector<PictureCode> ReadMicroPython(std::string_view text, const DisplayDescription &display) {
    const StrippedText stripped = StripPythonComments(text);
    const std::vector<Line> lines = Tokenize(stripped, true, "()");
    TokenStream tokens(lines);
    WholePictures pictures(WholeForm::DisplayOrder, display);
    while (!tokens.atEnd()) {
        const Token &name = tokens.take("");
        if (name.kind == Token::Word && IsImport(name.text)) {
            // import framebuf, as the comment shows it: a statement of one line.
            while (tokens.peek() && tokens.peek()->line == name.line)
                tokens.take("");
            continue;
        }
        if (name.kind != Token::Word)
            Fail(name.line, std::string("esperava uma imagem, como ") + kExample + ", e não " +
                                Quoted(name.text));
        const std::string picture = "imagem " + std::string(name.text);
        tokens.takeSymbol('=', "\"=\" depois de " + Quoted(name.text));
        if (tokens.peekSymbol('[')) {
            // The list of all the pictures.
            tokens.take("");
            pictures.claim(name.text, name.line);
            SkipPictureNames(tokens, name.text, ']');
            continue;
        }
        const Token &call = tokens.take("bytearray((");
        if (call.text != "bytearray")
            Fail(call.line, "esperava bytearray(( na " + picture + ", e não " + Quoted(call.text));
        tokens.takeSymbol('(', "\"(\" depois de bytearray");
        // bytearray((…)) takes a tuple; a list, bytearray([…]), makes the same bytes.
        const char close = tokens.peekSymbol('[') ? ']' : ')';
        tokens.takeSymbol(close == ']' ? '[' : '(', "\"(\" ou \"[\" depois de bytearray(");
        pictures.start(name.text, name.line);
        pictures.end(ReadPictureValues(tokens, pictures, close).line);
        // In bytearray((1, 2)) the first ')' ended the values; this one ends the call.
        tokens.takeSymbol(')', "\")\" que fecha bytearray(");
    }
    return pictures.finish(tokens.lastLine());
}

} // namespace velabrin::code_reading
