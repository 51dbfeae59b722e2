#pragma once

#include "conversion_request.h"
#include "picture_preparation.h"
#include "text_arguments.h"

#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// The whole --help text.
extern const char *const kConvertHelp;

// Font: the tables of a font, --font without --text. Text is drawn by the other tasks.
enum class Task { Convert, Decode, Prepare, Font };

struct ConvertArguments {
    Task task = Task::Convert;
    // The code's choices, checked by the core's rules; with --decode, `code.name` is the picture
    // to pick and `code.invert` how the code was converted; --preview inverts by `code.invert`.
    // Every task works for `code.display` as mounted by `code.mounting`.
    ConversionRequest code;
    // --display or --size was given: --decode reads the code for that display instead of the
    // one the code names.
    bool displayChosen = false;
    bool preview = false;
    bool fill = false;
    std::optional<int> threshold;
    Dithering dithering = Dithering::FloydSteinberg;
    // None: the start-up picture; "-": standard input. Only a conversion takes more than one.
    std::vector<std::string> inputs;
    std::optional<std::string> output; // nothing or "-": standard output
    // --frames: the inputs are an animation's frames (every frame of a GIF, one of any other
    // picture), converted, previewed or prepared together.
    bool frames = false;
    // --delta: the frames as the changes from one to the next.
    bool delta = false;
    // --delay: one for every frame, or one each, in milliseconds.
    std::vector<int> delays;
    // The font and the text over the picture: a conversion, a preview and a preparation draw
    // `font.text` when it is set.
    FontArguments font;
};

// What the command line asks for. `problem` is set, in Portuguese, when the arguments break a
// rule: an unknown option, a missing or repeated value, or an option that does not apply to
// the task asked for (every option either applies or is refused; none is silently ignored).
struct CommandLine {
    enum class Request { Run, Help, Version, DisplayList };
    Request request = Request::Run;
    ConvertArguments arguments;
    std::string problem;
};

// Arguments without the program's name.
CommandLine ParseConvertArguments(const std::vector<std::string> &arguments);

// The core's rule the request breaks, in the command line's words: for --decode, where the
// display may come from the code itself, it is known only once the code is read.
std::string RequestProblemText(const RequestProblem &problem, const ConversionRequest &request);

} // namespace velabrin
