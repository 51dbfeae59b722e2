/*
 * Opens the help window, reads its controls, colours and place on the screen, and works it with
 * clicks and keys. frmAbout::showHelp() opens the single window and frmAbout::current() returns
 * it, or null once it has closed, so each test starts by asking for it and cleanup() closes what
 * is left. Tests of the System Info button give the window a fake registry and a fake desktop, and
 * read afterwards what the fake desktop recorded. Expected positions are pixels of the window's
 * client area, which is why drawings are rendered without the screen's scale. Some tests open the
 * window through Form1's help button instead, to check the two windows together.
 */
#include "cut_texts.h"
#include "desktop_palettes.h"
#include "form1.h"
#include "frm_about.h"
#include "program_images.h"
#include "program_texts.h"
#include "system_info.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

using namespace velabrin;

namespace {

// A registry holding string values only, as the desktop records the two the launcher reads.
class FakeRegistry final : public Registry {
public:
    // Each entry is keyed by key name, '|' and value name, as in kMsinfoKey.
    explicit FakeRegistry(std::map<std::string, std::string> values)
        : m_values(std::move(values)) {}

    // A key exists if some value is stored under it. The '|' in the prefix keeps a parent such as
    // "SOFTWARE" from matching a longer key. The handle to open under is ignored, so the same key
    // is found under each root.
    long OpenKey(RegistryKey, const std::string &keyName, RegistryKey &key) override {
        for (const auto &entry : m_values) {
            if (entry.first.rfind(keyName + '|', 0) == 0) {
                m_open.push_back(keyName);
                // The handle is the new entry's index plus one, so the first is 1 and 0 is never
                // given out. The list only grows, which keeps earlier handles valid, and CloseKey
                // has nothing to do.
                key = m_open.size();
                return 0;
            }
        }
        return 2; // ERROR_FILE_NOT_FOUND
    }
    // On entry `length` is the room in `buffer`; on success it is the bytes written, terminator
    // included. A handle that OpenKey did not give out makes at() throw.
    long QueryValue(RegistryKey key, const std::string &valueName, std::uint32_t &type,
                    unsigned char *buffer, std::uint32_t &length) override {
        const auto found = m_values.find(m_open.at(key - 1) + '|' + valueName);
        if (found == m_values.end())
            return 2;
        const std::string &text = found->second;
        // The terminator needs room too: the 20 characters of C:\Info\msinfo32.exe take 21 bytes.
        // When they do not fit, the buffer, type and length are left as they were.
        if (text.size() + 1 > length)
            return 234; // ERROR_MORE_DATA
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        type = kRegSz;
        length = static_cast<std::uint32_t>(text.size() + 1);
        return 0;
    }
    long CloseKey(RegistryKey) override { return 0; }

private:
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_open;
};

// Kept by the test and not by the fake, because the window takes ownership of the fake.
struct DesktopRecord {
    std::vector<std::string> started;
    std::vector<std::string> messages;
};

class FakeDesktop final : public SystemInfoDesktop {
public:
    FakeDesktop(DesktopRecord &record, bool startWorks)
        : m_record(record), m_startWorks(startWorks) {}

    // Each path counts as existing, so what the registry holds reaches StartProgram whatever is on
    // the machine running the test.
    bool FileExists(const std::string &) override { return true; }
    bool StartProgram(const std::string &path) override {
        // Noted before the result is given, so a refused start is in the list as well.
        m_record.started.push_back(path);
        return m_startWorks;
    }
    void ShowMessage(const std::string &text) override { m_record.messages.push_back(text); }

private:
    // The record is a local of the test, while the window that owns this object may stay open
    // until cleanup(). The destructor must therefore not touch it.
    DesktopRecord &m_record;
    bool m_startWorks;
};

const char *const kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH";

// Looks through the window's descendants by object name and type. A missing control ends the whole
// test program, so callers need no null check. QVERIFY cannot be used here, since on failure it
// returns without a value.
template <typename T> T *Control(const QWidget *window, const char *name) {
    T *widget = window->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// The window drawn at one image pixel per window pixel, whatever the screen's scale, so that
// its pixels are read at the layout's own coordinates.
QImage Rendered(QWidget *window) {
    // An image made this way has a device pixel ratio of 1, while QWidget::grab() follows the
    // screen's scale.
    QImage image(window->size(), QImage::Format_ARGB32);
    window->render(&image);
    return image;
}

// Along one side of the screen: where the window fits at its fixed place, it is there; where it
// does not, it just touches the screen's far edge; where it is larger than the screen, it starts
// at the near edge, so that the title bar can still be reached.
bool PlacedAlong(int start, int size, int areaStart, int areaSize, int designedStart) {
    // The size is tested first because a window larger than the screen would also fail the next
    // condition. For a 688-pixel width meant to start at 156: on 1024 pixels it ends at 844 and
    // stays; on 800 it must start at 112; on 640 it starts at 0.
    if (size > areaSize)
        return start == areaStart;
    if (designedStart + size <= areaStart + areaSize)
        return start == designedStart;
    return start + size == areaStart + areaSize;
}

// The fixed place is the client area's, not the frame's, from the screen's corner.
void CheckPlacedOnItsScreen(const QWidget *window) {
    const QScreen *screen = window->screen();
    const QRect area = screen->availableGeometry();
    const QRect outer = window->frameGeometry();
    // The offset is taken from the screen's full geometry, while fitting is judged by the area
    // free of task bars. The last term moves from the client area to its frame: with a 4-pixel
    // border and a 24-pixel title bar the frame is expected at (152, 105).
    const QPoint designed = screen->geometry().topLeft() + QPoint(156, 129) +
                            (outer.topLeft() - window->geometry().topLeft());
    QString where;
    QDebug(&where) << "frame" << outer << "on" << area;
    // QVERIFY2 returns from this helper alone, so a caller would run on after a failure; both
    // callers have it as their last step.
    QVERIFY2(PlacedAlong(outer.left(), outer.width(), area.left(), area.width(), designed.x()),
             qPrintable(where));
    QVERIFY2(PlacedAlong(outer.top(), outer.height(), area.top(), area.height(), designed.y()),
             qPrintable(where));
}

// A text box shows each CR LF as one line break.
QString Shown(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data supplies the rows
// of the slot it is named after, and cleanup() runs after each row.
class HelpWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void controlGeometry_data();
    void controlGeometry();
    void textsAreNotCutOff();
    void picturesSizeTheirControls();
    void controlTexts_data();
    void controlTexts();
    void windowProperties();
    void placeOnTheScreen();
    void opensOnTheMainWindowsScreen();
    void captionAndVersion();
    void helpProse();
    void etchedLine();
    void menuColours();
    void coloursReadOnTheDesktop_data();
    void coloursReadOnTheDesktop();
    void tabOrderAndFocus();
    void closing_data();
    void closing();
    void enterOnSystemInfoStartsIt();
    void oneWindowForTwoRequests();
    void outlivesMainWindow();
    void systemInfo_data();
    void systemInfo();
    void unavailableMessageBox();
    void screenshot();

private:
    QPalette m_desktopPalette;
};

void HelpWindowTest::initTestCase() {
    // Read before any test has changed it, since cleanup() goes back to this copy.
    m_desktopPalette = QApplication::palette();
}

void HelpWindowTest::cleanup() {
    if (frmAbout *window = frmAbout::current()) {
        // Closing does not have to destroy the window at once. The guarded pointer turns null when
        // it is gone, and QTRY_VERIFY runs the event loop until then, so the next row cannot meet
        // the old window.
        QPointer<frmAbout> guard(window);
        window->close();
        QTRY_VERIFY(!guard);
    }
    // Undoes what coloursReadOnTheDesktop sets, in the same order: the general palette, then the
    // one for menus.
    QApplication::setPalette(m_desktopPalette);
    QApplication::setPalette(m_desktopPalette, "QMenu");
}

void HelpWindowTest::controlGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    // Twips divided by 15; labels that size themselves to their text are checked apart.
    QTest::newRow("Text2") << "Text2" << QRect(0, 0, 689, 281);
    // The box runs 9 pixels past the right edge of the 688-pixel client area, and Text2 runs 1
    // past it. The layout has them so, and these are the sizes to keep.
    QTest::newRow("Text3") << "Text3" << QRect(0, 328, 697, 91);
    QTest::newRow("lblDisclaimer") << "lblDisclaimer" << QRect(8, 456, 66, 15);
    QTest::newRow("Text1") << "Text1" << QRect(8, 472, 193, 65);
    QTest::newRow("cmdOK") << "cmdOK" << QRect(595, 439, 84, 23);
    QTest::newRow("cmdSysInfo") << "cmdSysInfo" << QRect(596, 469, 83, 23);
    QTest::newRow("picIcon") << "picIcon" << QRect(0, 288, 31, 28);
    QTest::newRow("Picture1") << "Picture1" << QRect(416, 440, 168, 96);
    QTest::newRow("Line1") << "Line1" << QRect(14, 427, 650, 2);
}

void HelpWindowTest::controlGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    frmAbout *window = frmAbout::showHelp();
    const QWidget *control = Control<QWidget>(window, qPrintable(name));
    QCOMPARE(control->geometry(), place);
    // geometry() is relative to the parent, so the places are window coordinates only while the
    // control is a direct child.
    QCOMPARE(control->parentWidget(), window);
}

// The controls keep the sizes the windows were laid out with, for Arial's width; in any font
// the desktop has, their texts must still show whole.
void HelpWindowTest::textsAreNotCutOff() {
    frmAbout *window = frmAbout::showHelp();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QStringList cut = testing::CutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

void HelpWindowTest::picturesSizeTheirControls() {
    frmAbout *window = frmAbout::showHelp();
    // The drawings themselves must have the sizes the layout leaves them.
    QCOMPARE(HelpIconDrawing().size(), QSize(31, 28));
    QCOMPARE(HelpDecorationDrawing().size(), QSize(168, 96));
    // QImage's comparison takes two images of different formats as unequal, so both sides are
    // converted to one format.
    QCOMPARE(Control<QLabel>(window, "Picture1")
                 ->pixmap()
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32),
             HelpDecorationDrawing().convertToFormat(QImage::Format_ARGB32));

    // Labels sized to their text keep their top-left corner and show all of it.
    const struct {
        const char *name;
        QPoint topLeft;
    } autoSized[] = {{"Label1", {40, 296}}, {"lblVersion", {616, 288}}, {"Label2", {616, 304}}};
    for (const auto &label : autoSized) {
        const auto *control = Control<QLabel>(window, label.name);
        QCOMPARE(control->pos(), label.topLeft);
        QCOMPARE(control->size(), control->sizeHint());
        // right() is the last column inside the label, x + width - 1. A label at x 616 may
        // therefore be up to 72 pixels wide in a window of 688.
        QVERIFY2(control->geometry().right() < frmAbout::kClientWidth, label.name);
    }
    // The title's font: 12 points, bold, of the dialog font's family.
    const QFont title = Control<QLabel>(window, "Label1")->font();
    QVERIFY(title.bold());
    // 12 points at 96 dots an inch are 12 × 96 / 72 = 16 pixels. A size given in pixels does not
    // change with the screen's resolution.
    QCOMPARE(title.pixelSize(), 16);
    // QFontInfo gives the family really used, which may differ from the one asked for where that
    // is not installed.
    QCOMPARE(QFontInfo(title).family(), QFontInfo(window->font()).family());
}

void HelpWindowTest::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("Text2") << "Text2" << Shown(HelpText())
                           << QStringLiteral("Saiba como criar uma imagem apropriada usando o "
                                             "Paint® ou o CorelDRAW®.");
    QTest::newRow("Text3") << "Text3" << Shown(DescriptionText()) << QStringLiteral("Atenção");
    QTest::newRow("Text1") << "Text1" << Shown(ContactText()) << QString();
    QTest::newRow("Label1") << "Label1" << QStringLiteral("Velabrin") << QString();
    QTest::newRow("Label2") << "Label2" << QStringLiteral("Maio-2004") << QString();
    // The 71 blanks after the nine visible characters are part of the label's text, 80 in total,
    // and the comparison counts them.
    QTest::newRow("lblDisclaimer")
        << "lblDisclaimer" << QStringLiteral("Contatos:") + QString(71, QLatin1Char(' '))
        << QString();
    QTest::newRow("cmdOK") << "cmdOK" << QStringLiteral("OK") << QStringLiteral("Fechar");
    // text() returns the ampersand that marks the shortcut letter, although the button does not
    // show it.
    QTest::newRow("cmdSysInfo") << "cmdSysInfo" << QStringLiteral("&System Info...")
                                << QStringLiteral("Informações sobre o sistema operacional.");
}

void HelpWindowTest::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    frmAbout *window = frmAbout::showHelp();
    const QWidget *control = Control<QWidget>(window, qPrintable(name));
    QString shown;
    if (const auto *box = qobject_cast<const QPlainTextEdit *>(control)) {
        shown = box->toPlainText();
        QVERIFY(box->isReadOnly());
    } else if (const auto *label = qobject_cast<const QLabel *>(control)) {
        shown = label->text();
    } else {
        // The remaining names in the rows, cmdOK and cmdSysInfo, are buttons. A row for another
        // kind of control needs its own branch, since this cast would give null.
        shown = qobject_cast<const QAbstractButton *>(control)->text();
    }
    QCOMPARE(shown, text);
    QCOMPARE(control->toolTip(), toolTip);
}

void HelpWindowTest::windowProperties() {
    frmAbout *window = frmAbout::showHelp();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Without a parent the window is not destroyed with the main one; outlivesMainWindow depends
    // on that.
    QCOMPARE(window->parentWidget(), nullptr);
    QVERIFY(!window->isModal());
    QCOMPARE(window->size(), QSize(688, 542));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());

    // The window type is a value inside the flags and not a bit of its own: Qt::Tool shares bits
    // with Qt::Dialog, so the type is masked out and compared whole.
    const Qt::WindowFlags flags = window->windowFlags();
    // A tool window keeps out of the task bar.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));

    // Icons cannot be compared directly, so both are drawn at one size and their pixels compared.
    const QImage expected = ProgramIcon().pixmap(32, 32).toImage();
    QCOMPARE(window->windowIcon().pixmap(32, 32).toImage(), expected);
}

void HelpWindowTest::placeOnTheScreen() {
    // Run on screens of several sizes and scales too (see the tests' CMakeLists.txt).
    frmAbout *window = frmAbout::showHelp();
    // The frame around the window is known only once it is really on the screen, and the check
    // uses the frame.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->screen(), QGuiApplication::primaryScreen());
    CheckPlacedOnItsScreen(window);
}

void HelpWindowTest::opensOnTheMainWindowsScreen() {
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("needs a second screen (see the tests' CMakeLists.txt)");
    QScreen *second = screens.at(1);
    GeneratorState state;
    Form1 form(state);
    // Form1 only emits the request; the test connects it to the help window and passes the form
    // along, so that the help can open on the same screen.
    QObject::connect(&form, &Form1::helpRequested, [&form] { frmAbout::showHelp(&form); });
    form.setScreen(second);
    // Moved before it is shown, so that the form is already on the second screen when help is
    // asked for.
    form.move(second->availableGeometry().topLeft());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.screen(), second);

    // The click is handled before mouseClick returns, so current() can be read on the next line.
    QTest::mouseClick(Control<QPushButton>(&form, "Command2"), Qt::LeftButton);
    frmAbout *window = frmAbout::current();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->screen(), second);
    CheckPlacedOnItsScreen(window);
}

void HelpWindowTest::captionAndVersion() {
    frmAbout *window = frmAbout::showHelp();
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Ajuda sobre como criar imagens para serem convertidas"));
    const auto *version = Control<QLabel>(window, "lblVersion");
    // The same number that velabrin-convert --version prints.
    QCOMPARE(version->text(), QStringLiteral("Version " VELABRIN_PROJECT_VERSION));
    // The tool tip is fixed text and does not follow the project version shown in the label.
    QCOMPARE(version->toolTip(), QStringLiteral("Versão 1.0"));
    QCOMPARE(version->size(), version->sizeHint());
}

void HelpWindowTest::helpProse() {
    const QString help = HelpText();
    QVERIFY2(help.size() > 5500 && help.size() < 6300, qPrintable(QString::number(help.size())));
    // Every line break is CR LF, as in every text the program shows.
    QCOMPARE(help.count(QLatin1Char('\n')), help.count(QLatin1String("\r\n")));
    // Together the two counts rule out both a lone LF and a lone CR: each character occurs exactly
    // as often as the pair.
    QCOMPARE(help.count(QLatin1Char('\r')), help.count(QLatin1String("\r\n")));
    const QStringList lines = help.split(QLatin1String("\r\n"));
    const char *const wholeLines[] = {
        "Usando o Paint®",
        "-Unidades = Pixels",
        "-Cores = Preto e Branco",
        "-Largura = 85",
        "-Altura = 49",
        "Usando o Corel 10®",
        "-Manter tamanho original = desativado",
        "-Manter proporção = desativado",
        "-Valores idênticos = desativado",
        "-Unidade = pixels",
        "Obs.:",
    };
    // Whole lines are compared, so a stray blank at either end fails. The literals are UTF-8,
    // hence fromUtf8 for the accents and the ® sign.
    for (const char *line : wholeLines)
        QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
    QVERIFY(help.contains(QStringLiteral("Velabrin®*")));
    QVERIFY(help.contains(QStringLiteral("Floyd-Steinberg")));

    const QString description = DescriptionText();
    QVERIFY(description.startsWith(QString::fromUtf8(
        "  Este aplicativo foi desenvolvido para facilitar no aprendizado das técnicas de escrita "
        "em LCDs gráficos do tipo LPH7XXX gerando códigos das \r\ncoordenadas de uma imagem. "
        "Estes códigos são gerados para serem usados na programação de microcontroladores PIC da "
        "Microship mas \r\nexistem opções no próprio aplicativo que facilitam a adequação das "
        "coordenadas geradas para serem usadas em outro Microcontroladores.           \r\n")));
    QVERIFY(description.size() > 460); // the distribution notice follows
    QVERIFY(description.endsWith(QLatin1String("\r\n")));

    const QString contact = ContactText();
    QVERIFY(contact.contains(QLatin1String("https://")));
    QCOMPARE(contact.count(QLatin1Char('\n')), contact.count(QLatin1String("\r\n")));
}

void HelpWindowTest::etchedLine() {
    frmAbout *window = frmAbout::showHelp();
    // Line1 is 650 × 2 at (14, 427), so it covers columns 14 to 663 of rows 427 and 428. The
    // pixels read below are its ends and their neighbours outside.
    const QImage image = Rendered(window);
    const QColor background = window->palette().color(QPalette::Window);
    const QColor gray(0x80, 0x80, 0x80);
    const QColor white(0xFF, 0xFF, 0xFF);
    // Gray from x 14 on the upper row, white from x 15 below it, to x 663.
    QCOMPARE(image.pixelColor(14, 427), gray);
    QCOMPARE(image.pixelColor(663, 427), gray);
    QCOMPARE(image.pixelColor(14, 428), background);
    QCOMPARE(image.pixelColor(15, 428), white);
    QCOMPARE(image.pixelColor(663, 428), white);
    QCOMPARE(image.pixelColor(664, 427), background);
    QCOMPARE(image.pixelColor(300, 426), background);
    QCOMPARE(image.pixelColor(300, 429), background);
}

void HelpWindowTest::menuColours() {
    frmAbout *window = frmAbout::showHelp();
    // Read from the palette registered for QMenu, which a desktop may set apart from the general
    // one.
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    for (const char *name : {"Text3", "Text1"})
        QCOMPARE(Control<QWidget>(window, name)->palette().color(QPalette::Base), menu);
    // The help text keeps the window-background colour of an ordinary text box.
    QCOMPARE(Control<QWidget>(window, "Text2")->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::Base));
}

void HelpWindowTest::coloursReadOnTheDesktop_data() {
    // The shared rows supply the two palettes and a screenshot name; the name given here is the
    // file to be saved for the dark desktop.
    testing::AddDesktopPaletteRows("help_window_dark.png");
}

void HelpWindowTest::coloursReadOnTheDesktop() {
    QFETCH(QPalette, window);
    QFETCH(QPalette, menu);
    QFETCH(QString, screenshot);
    // Both palettes are in place before the window is made, so it takes its colours from them from
    // the start.
    QApplication::setPalette(window);
    QApplication::setPalette(menu, "QMenu");
    frmAbout *help = frmAbout::showHelp();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // Half the range of gray between a text and what it is written on.
    const auto gap = [](const QColor &a, const QColor &b) {
        return qAbs(qGray(a.rgb()) - qGray(b.rgb()));
    };
    const QColor background = window.color(QPalette::Window);
    const QColor contacts =
        Control<QLabel>(help, "lblDisclaimer")->palette().color(QPalette::WindowText);
    QVERIFY(gap(contacts, background) >= 128);
    // On a light desktop the label must be exactly black; on a dark one the contrast above is
    // enough.
    if (qGray(background.rgb()) >= 128)
        QCOMPARE(contacts, QColor(Qt::black));
    for (const char *name : {"Text1", "Text2", "Text3"}) {
        const QPalette box = Control<QWidget>(help, name)->palette();
        QVERIFY2(gap(box.color(QPalette::Text), box.color(QPalette::Base)) >= 128, name);
    }

    // The groove: a line darker than the window over one lighter.
    const QImage image = Rendered(help);
    QCOMPARE(image.pixelColor(300, 426), background);
    // Strictly darker, and strictly lighter on the next row, so a palette whose window colour is
    // pure black or pure white could not pass.
    QVERIFY(qGray(image.pixelColor(300, 427).rgb()) < qGray(background.rgb()));
    QVERIFY(qGray(image.pixelColor(300, 428).rgb()) > qGray(background.rgb()));

    if (!screenshot.isEmpty()) {
        QVERIFY(QDir().mkpath(QStringLiteral(VELABRIN_SCREENSHOT_DIR)));
        QVERIFY(help->grab().save(QStringLiteral(VELABRIN_SCREENSHOT_DIR "/") + screenshot));
    }
}

void HelpWindowTest::tabOrderAndFocus() {
    frmAbout *window = frmAbout::showHelp();
    // Key events and focus need an active window, so both are waited for before the first Tab.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::focusWidget(), Control<QWidget>(window, "cmdOK"));
    // Labels take no focus, so Tab passes them by.
    const char *const order[] = {"picIcon", "cmdSysInfo", "Text1", "Text2",
                                 "Text3",   "Picture1",   "cmdOK"};
    for (const char *name : order) {
        // Sent to whatever has the focus at that moment, since each Tab moves it on. Seven steps
        // lead from OK round to OK again, so the ring is complete; the three text boxes have to
        // pass Tab on instead of keeping it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(name));
    }
    // Named one by one because Picture1 is a QLabel too and yet has a place in the ring.
    for (const char *name : {"lblDisclaimer", "lblVersion", "Label1", "Label2"})
        QCOMPARE(Control<QWidget>(window, name)->focusPolicy(), Qt::NoFocus);
}

void HelpWindowTest::closing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("focus");
    QTest::newRow("OK clicked") << "click"
                                << "cmdOK";
    QTest::newRow("Enter on OK") << "enter"
                                 << "cmdOK";
    // Enter in a read-only text box must reach OK. Enter on the System Info button does something
    // else and has its own test, enterOnSystemInfoStartsIt.
    QTest::newRow("Enter in the help text") << "enter"
                                            << "Text2";
    QTest::newRow("Esc on OK") << "escape"
                               << "cmdOK";
    QTest::newRow("Esc on System Info") << "escape"
                                        << "cmdSysInfo";
    QTest::newRow("Esc in the contacts") << "escape"
                                         << "Text1";
    QTest::newRow("close box") << "close"
                               << "cmdOK";
}

void HelpWindowTest::closing() {
    QFETCH(QString, how);
    QFETCH(QString, focus);
    // The window goes away when closed, so a plain pointer would dangle; this one turns null and
    // can be waited on.
    QPointer<frmAbout> window = frmAbout::showHelp();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget *focused = Control<QWidget>(window, qPrintable(focus));
    focused->setFocus();
    // Waits for the focus to arrive, or the key could be handled in another state than the row
    // describes.
    QTRY_COMPARE(QApplication::focusWidget(), focused);

    if (how == QLatin1String("click"))
        QTest::mouseClick(Control<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(focused, Qt::Key_Return);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(focused, Qt::Key_Escape);
    else
        window->close();
    // Closing unloads the window; the next request loads a new one.
    QTRY_VERIFY(!window);
    QCOMPARE(frmAbout::current(), nullptr);
    // Left open on purpose for cleanup() to close.
    QPointer<frmAbout> next = frmAbout::showHelp();
    QVERIFY(next);
    QCOMPARE(Control<QLabel>(next, "lblVersion")->text(),
             QStringLiteral("Version " VELABRIN_PROJECT_VERSION));
}

void HelpWindowTest::enterOnSystemInfoStartsIt() {
    // A focused button takes Enter for itself, as on the desktop the layout comes from.
    frmAbout *window = frmAbout::showHelp();
    DesktopRecord record;
    // The fakes belong to this one window, so they are set after showHelp() and again in each test
    // that needs them.
    window->setRegistry(std::make_unique<FakeRegistry>(
        std::map<std::string, std::string>{{kMsinfoKey, "C:\\Info\\msinfo32.exe"}}));
    window->setDesktop(std::make_unique<FakeDesktop>(record, true));
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *sysInfo = Control<QPushButton>(window, "cmdSysInfo");
    sysInfo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), sysInfo);
    QTest::keyClick(sysInfo, Qt::Key_Return);
    // Comparing the whole list also shows that a single key press started the program once and not
    // twice.
    QCOMPARE(record.started, std::vector<std::string>{"C:\\Info\\msinfo32.exe"});
    // Had Enter gone to OK as well, the window would be closing.
    QCOMPARE(frmAbout::current(), window);
}

void HelpWindowTest::oneWindowForTwoRequests() {
    GeneratorState state;
    Form1 form(state);
    QObject::connect(&form, &Form1::helpRequested, [&form] { frmAbout::showHelp(&form); });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *help = Control<QPushButton>(&form, "Command2");

    QTest::mouseClick(help, Qt::LeftButton);
    QPointer<frmAbout> first = frmAbout::current();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // Brings the main window forward, as a user would before asking for help a second time.
    QApplication::setActiveWindow(&form);
    QTest::mouseClick(help, Qt::LeftButton);
    QCOMPARE(frmAbout::current(), first.data());
    int helpWindows = 0;
    // Counting windows catches a second one that current() would not show.
    for (const QWidget *widget : QApplication::topLevelWidgets())
        helpWindows += qobject_cast<const frmAbout *>(widget) != nullptr;
    QCOMPARE(helpWindows, 1);
    // Not modal: the main window still takes clicks.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(form.isEnabled());
}

void HelpWindowTest::outlivesMainWindow() {
    // Only the event loop ends the program when its last window closes, so run one.
    GeneratorState state;
    auto form = std::make_unique<Form1>(state);
    // `form` is captured by reference and outlives the event loop below; closing hides the form
    // without destroying it.
    QObject::connect(form.get(), &Form1::helpRequested,
                     [&form] { frmAbout::showHelp(form.get()); });
    bool helpOpenAfterMainClosed = false;
    bool ranOn = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the program does not end by itself, the loop ends with status 1 after ten seconds instead
    // of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(1); });

    // Runs once exec() has started. The help is opened before the form is closed, so that the form
    // is not the last window.
    QTimer::singleShot(0, form.get(), [&] {
        form->show();
        QTest::mouseClick(Control<QPushButton>(form.get(), "Command2"), Qt::LeftButton);
        form->close();
        // The pause gives the loop time to end wrongly when the form closes. In that case this
        // never runs and `ranOn` stays false.
        QTimer::singleShot(50, [&] {
            frmAbout *help = frmAbout::current();
            helpOpenAfterMainClosed = help && help->isVisible() && !form->isVisible();
            ranOn = true;
            if (help)
                help->close();
        });
    });
    watchdog.start(10000);
    // A setting of the whole application, so it is put back before the checks, which may return
    // early.
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    const int status = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    QVERIFY(ranOn);
    QVERIFY(helpOpenAfterMainClosed);
    QCOMPARE(status, 0); // ended by the last window closing, not by the watchdog
}

void HelpWindowTest::systemInfo_data() {
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<int>("messages");
    QTest::newRow("program starts") << true << 0;
    // A refused start must give exactly one message.
    QTest::newRow("start refused") << false << 1;
}

void HelpWindowTest::systemInfo() {
    QFETCH(bool, startWorks);
    QFETCH(int, messages);
    frmAbout *window = frmAbout::showHelp();
    QPointer<frmAbout> guard(window);
    DesktopRecord record;
    window->setRegistry(std::make_unique<FakeRegistry>(
        std::map<std::string, std::string>{{kMsinfoKey, "/usr/bin/kinfocenter"}}));
    window->setDesktop(std::make_unique<FakeDesktop>(record, startWorks));
    // Title and help text are noted before the click, to show that neither a start nor a refusal
    // changes them.
    const QString title = window->windowTitle();
    const QString help = Control<QPlainTextEdit>(window, "Text2")->toPlainText();

    QTest::mouseClick(Control<QPushButton>(window, "cmdSysInfo"), Qt::LeftButton);
    QCOMPARE(record.started, std::vector<std::string>{"/usr/bin/kinfocenter"});
    QCOMPARE(static_cast<int>(record.messages.size()), messages);
    if (messages)
        QCOMPARE(record.messages.front(), std::string(kSysInfoUnavailable));
    // Success or not, the help window stays open as it was.
    QVERIFY(guard);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(Control<QPlainTextEdit>(window, "Text2")->toPlainText(), help);
}

void HelpWindowTest::unavailableMessageBox() {
    frmAbout *window = frmAbout::showHelp();
    // With no values OpenKey fails for each key, so no program can be found. The desktop is not
    // replaced here, because the real message box is what is tested.
    window->setRegistry(std::make_unique<FakeRegistry>(std::map<std::string, std::string>{}));
    QString title;
    QString text;
    int buttons = 0;
    // The starting icon and text format differ from the expected ones, so the checks fail if the
    // box was never read.
    QMessageBox::Icon icon = QMessageBox::Warning;
    Qt::TextFormat format = Qt::AutoText;
    // The box waits for its OK, so it is read and dismissed from the event loop it runs.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        format = box->textFormat();
        buttons = box->buttons().size();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    // Returns once the queued step has pressed OK, so the values it read can be checked from here
    // on.
    QTest::mouseClick(Control<QPushButton>(window, "cmdSysInfo"), Qt::LeftButton);
    QCOMPARE(text, QStringLiteral("System Information Is Unavailable At This Time"));
    QCOMPARE(title, QStringLiteral("Velabrin"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    // The launcher's messages may name a path from the registry, shown as it is.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttons, 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(window->isVisible());
}

void HelpWindowTest::screenshot() {
    frmAbout *window = frmAbout::showHelp();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(QDir().mkpath(QStringLiteral(VELABRIN_SCREENSHOT_DIR)));
    // Saves the picture for people to look at; nothing compares it.
    QVERIFY(window->grab().save(QStringLiteral(VELABRIN_SCREENSHOT_DIR "/help_window.png")));
}

// Supplies main() with a QApplication. The .moc file included next is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
