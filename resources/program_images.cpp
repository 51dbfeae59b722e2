#include "program_images.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

// What the main window shows at start-up is compiled in as XPM, which QImage reads by itself: a
// PNG goes through QImageReader, whose first use loads every image-format plugin installed
// (1.2 ms of the window's start-up).
#include "preview_pointer.xpm"
#include "velabrin.xpm"

namespace velabrin {
namespace {

QImage Transparent(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QLinearGradient Downwards(qreal top, const QColor &from, qreal bottom, const QColor &to) {
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

// Drawn on a 16-pixel grid: a sheet of paper shows above the front, which has fallen open.
QPixmap OpenFolderDrawing() {
    const QColor edge(0x00, 0x64, 0xc8);
    QImage image = Transparent(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(edge);
    painter.drawRoundedRect(QRectF(1, 1, 7, 3), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(0, 2, 16, 13), 1, 1);
    painter.fillRect(QRectF(2, 2, 5, 1), QColor(0x7a, 0xac, 0xe2));
    painter.fillRect(QRectF(3, 2, 3, 1), QColor(0xcd, 0xde, 0xf4));
    painter.fillRect(QRectF(1, 3, 14, 1), QColor(0x67, 0x9f, 0xe2));
    painter.fillRect(QRectF(1, 4, 14, 3), Qt::white);
    painter.fillRect(QRectF(0, 7, 16, 7),
                     Downwards(7.5, QColor(0x1f, 0x60, 0xab), 13.5, QColor(0x03, 0x66, 0xc9)));
    painter.fillRect(QRectF(1, 7, 14, 7),
                     Downwards(7.5, QColor(0x24, 0x5f, 0xa7), 13.5, QColor(0xbb, 0xd2, 0xf0)));
    painter.end();
    return QPixmap::fromImage(image);
}

// Drawn on a 32-pixel grid, in lighter blues and without the open folder's dark edge.
QPixmap ClosedFolderDrawing(int pixels) {
    QImage image = Transparent(pixels);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / 32.0, pixels / 32.0);
    painter.fillRect(QRectF(3, 4, 10, 2), QColor(0x7e, 0xad, 0xe8));
    painter.fillRect(QRectF(5, 5, 6, 1), QColor(0xe4, 0xee, 0xfa));
    QLinearGradient sides = Downwards(6, QColor(0x6d, 0xa4, 0xe5), 30, QColor(0x56, 0x9a, 0xef));
    sides.setColorAt(4.0 / 24, QColor(0x2d, 0x6d, 0xbc));
    sides.setColorAt(19.5 / 24, QColor(0x74, 0xa9, 0xeb));
    painter.fillRect(QRectF(1, 6, 30, 24), sides);
    painter.fillRect(QRectF(1, 6, 30, 1), QColor(0x6c, 0xa2, 0xe3));
    painter.fillRect(QRectF(2, 7, 28, 1), QColor(0x4f, 0x89, 0xcf));
    QLinearGradient paper(2, 0, 30, 0);
    paper.setColorAt(0, QColor(0xfe, 0xfe, 0xfe));
    paper.setColorAt(1, QColor(0xf6, 0xf6, 0xf6));
    painter.fillRect(QRectF(2, 8, 28, 1), paper);
    painter.fillRect(QRectF(2, 9, 28, 1), QColor(0x6f, 0xa1, 0xd9));
    QLinearGradient front = Downwards(10, QColor(0x30, 0x6e, 0xbb), 29, QColor(0x9f, 0xc8, 0xff));
    front.setColorAt(15.5 / 19, QColor(0xa5, 0xca, 0xfb));
    painter.fillRect(QRectF(2, 10, 28, 19), front);
    painter.fillRect(QRectF(1, 29, 30, 1), QColor(0x57, 0x9a, 0xef));
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon ProgramIcon() {
    return QIcon(QPixmap::fromImage(QImage(velabrin_xpm)));
}

QImage PreviewPointerDrawing() {
    return QImage(preview_pointer_xpm).convertToFormat(QImage::Format_ARGB32);
}

// The sizes the toolkit's own folders came in, so that the lists look as they did: the open
// folder at 16 pixels, the closed one at the 24 a list asks for, scaled down from 32, or on a
// scaled screen from 64.
QIcon OpenFolderIcon() {
    return QIcon(OpenFolderDrawing());
}

QIcon ClosedFolderIcon() {
    QIcon icon;
    for (const int pixels : {32, 64})
        icon.addPixmap(ClosedFolderDrawing(pixels));
    return icon;
}

QImage HelpIconDrawing() {
    return QImage(QStringLiteral(":/velabrin/help_icon.png"));
}

QImage HelpDecorationDrawing() {
    return QImage(QStringLiteral(":/velabrin/help_decoration.png"));
}

} // namespace velabrin
