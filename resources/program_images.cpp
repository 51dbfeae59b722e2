#include "program_images.h"

namespace velabrin {

QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/velabrin/velabrin.png"));
}

QImage PreviewPointerDrawing() {
    return QImage(QStringLiteral(":/velabrin/preview_pointer.png"));
}

QImage HelpIconDrawing() {
    return QImage(QStringLiteral(":/velabrin/help_icon.png"));
}

QImage HelpDecorationDrawing() {
    return QImage(QStringLiteral(":/velabrin/help_decoration.png"));
}

} // namespace velabrin
