#pragma once

#include "convert_arguments.h"

#include <iosfwd>

namespace velabrin {

// --frames: every input's frames in turn (all of a GIF's, composed; one of any other picture)
// converted to one animation's code, previewed frame by frame, or prepared into an animated GIF.
int RunAnimation(const ConvertArguments &arguments, std::istream &in, std::ostream &out,
                 std::ostream &err);

} // namespace velabrin
