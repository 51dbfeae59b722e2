#include "program_images.h"

namespace velabrin {

QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/velabrin/velabrin.png"));
}

QImage PreviewPointerDrawing() {
    return QImage(QStringLiteral(":/velabrin/preview_pointer.png"));
}

} // namespace velabrin
