#include "comment_stripping.h"

#include "code_error.h"

#include <cctype>

namespace velabrin::code_reading {

StrippedText StripComments(std::string_view text, bool semicolonComments) {
    StrippedText result;
    result.code.assign(text);
    result.commented.assign(1, false);
    int line = 1;
    int blockStart = 0;
    bool lineHasCode = false;
    enum { Code, LineComment, BlockComment } state = Code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n') {
            ++line;
            lineHasCode = false;
            result.commented.push_back(state == BlockComment);
            if (state == LineComment)
                state = Code;
            continue;
        }
        if (state == Code) {
            if (c == '#' && !lineHasCode) {
                // Directives (#include, the guards of a header, #define) hold no values: a file
                // that the firmware includes may well have gained some.
                state = LineComment;
                result.code[i] = ' ';
                result.commented.back() = true;
            } else if (c == '/' && next == '*') {
                state = BlockComment;
                blockStart = line;
                result.code[i] = result.code[i + 1] = ' ';
                ++i;
                result.commented.back() = true;
            } else if ((c == '/' && next == '/') || (c == ';' && semicolonComments)) {
                state = LineComment;
                result.code[i] = ' ';
                result.commented.back() = true;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                lineHasCode = true;
            }
            continue;
        }
        if (state == BlockComment && c == '*' && next == '/') {
            result.code[i] = result.code[i + 1] = ' ';
            ++i;
            state = Code;
            continue;
        }
        result.code[i] = ' ';
    }
    if (state == BlockComment)
        Fail(blockStart, "o comentário /* não tem o */ que o fecha");
    return result;
}

} // namespace velabrin::code_reading
