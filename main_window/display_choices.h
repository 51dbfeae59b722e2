#pragma once

#include "conversion_request.h"
#include "display_mounting.h"

#include <QString>

#include <array>

namespace velabrin {

// The ways a display can be mounted, as the window offers them: every turn and mirroring that
// gives a picture of its own, so that no two entries draw the same. A title short enough for the
// strip it sits in, and the whole description for its tip.
struct MountingChoice {
    const char *title;
    const char *description;
    Mounting mounting;
};
extern const std::array<MountingChoice, 8> kMountingChoices;

// Why the core refuses a combination, in the window's words.
QString ConflictReason(const RequestProblem &problem);

} // namespace velabrin
