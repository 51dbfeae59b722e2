#include "preview_pointer.h"

#include "program_images.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

namespace velabrin {

QCursor PreviewPointer() {
    const QImage drawing = PreviewPointerDrawing();
    if (drawing.isNull())
        return QCursor(Qt::CrossCursor);
    const QPoint hotSpot(drawing.width() / 2 - 1, drawing.height() / 2 - 1);
#ifdef Q_OS_WIN
    // Windows draws a cursor pixel whose bitmap bit is set and whose mask bit is clear by
    // inverting the screen under it, so the lines show on any picture. Only the lines are used.
    QImage bits(drawing.size(), QImage::Format_Mono);
    QImage mask(drawing.size(), QImage::Format_Mono);
    // Index 1 is the set bit, which QBitmap takes as black.
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bits.fill(0);
    mask.fill(0);
    for (int y = 0; y < drawing.height(); ++y)
        for (int x = 0; x < drawing.width(); ++x)
            if (qAlpha(drawing.pixel(x, y)) > 127 && qGray(drawing.pixel(x, y)) < 128)
                bits.setPixel(x, y, 1);
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), hotSpot.x(), hotSpot.y());
#else
    // Other desktops have no inverting pointers; black lines in a white rim show on any picture.
    return QCursor(QPixmap::fromImage(drawing), hotSpot.x(), hotSpot.y());
#endif
}

} // namespace velabrin
