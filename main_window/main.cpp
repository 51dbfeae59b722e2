#include "form1.h"
#include "generator_state.h"
#include "qt_picture_decoder.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    // Pictures saved as PNG, GIF or JPEG under a .bmp name still open, as on the desktop.
    velabrin::RegisterQtPictureDecoder();
    static velabrin::GeneratorState state;
    velabrin::Form1 window(state);
    window.show();
    return application.exec();
}
