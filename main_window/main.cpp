#include "form1.h"
#include "frm_about.h"
#include "generator_state.h"
#include "qt_picture_decoder.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    // Lets a Wayland compositor find the installed menu entry, and so the icon, for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELABRIN_APP_ID));
    // Pictures saved as PNG, GIF or JPEG under a .bmp name still open, as on the desktop.
    velabrin::RegisterQtPictureDecoder();
    static velabrin::GeneratorState state;
    velabrin::Form1 window(state);
    // The help window opens on the screen the main window is on.
    QObject::connect(&window, &velabrin::Form1::helpRequested,
                     [&window] { velabrin::frmAbout::showHelp(&window); });
    window.show();
    return application.exec();
}
