// Starts the program's main window, the plainest Qt Widgets window of the same size, or that
// window with one line of text, and writes one byte to standard output once the window has been
// painted for the first time. velabrin-window-bench times a fresh process from its start to that
// byte.

#include "form1.h"
#include "generator_state.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QWidget &window) : m_window(window) {
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // The window's own paint event comes before its children are painted and the frame
            // is flushed; a queued call runs only once that whole pass is over.
            QMetaObject::invokeMethod(this, &FirstPaintReporter::report, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void report() {
        const char painted = 'p';
        const bool written = write(STDOUT_FILENO, &painted, 1) == 1;
        // Tearing the window and the application down is no part of start-up; leaving at once
        // also keeps the next timed start from sharing the machine with this one's exit.
        _exit(written ? 0 : 1);
    }

    QWidget &m_window;
    bool m_seen = false;
};

// As main_window/main.cpp does it, so that the timing is the program's own.
int RunForm1(int argc, char *argv[]) {
    QApplication application(argc, argv);
    static velabrin::GeneratorState state;
    velabrin::Form1 window(state);
    FirstPaintReporter reporter(window);
    window.show();
    return application.exec();
}

// The floor for any Qt Widgets program: the toolkit, the platform plugin and one window.
int RunMinimal(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(velabrin::Form1::kClientWidth, velabrin::Form1::kClientHeight);
    FirstPaintReporter reporter(window);
    window.show();
    return application.exec();
}

// The bare window plus one line of text: what the font set-up alone adds to any window that
// shows words, which the bare window never pays.
int RunText(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(velabrin::Form1::kClientWidth, velabrin::Form1::kClientHeight);
    auto *line = new QLabel(QString::fromUtf8(velabrin::Form1::kWarning), &window);
    line->move(8, 8);
    FirstPaintReporter reporter(window);
    window.show();
    return application.exec();
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "form1") == 0)
        return RunForm1(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "minimal") == 0)
        return RunMinimal(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "text") == 0)
        return RunText(argc, argv);
    std::fprintf(stderr, "usage: %s form1|minimal|text\n", argv[0]);
    return 2;
}
