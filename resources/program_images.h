#pragma once

#include <QIcon>
#include <QImage>

namespace velabrin {

// The program's 32 × 32 icon, the same for every window.
QIcon ProgramIcon();

// The preview pointer's drawing: black lines in a white rim on a transparent ground.
QImage PreviewPointerDrawing();

// The folder list's folders: open for the folder shown and those above it, closed for its
// subfolders. Blue, in the look of the toolkit's own folders.
QIcon OpenFolderIcon();
QIcon ClosedFolderIcon();

// The help window's 31 × 28 picture beside the program's title.
QImage HelpIconDrawing();

// The help window's 168 × 96 colour decoration beside its buttons.
QImage HelpDecorationDrawing();

} // namespace velabrin
