/*
 * Blanks comments and preprocessor lines in a copy of the text, one character for one, so that
 * offsets and line numbers found in the copy hold for the original. A single pass carries a state
 * (code, line comment, directive, block comment) from character to character. In C, a backslash
 * that joins lines is handled before the line end it takes in, so the state goes on into the next
 * line. Each time the line count grows, neverEmpty gains as many entries, so its last entry stands
 * for the current line.
 */
#include "comment_stripping.h"

#include "code_error.h"
#include "line_splicing.h"

#include <cctype>

namespace velabrin::code_reading {
namespace {

// Bytes of accented letters are negative where char is signed, and std::isspace is undefined for
// those without the cast.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The line from `at` holds something that would be read as code, had the line before not
// taken it in: neither blanks nor a comment nor a directive of its own.
bool HoldsCode(std::string_view text, std::size_t at) {
    // The line end is itself a space to IsSpace; without its own test the scan would run into the
    // next line.
    while (at < text.size() && text[at] != '\n' && IsSpace(text[at]))
        ++at;
    if (at == text.size() || text[at] == '\n' || text[at] == '#')
        return false;
    return !(text[at] == '/' && at + 1 < text.size() &&
             (text[at + 1] == '/' || text[at + 1] == '*'));
}

} // namespace

StrippedText StripComments(std::string_view text, Language language) {
    const bool assembler = language == Language::Assembler;
    StrippedText result;
    result.code.assign(text);
    result.neverEmpty.assign(1, false);
    int line = 1;
    int blockStart = 0;
    bool lineHasCode = false;
    enum { Code, LineComment, Directive, BlockComment } state = Code;
    // Line ends stay, so that every line keeps its number.
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (; from < to; ++from)
            if (result.code[from] != '\n')
                result.code[from] = ' ';
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (!assembler && c == '\\' && state != BlockComment) {
            const std::size_t length = SpliceLength(text, i);
            if (length == 0 && SpliceAcrossBlanksLength(text, i) > 0)
                FailSpliceAcrossBlanks(line);
            if (length > 0) {
                if (state == Code)
                    RequireSpliceBetweenTokens(text, i, length, line);
                else if (result.swallowedLine == 0 && HoldsCode(text, i + length)) {
                    // Only the first such line is kept, for the note. The count has not moved yet,
                    // hence line + 1.
                    result.swallowedLine = line + 1;
                    result.swallowedByDirective = state == Directive;
                }
                blank(i, i + length);
                // Steps onto the splice's last character, and the loop steps past it. The '\n'
                // inside it thus misses the branch below, which would end a comment or directive,
                // so the line is counted here.
                i += length - 1;
                ++line;
                // The line goes on the one before: a directive stays one, and a comment too.
                result.neverEmpty.push_back(true);
                continue;
            }
        }
        if (c == '\n') {
            ++line;
            lineHasCode = false;
            result.neverEmpty.push_back(state == BlockComment);
            if (state == LineComment || state == Directive)
                state = Code;
            continue;
        }
        if (state == Code) {
            // A comment before the '#' does not set lineHasCode, so a directive may follow one on
            // its line.
            if (c == '#' && !lineHasCode) {
                // Directives (#include, the guards of a header, #define) hold no values: a file
                // that the firmware includes may well have gained some.
                state = Directive;
                result.directives.push_back({line, ""});
                result.code[i] = ' ';
                result.neverEmpty.back() = true;
            } else if (c == '/' && next == '*') {
                state = BlockComment;
                blockStart = line;
                result.code[i] = result.code[i + 1] = ' ';
                ++i;
                result.neverEmpty.back() = true;
            } else if ((c == '/' && next == '/') || (c == ';' && assembler)) {
                state = LineComment;
                result.code[i] = ' ';
                result.neverEmpty.back() = true;
            } else if (!IsSpace(c)) {
                lineHasCode = true;
            }
            continue;
        }
        if (state == BlockComment && c == '*') {
            // Backslashes may stand between the * and the / that close the comment.
            std::size_t close = i + 1;
            int joined = 0;
            for (std::size_t length; !assembler && (length = SpliceLength(text, close)) > 0;
                 close += length)
                ++joined;
            if (!assembler && close < text.size() && text[close] == '\\') {
                const std::size_t across = SpliceAcrossBlanksLength(text, close);
                if (across > 0 && close + across < text.size() && text[close + across] == '/')
                    FailSpliceAcrossBlanks(line + joined);
            }
            if (close < text.size() && text[close] == '/') {
                blank(i, close + 1);
                for (int k = 0; k < joined; ++k)
                    result.neverEmpty.push_back(true);
                line += joined;
                // The loop goes on after the '/'. The lines joined between the two characters were
                // counted just above, since their line ends are jumped over here.
                i = close;
                state = Code;
                continue;
            }
        }
        if (state == Directive)
            result.directives.back().text += c;
        result.code[i] = ' ';
    }
    // A line comment or directive may run to the end of the text; a block comment may not, and the
    // line that opened it is the one reported.
    if (state == BlockComment)
        Fail(blockStart, "o comentário /* não tem o */ que o fecha");
    return result;
}

std::string SwallowedLineNote(const StrippedText &stripped) {
    if (stripped.swallowedLine == 0)
        return "";
    return "; para o compilador C, a linha " + std::to_string(stripped.swallowedLine) +
           " continua " + (stripped.swallowedByDirective ? "a diretiva" : "o comentário") +
           " da linha " + std::to_string(stripped.swallowedLine - 1) + ", que termina com \\";
}

} // namespace velabrin::code_reading
