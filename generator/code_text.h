#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velabrin {

// The code box's text as the generator sees it: emptied at the start of a conversion, then only
// appended to. Lines end with CR LF.
class CodeText {
public:
    virtual ~CodeText() = default;

    virtual void clear() = 0;
    virtual void append(std::string_view text) = 0;
};

class StringCodeText final : public CodeText {
public:
    void clear() override { m_text.clear(); }
    void append(std::string_view text) override { m_text.append(text); }

    const std::string &text() const { return m_text; }

private:
    std::string m_text;
};

// The code with LF line ends, for editors and tools that want them; the generator writes CR LF.
inline std::string WithLfLineEnds(std::string_view code) {
    std::string result;
    result.reserve(code.size());
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\r' && i + 1 < code.size() && code[i + 1] == '\n')
            continue;
        result += code[i];
    }
    return result;
}

} // namespace velabrin
