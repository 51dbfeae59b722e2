#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velabrin {

// Words the user can pick one of, as every message that offers them writes them: "a, b ou c".
std::string AlternativesList(const std::vector<std::string_view> &words);

// Things a message names together, "a, b e c".
std::string TogetherList(const std::vector<std::string> &words);

} // namespace velabrin
