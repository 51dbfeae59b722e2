#include "picture_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velabrin {

PictureBox::PictureBox(const PictureSurface &surface, QWidget *parent)
    : QFrame(parent), m_surface(surface),
      m_image(PictureSurface::Width, PictureSurface::Height, QImage::Format_RGB32) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    surfaceChanged();
}

void PictureBox::surfaceChanged() {
    for (int y = 0; y < PictureSurface::Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
        for (int x = 0; x < PictureSurface::Width; ++x) {
            const PixelColor color = m_surface.Point(x, y);
            line[x] = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        }
    }
    update();
}

QRect PictureBox::focusMarkRect() const {
    // Two pixels clear of the border, so that the mark reads as apart from the picture's frame.
    return geometry().adjusted(-3, -3, 3, 3);
}

void PictureBox::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), m_image);
}

// A click is a press and a release of the left button over the box, as for a button.
void PictureBox::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QFrame::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

// The keys that press a focused button.
void PictureBox::keyPressEvent(QKeyEvent *event) {
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!press || modifiers != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    // A key held down converts once.
    if (!event->isAutoRepeat())
        emit clicked();
}

} // namespace velabrin
