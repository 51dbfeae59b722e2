#include "program_fonts.h"

#include <QFontDatabase>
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

// The dialog font of the desktop the windows were drawn on, then Arial and the families made to
// its widths.
constexpr const char *kArialWidthFamilies[] = {"MS Sans Serif", "Arial",       "Liberation Sans",
                                               "Arimo",         "Nimbus Sans", "Helvetica"};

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
    // Only the first of these that is installed is asked for: given the whole list, Qt has
    // fontconfig rank every installed font as a stand-in for the first name when that one is
    // missing, and again for the family it settles on (a millisecond of the window's start-up).
    const QStringList installed = QFontDatabase::families();
    for (const char *family : kArialWidthFamilies) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
            font.setFamily(QLatin1String(family));
            break;
        }
    }
    font.setPixelSize(pixelSize);
    return NarrowedToArialWidth(font);
}

} // namespace velabrin
