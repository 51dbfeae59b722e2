#pragma once

#include "picture_surface.h"

#include <QFrame>
#include <QImage>

namespace velabrin {

// The preview: a one-pixel flat border around the surface, which is drawn from `Point`, so what the
// user sees is exactly what the conversion reads: pixel for pixel where the surface fits inside the
// border (the LCD's layout fills it), at a whole multiple where that fits too, and shrunk keeping
// its shape for a larger display, centred either way. A click, or Space or Enter
// while it has the focus, asks for a conversion; a right click, or the menu key or Shift+F10,
// asks for its menu. Its focus mark lies outside it, so that neither
// the picture nor its border change; the window it sits on draws the mark with focusMarkRect().
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(const PictureSurface &surface, QWidget *parent = nullptr);

    // Call after the surface's picture or background changed.
    void surfaceChanged();
    // Shows another surface from now on; it must outlive the box or be replaced before it goes.
    void showSurface(const PictureSurface &surface);
    // The surface pixel for pixel, before any fitting.
    const QImage &shownImage() const { return m_image; }
    // Where the focus mark goes, in the parent's coordinates.
    QRect focusMarkRect() const;

signals:
    void clicked();
    // Where the menu goes, on the screen.
    void menuRequested(const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    const PictureSurface *m_surface;
    QImage m_image;
    // m_image as it fits inside the border.
    QImage m_fitted;
    bool m_pressed = false;
};

} // namespace velabrin
