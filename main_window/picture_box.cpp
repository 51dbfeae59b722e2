#include "picture_box.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velabrin {

namespace {

// Whole pixels keep a drawing's lines sharp; a picture larger than the room is averaged down,
// which keeps a line thinner than the scale as a grey one instead of dropping it.
QImage Fitted(const QImage &image, const QSize &room) {
    if (room.isEmpty() || image.isNull())
        return {};
    if (image.width() > room.width() || image.height() > room.height())
        return image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int factor = std::min(room.width() / image.width(), room.height() / image.height());
    return factor == 1 ? image : image.scaled(image.size() * factor);
}

} // namespace

PictureBox::PictureBox(const PictureSurface &surface, QWidget *parent)
    : QFrame(parent), m_surface(&surface) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    surfaceChanged();
}

void PictureBox::showSurface(const PictureSurface &surface) {
    m_surface = &surface;
    surfaceChanged();
}

void PictureBox::surfaceChanged() {
    const QSize size(m_surface->width(), m_surface->height());
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const PixelColor color = m_surface->Point(x, y);
            line[x] = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        }
    }
    fit();
}

void PictureBox::fit() {
    m_fitted = Fitted(m_image, contentsRect().size());
    update();
}

void PictureBox::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    fit();
}

QRect PictureBox::focusMarkRect() const {
    // Two pixels clear of the border, so that the mark reads as apart from the picture's frame.
    return geometry().adjusted(-3, -3, 3, 3);
}

void PictureBox::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect();
    const QPoint margin((room.width() - m_fitted.width()) / 2,
                        (room.height() - m_fitted.height()) / 2);
    painter.drawImage(room.topLeft() + margin, m_fitted);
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

// The keys that press a focused button, and those that open a focused control's menu.
void PictureBox::keyPressEvent(QKeyEvent *event) {
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && held == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && held == Qt::ShiftModifier)) {
        if (!event->isAutoRepeat())
            emit menuRequested(mapToGlobal(rect().center()));
        return;
    }
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter;
    if (!press || held != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    // A key held down converts once.
    if (!event->isAutoRepeat())
        emit clicked();
}

void PictureBox::contextMenuEvent(QContextMenuEvent *event) {
    // Some platforms follow the menu key's press with a menu event of their own, others send
    // none: the keys are answered where they are pressed, and their event let pass.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    emit menuRequested(event->globalPos());
}

} // namespace velabrin
