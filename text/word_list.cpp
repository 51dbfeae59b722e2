#include "word_list.h"

namespace velabrin {

std::string AlternativesList(const std::vector<std::string_view> &words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        list += i == 0 ? "" : i + 1 == words.size() ? " ou " : ", ";
        list += words[i];
    }
    return list;
}

} // namespace velabrin
