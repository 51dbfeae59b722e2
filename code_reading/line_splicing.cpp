#include "line_splicing.h"

#include "code_error.h"

#include <string>

namespace velabrin::code_reading {
namespace {

// Pieces quoted in a reason stop here: a hostile file can hold a megabyte without a blank.
constexpr std::size_t kQuotedPiece = 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// A character that a splice would join to the one across it, making one number, name or comment
// mark of the two. Bytes past ASCII are left to the tokens, which say what they are.
bool Joins(char c) {
    return c > ' ' && c < 0x7F && std::string_view(",{}[]=:;").find(c) == std::string_view::npos;
}

std::size_t LineEndLength(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '\n')
        return 1;
    if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n')
        return 2;
    return 0;
}

} // namespace

std::size_t SpliceLength(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '\\')
        return 0;
    const std::size_t end = LineEndLength(text, at + 1);
    return end == 0 ? 0 : 1 + end;
}

std::size_t SpliceAcrossBlanksLength(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '\\')
        return 0;
    std::size_t after = at + 1;
    while (after < text.size() && IsBlank(text[after]))
        ++after;
    const std::size_t end = LineEndLength(text, after);
    return after == at + 1 || end == 0 ? 0 : after + end - at;
}

// C joins the lines only where the backslash is the line's last character. GCC and Clang join
// them across blanks after it too, silently in a comment, so a compiler may read the next line
// either way; which one the firmware is built with cannot be told from the text.
void FailSpliceAcrossBlanks(int line) {
    Fail(line, "há espaços depois da barra invertida no fim da linha: uns compiladores C juntam "
               "a linha seguinte a esta, outros não; apague os espaços, ou a barra");
}

void RequireSpliceBetweenTokens(std::string_view text, std::size_t at, std::size_t length,
                                int line) {
    const std::size_t next = at + length;
    if (at == 0 || next >= text.size() || !Joins(text[at - 1]) || !Joins(text[next]))
        return;
    std::size_t start = at;
    while (start > 0 && Joins(text[start - 1]) && at - start < kQuotedPiece)
        --start;
    std::size_t end = next;
    while (end < text.size() && Joins(text[end]) && end - next < kQuotedPiece)
        ++end;
    Fail(line, "a barra invertida no fim da linha emenda " +
                   Quoted(text.substr(start, at - start)) + " a " +
                   Quoted(text.substr(next, end - next)) +
                   ", da linha seguinte; escreva-os juntos numa linha só");
}

} // namespace velabrin::code_reading
