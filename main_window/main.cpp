#include "form1.h"
#include "frm_about.h"
#include "generator_state.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    // Lets a Wayland compositor find the installed menu entry, and so the icon, for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELABRIN_APP_ID));
    static velabrin::GeneratorState state;
    velabrin::Form1 window(state);
    // The help window opens on the screen the main window is on.
    QObject::connect(&window, &velabrin::Form1::helpRequested,
                     [&window] { velabrin::frmAbout::showHelp(&window); });
    window.show();
    return application.exec();
}
