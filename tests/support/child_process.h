#pragma once

#include <string>
#include <vector>

namespace velabrin::testing {

// Runs `command` (found on PATH when it has no slash), its standard output and error written
// into the two files; its exit status, or -1 when it cannot start or is ended by a signal.
int RunToFiles(const std::vector<std::string> &command, const std::string &output = "/dev/null",
               const std::string &errors = "/dev/null");

} // namespace velabrin::testing
