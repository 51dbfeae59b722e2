#include "program_fonts.h"

#include <QStringList>

namespace velabrin {

QFont DialogFont(const QFont &fallback, int pixelSize) {
    QFont font = fallback;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                      fallback.family()});
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace velabrin
