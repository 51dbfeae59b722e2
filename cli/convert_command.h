#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velabrin {

enum ExitStatus { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// What the LCD shows for six banks of column bytes: 48 lines of 84 characters, '#' for a
// pixel turned on (a 1 bit), '.' for off, each line ended by LF.
std::string PreviewText(const std::vector<std::uint8_t> &bytes);

// velabrin-convert without the process around it: arguments without the program name.
int RunConvert(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
               std::ostream &err);

} // namespace velabrin
