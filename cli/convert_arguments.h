#pragma once

#include "code_options.h"

#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// The whole --help text.
extern const char *const kConvertHelp;

enum class Task { Convert, Decode, Prepare };

struct ConvertArguments {
    Task task = Task::Convert;
    Language language = Language::C;
    NumberBase base = NumberBase::Hexadecimal;
    bool invert = false;
    bool imageOnly = false;
    bool lf = false;
    bool preview = false;
    bool fill = false;
    std::optional<int> threshold;
    std::optional<std::string> input; // nothing: the start-up picture; "-": standard input
    std::optional<std::string> output; // nothing or "-": standard output
};

// What the command line asks for. `problem` is set, in Portuguese, when the arguments break a
// rule: an unknown option, a missing or repeated value, or an option that does not apply to
// the task asked for (every option either applies or is refused; none is silently ignored).
struct CommandLine {
    enum class Request { Run, Help, Version };
    Request request = Request::Run;
    ConvertArguments arguments;
    std::string problem;
};

// Arguments without the program's name.
CommandLine ParseConvertArguments(const std::vector<std::string> &arguments);

} // namespace velabrin
