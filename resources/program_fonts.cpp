#include "program_fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

namespace velabrin {
namespace {

// Words of the windows' own labels, and how wide Arial sets them for each pixel of font size:
// measured in Liberation Sans, which has Arial's advance widths, at 10 to 20 pixels.
constexpr char kLabelSample[] =
    "Somente Código da Imagem Hexadecimal Código em Assembler Inverter Imagem";
constexpr double kArialSampleWidthPerPixel = 36.4;

} // namespace

QFont NarrowedToArialWidth(QFont font) {
    const QString sample = QString::fromUtf8(kLabelSample);
    const double allowed = kArialSampleWidthPerPixel * QFontInfo(font).pixelSize();
    const auto width = [&sample](const QFont &candidate) {
        return QFontMetricsF(candidate).horizontalAdvance(sample);
    };
    const double natural = width(font);
    if (natural <= allowed)
        return font;
    // Stretch scales the advances in proportion; rounding to whole percents and hinting may
    // leave it a little wide, hence the steps down after the first guess.
    int stretch = static_cast<int>(100 * allowed / natural);
    for (font.setStretch(stretch); stretch > QFont::UltraCondensed && width(font) > allowed;)
        font.setStretch(--stretch);
    return font;
}

QFont DialogFont(const QFont &fallback, int pixelSize) {
    QFont font = fallback;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                      fallback.family()});
    font.setPixelSize(pixelSize);
    return NarrowedToArialWidth(font);
}

} // namespace velabrin
