#pragma once

#include <QColor>
#include <QMargins>
#include <QPalette>

class QWindow;

namespace velabrin {

// The windows were drawn for light desktops; on a dark one their fixed colours give way to the
// palette's own.
bool IsDark(const QColor &background);

// `palette` with the menu bar's colour as its `background` and the menu's text colour as its
// `text`, both from `menu`, the palette the desktop gives menus: menus may be dark in a light
// window, or light in a dark one.
QPalette InMenuColours(QPalette palette, const QPalette &menu, QPalette::ColorRole background,
                       QPalette::ColorRole text);

// What the frame adds around `window`'s client area; where the platform cannot tell before the
// window is shown, a title bar and thin borders of the usual size.
QMargins FrameMargins(const QWindow *window);

} // namespace velabrin
