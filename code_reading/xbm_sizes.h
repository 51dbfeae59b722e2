#pragma once

#include "comment_stripping.h"
#include "display_description.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velabrin::code_reading {

// The sizes X bitmaps state in #define lines, NAME_width and NAME_height, by NAME. A picture
// without them is no X bitmap, and one of another size does not fit the display.
class XbmSizes {
public:
    explicit XbmSizes(const std::vector<Directive> &directives);

    // Whether any #define states a size of `picture`.
    bool has(std::string_view picture) const;
    bool empty() const { return m_sizes.empty(); }

    // Fails unless `picture`, whose table starts on `line`, states its width and its height,
    // and every one of them is the display's.
    void check(std::string_view picture, int line, const DisplayDescription &display) const;

    // The width and height `picture` states, each once and as a number; nothing otherwise.
    struct Stated {
        long width;
        long height;
    };
    std::optional<Stated> stated(std::string_view picture) const;

private:
    struct Size {
        int line;
        bool width;
        std::string value;
    };

    std::unordered_map<std::string, std::vector<Size>> m_sizes;
};

} // namespace velabrin::code_reading
