#pragma once

#include <QIcon>
#include <QImage>

namespace velabrin {

// The program's 32 × 32 icon, the same for every window.
QIcon ProgramIcon();

// The preview pointer's drawing: black lines in a white rim on a transparent ground.
QImage PreviewPointerDrawing();

} // namespace velabrin
