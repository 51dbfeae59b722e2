#include "group_box_frames.h"

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>
#include <optional>

namespace velabrin {
namespace {

// Fusion's frame picture, compiled into Qt Widgets, and the rules Fusion draws it by: its corners
// are kept whole and its edges stretched, and the frame starts below the title, or a few pixels
// down when there is neither title nor check box.
constexpr char kFusionFramePicture[] =
    ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";
constexpr int kFusionFrameCorner = 6;
constexpr int kFusionGapBelowTitle = 3;

// The picture's inside, where it is of one colour: stretched over the whole inside of a frame it
// blends as much as a fill of that colour does, pixel by pixel, at a fraction of the cost.
std::optional<QColor> OneColourInside(const QImage &picture, const QMargins &corners) {
    const QRect inside = picture.rect().marginsRemoved(corners);
    if (inside.isEmpty())
        return std::nullopt;
    const QRgb first = picture.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (picture.pixel(x, y) != first)
                return std::nullopt;
    return QColor::fromRgba(first);
}

class FusionFrameStyle final : public QProxyStyle {
public:
    explicit FusionFrameStyle(const QImage &picture)
        : QProxyStyle(QStringLiteral("fusion")), m_picture(QPixmap::fromImage(picture)),
          m_inside(OneColourInside(picture, kCorners)) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const auto *box = qobject_cast<const QGroupBox *>(widget);
        const bool untitled = box && !box->isCheckable() && box->title().isEmpty();
        const int top = untitled ? kFusionGapBelowTitle
                                 : std::max(pixelMetric(PM_ExclusiveIndicatorHeight),
                                            option->fontMetrics.height()) +
                                       kFusionGapBelowTitle;
        const QRect frame = option->rect.adjusted(0, top, 0, 0);
        const QRect inside = frame.marginsRemoved(kCorners);
        if (!m_inside || inside.isEmpty()) {
            qDrawBorderPixmap(painter, frame, kCorners, m_picture);
            return;
        }
        // The border as Qt draws it, the inside as one fill, both in bands of rows: Qt's raster
        // engine hands a fill of 96 spans or more to a pool of threads, whose start and hand-offs
        // cost more than these thin or faint fills (the window's largest frame took 2 ms). A row
        // of the inside is cut into several spans where the controls on the frame hide it, so
        // the inside is filled in thinner bands than the border.
        const QRegion border = QRegion(frame).subtracted(QRegion(inside));
        for (int y = frame.top(); y <= frame.bottom(); y += kRowsPerBand) {
            const QRect band(frame.left(), y, frame.width(),
                             std::min(kRowsPerBand, frame.bottom() + 1 - y));
            painter->save();
            painter->setClipRegion(border.intersected(band), Qt::IntersectClip);
            qDrawBorderPixmap(painter, frame, kCorners, m_picture);
            painter->restore();
        }
        for (int y = inside.top(); y <= inside.bottom(); y += kInsideRowsPerBand)
            painter->fillRect(QRect(inside.left(), y, inside.width(),
                                    std::min(kInsideRowsPerBand, inside.bottom() + 1 - y)),
                              *m_inside);
    }

private:
    // Below 96 spans in every fill: the border's edges make one span a row in each piece it is
    // drawn from, the inside up to five where controls sit side by side on it.
    static constexpr int kRowsPerBand = 64;
    static constexpr int kInsideRowsPerBand = 16;
    static constexpr QMargins kCorners{kFusionFrameCorner, kFusionFrameCorner, kFusionFrameCorner,
                                       kFusionFrameCorner};
    QPixmap m_picture;
    std::optional<QColor> m_inside;
};

// One for the whole program, made when the first frame asks; nothing when the application's
// style is not Fusion or Qt's picture cannot be read, and the style draws the frames itself.
QStyle *FrameStyle() {
    static QPointer<QStyle> style;
    static bool tried = false;
    if (tried)
        return style;
    tried = true;
    if (QApplication::style()->name() != QLatin1String("fusion"))
        return nullptr;
    // Told the format and not to guess, the reader goes straight to its own PNG reader; the
    // plugins are only listed, never loaded.
    QImageReader reader(QLatin1String(kFusionFramePicture), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    if (picture.isNull())
        return nullptr;
    style = new FusionFrameStyle(picture);
    style->setParent(qApp);
    return style;
}

} // namespace

void DrawFrameWithoutImagePlugins(QGroupBox &frame) {
    if (QStyle *style = FrameStyle())
        frame.setStyle(style);
}

} // namespace velabrin
