#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velabrin {

enum ExitStatus { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// velabrin-convert without the process around it: arguments without the program name.
int RunConvert(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
               std::ostream &err);

} // namespace velabrin
