#pragma once

#include <QCursor>

namespace velabrin {

// The preview's pointer: a cross-hair inside a circle, its hot spot at the centre.
QCursor PreviewPointer();

} // namespace velabrin
