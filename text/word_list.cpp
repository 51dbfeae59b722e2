/*
 * Both lists share one template, which joins words with commas and puts the caller's conjunction
 * before the last.
 */
#include "word_list.h"

namespace velabrin {

namespace {

template <typename Word> std::string ListOf(const std::vector<Word> &words, const char *last) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first test wins, so a single word gets no conjunction.
        list += i == 0 ? "" : i + 1 == words.size() ? last : ", ";
        list += words[i];
    }
    return list;
}

} // namespace

std::string AlternativesList(const std::vector<std::string_view> &words) {
    return ListOf(words, " ou ");
}

std::string TogetherList(const std::vector<std::string> &words) {
    return ListOf(words, " e ");
}

} // namespace velabrin
