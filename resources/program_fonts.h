#pragma once

#include <QFont>

namespace velabrin {

// The windows were laid out in pixels for an 8-point dialog font of Arial's width; wider or
// larger type would be cut off by the controls' fixed sizes. `fallback` is the desktop's own
// font, used when none of the Arial-width families is installed, narrowed to Arial's width.
QFont DialogFont(const QFont &fallback, int pixelSize = 10);

// `font` as it is when its letters are no wider than Arial's, or condensed until they are
// (DejaVu Sans, Debian's default, is an eighth wider).
QFont NarrowedToArialWidth(QFont font);

} // namespace velabrin
