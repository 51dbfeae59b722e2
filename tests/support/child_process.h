#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velabrin::testing {

// Runs `command` (found on PATH when it has no slash), its standard output and error written
// into the two files; its exit status, or -1 when it cannot start or is ended by a signal.
int RunToFiles(const std::vector<std::string> &command, const std::string &output = "/dev/null",
               const std::string &errors = "/dev/null");

struct ProcessOutcome {
    int status = -1; // the exit status; -1 when it could not start, was killed or ran too long
    std::string out;
    std::string err;
};

// Runs `command` (found on PATH when it has no slash) in `folder`, with no input and the C
// locale, as a build machine would; what it writes is kept in the folder's .stdout and .stderr.
// A run that is not over within `limit` is killed, so that a tool that hangs fails the test
// instead of holding the suite.
ProcessOutcome RunIn(const std::filesystem::path &folder, const std::vector<std::string> &command,
                     std::chrono::seconds limit = std::chrono::seconds(60));

} // namespace velabrin::testing
