/*
 * Answers colour and frame-size questions from the arguments alone, keeping no state between
 * calls.
 */
#include "desktop_look.h"

#include <QWindow>

namespace velabrin {

bool IsDark(const QColor &background) {
    // qGray weights green most, yet pure green gives 16 * 255 / 32 = 127, just dark.
    return qGray(background.rgb()) < 128;
}

QPalette InMenuColours(QPalette palette, const QPalette &menu, QPalette::ColorRole background,
                       QPalette::ColorRole text) {
    // Naming no colour group sets active, inactive and disabled alike.
    palette.setColor(background, menu.color(QPalette::Window));
    palette.setColor(text, menu.color(QPalette::WindowText));
    return palette;
}

QMargins FrameMargins(const QWindow *window) {
    // A null window and all-zero margins both end in the fallback.
    const QMargins frame = window ? window->frameMargins() : QMargins();
    // Outer 11790 × 6765 twips around the main window's 778 × 424 client area.
    return frame.isNull() ? QMargins(4, 23, 4, 4) : frame;
}

} // namespace velabrin
