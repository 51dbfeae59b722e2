#pragma once

#include <string>
#include <string_view>

namespace velabrin::testing {

enum class Layout { CWithCommands, CImageOnly, AsmWithCommands, AsmImageOnly };

std::string Repeat(std::string_view piece, int times);

// The whole text for six banks whose 84 values are all `value` (as written, e.g. "0xFF" or
// ".255"), laid out as the user documentation describes each layout.
std::string UniformText(Layout layout, const std::string &value);

} // namespace velabrin::testing
