#pragma once

#include "picture_surface.h"

#include <QFrame>
#include <QImage>

namespace velabrin {

// The preview: a one-pixel flat border around the surface, which is drawn pixel for pixel from
// `Point`, so what the user sees is exactly what the conversion reads. A click, or Space or Enter
// while it has the focus, asks for a conversion. Its focus mark lies outside it, so that neither
// the picture nor its border change; the window it sits on draws the mark with focusMarkRect().
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(const PictureSurface &surface, QWidget *parent = nullptr);

    // Call after the surface's picture or background changed.
    void surfaceChanged();
    const QImage &shownImage() const { return m_image; }
    // Where the focus mark goes, in the parent's coordinates.
    QRect focusMarkRect() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const PictureSurface &m_surface;
    QImage m_image;
    bool m_pressed = false;
};

} // namespace velabrin
