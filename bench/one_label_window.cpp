// The floor the program's start-up is set against: a Qt Widgets program of its own with nothing
// but one window holding one label, linked against Qt Widgets alone, so that it pays the toolkit,
// the platform plugin and the font set-up any window that shows words pays, and nothing of ours.
// It runs until it is ended, as the program does; the window benchmark ends it once the X server
// has received its first drawing.
//
//     velabrin-one-label-window WIDTH HEIGHT TEXT

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool wide = false;
    bool high = false;
    const int width = arguments.value(1).toInt(&wide);
    const int height = arguments.value(2).toInt(&high);
    if (arguments.size() != 4 || !wide || !high || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: velabrin-one-label-window WIDTH HEIGHT TEXT\n");
        return 2;
    }
    QWidget window;
    window.resize(width, height);
    auto *label = new QLabel(arguments[3], &window);
    label->move(8, 8);
    window.show();
    return application.exec();
}
