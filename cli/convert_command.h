#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velabrin {

enum ExitStatus { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// velabrin-convert without the process around it: arguments without the program name.
// `outputIsTerminal` says that `out` is a terminal, where binary bytes do not go unasked.
int RunConvert(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
               std::ostream &err, bool outputIsTerminal = false);

} // namespace velabrin
