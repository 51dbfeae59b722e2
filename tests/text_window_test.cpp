/*
 * Drives the main window and its text dialog with keys and clicks, then compares the code and the
 * preview with what the core makes of the same text, picture and choices. A TextChoice holds one
 * text's settings: WriteText passes them through the dialog, while CoreCode draws the same text
 * without any window. Each test builds its own Window, so text, display and mounting start afresh,
 * but the palette and the current folder belong to the whole process and init() sets them before
 * every row. The dialog is reached through the preview's menu, and the code is read after a click
 * on the convert button.
 */
#include "bmp_writer.h"
#include "builtin_fonts.h"
#include "conversion_request.h"
#include "display_catalog.h"
#include "display_choices.h"
#include "display_reading.h"
#include "folder_paths.h"
#include "form1.h"
#include "picture_box.h"
#include "picture_decoding.h"
#include "text_dialog.h"
#include "text_picture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velabrin;

namespace {

// What the dialog is given, control by control.
struct TextChoice {
    // Lines are parted by '\n', which Fill types as the Return key.
    QString text;
    int font = 0; // in kBuiltinFonts
    // From 1 up: Fill picks the size entry at factor - 1.
    int factor = 1;
    int x = 0;
    int y = 0;
    // Used both as the entry's index in the dialog and, cast, as a TextAlignment, so the box and
    // the enum must keep the same order.
    int alignment = 0; // Esquerda, Centro, Direita
    bool wrap = false;
};

// Chooses an entry from the keyboard, as a user on the closed box does.
void Pick(QComboBox *combo, int index) {
    // Home gives a known start whatever was chosen before.
    QTest::keyClick(combo, Qt::Key_Home);
    // Down passes over disabled entries, so the loop watches the index instead of counting
    // presses. The bound on i ends it when the entry cannot be reached, because it is disabled or
    // because index is -1 from a findText that found nothing.
    for (int i = 0; i < combo->count() && combo->currentIndex() != index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    // In a helper a failed check marks the test as failed but returns only from the helper; the
    // caller goes on.
    QCOMPARE(combo->currentIndex(), index);
}

// QTest::keyClicks takes ASCII alone; a key that types an accented letter sends its text.
void TypeText(QWidget *widget, const QString &text) {
    // One event for each UTF-16 unit. The key code says nothing here, so the widget takes the
    // character from the event's text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void Type(QSpinBox *spin, int value) {
    // With the old value selected, the first digit typed replaces it instead of adding to it.
    spin->selectAll();
    // In the digits of the desktop's language, as its users type them.
    TypeText(spin, spin->locale().toString(value));
    // A value outside the spin box's range cannot be entered, and this is where it shows.
    QCOMPARE(spin->value(), value);
}

// The core's code for the text drawn over the picture's glass, as the command line and the page
// convert it.
QString CoreCode(const QString &picture, const TextChoice &choice,
                 const ConversionRequest &request) {
    // The corner the picture is read from depends on the display and the mounting, so the request
    // must be complete before this call.
    LoadResult loaded = LoadBitmapFile(ToFilesystemPath(picture), PictureExtent::SurfaceCorner,
                                       ReadingCorner(request.display, request.mounting));
    if (!loaded)
        qFatal("the test's picture does not load: %s", loaded.reason().c_str());
    // The text is drawn on the glass, which already follows the mounting, and not on the loaded
    // picture. PictureShowing then makes of that glass the picture Convert takes.
    DisplayPixels glass = GlassOf(request, loaded.takePicture());
    const GlyphFont font =
        ScaledFont(*BuiltinFont(kBuiltinFonts[std::size_t(choice.font)].word), choice.factor);
    // As UTF-32, so that each element is a whole character to look up in the font.
    DrawText(glass, font, choice.text.toStdU32String(),
             TextPlacement{choice.x, choice.y, TextAlignment(choice.alignment), choice.wrap});
    const std::string code = Convert(request, PictureShowing(request, glass)).code;
    // The tables are Latin-1, as the window shows them.
    return request.form == CodeForm::Tables
               ? QString::fromLatin1(code.data(), qsizetype(code.size()))
               : QString::fromStdString(code);
}

// The preview's menu also steps through an animation's frames.
const QString kNextFrame = QStringLiteral("&Próximo quadro");
// The '&' marks the entry's shortcut letter. QAction::text() keeps it, so the expected menu
// entries carry it as well.
const QString kPreviousFrame = QStringLiteral("Quadro &anterior");

// Looks through all descendants for both the object name and the type. QVERIFY returns without a
// value and so cannot stand in a function that returns one; qFatal ends the run there, naming the
// control, before a null pointer is used.
template <typename T> T *Child(const QObject *parent, const char *name) {
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// state stands before form because form is built from it: members are made in the order they are
// declared and destroyed in reverse, so state also outlives the form. The message sink holds this,
// so a Window has to stay where it was built.
struct Window {
    GeneratorState state;
    std::unique_ptr<Form1> form = std::make_unique<Form1>(state);
    // What the form reports through its message sink, in order; a conversion expected to go well
    // leaves it empty.
    QStringList warnings;

    Window() {
        form->setMessageSink([this](const QString &text) { warnings.append(text); });
        form->show();
        // Keys and clicks need a window that is on the screen, and setFocus() on a child takes
        // effect at once only while its window is the active one.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }

    template <typename T> T *get(const char *name) const { return Child<T>(form.get(), name); }
    PictureBox *preview() const { return get<PictureBox>("Picture1"); }
    void convert() const { QTest::mouseClick(get<QPushButton>("Command4"), Qt::LeftButton); }
    // The entry is given by its title in UTF-8, as titles hold '×' and '°'. One that is not in the
    // box fails in Pick.
    void pick(const char *name, const char *entry) const {
        auto *combo = get<QComboBox>(name);
        Pick(combo, combo->findText(QString::fromUtf8(entry)));
    }
    // The box itself does not tell whether an entry is enabled or what its tip is, so both are
    // read from the model's item. The title must be in the box: for an absent one item() gives
    // null, and the two callers below use the result unchecked.
    const QStandardItem *entry(const char *name, const char *title) const {
        auto *combo = get<QComboBox>(name);
        auto *model = qobject_cast<QStandardItemModel *>(combo->model());
        return model->item(combo->findText(QString::fromUtf8(title)));
    }
    bool entryEnabled(const char *name, const char *title) const {
        return entry(name, title)->isEnabled();
    }
    QString entryTip(const char *name, const char *title) const {
        return entry(name, title)->toolTip();
    }

    // The preview's menu, opened with Shift+F10 as a keyboard user does.
    QMenu *menu() const {
        // The key goes to the preview, which has to have the focus as it would under a user's
        // hands.
        preview()->setFocus();
        QTest::keyClick(preview(), Qt::Key_F10, Qt::ShiftModifier);
        // Reached only because the key click returns while the menu is still open; a menu run in
        // an event loop of its own would hold the test at the click.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            qFatal("the preview's menu did not open");
        return menu;
    }
    QStringList menuEntries() const {
        QMenu *opened = menu();
        QStringList entries;
        // Separators have no text worth comparing; the other entries keep the menu's order.
        for (const QAction *action : opened->actions())
            if (!action->isSeparator())
                entries << action->text();
        // Closed only after the texts are copied, and so that the next menu() opens a new one.
        opened->close();
        return entries;
    }
    TextDialog *openDialog() const {
        // T is the shortcut letter of "Escrever &texto…". As with the menu, the click must return
        // with the dialog open, for the modal widget to be found on the next line.
        QTest::keyClick(menu(), Qt::Key_T);
        auto *dialog = qobject_cast<TextDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("the text dialog did not open");
        return dialog;
    }
    void removeText() const {
        // R is the shortcut letter of "&Remover o texto", an entry that is there only once a text
        // has been written. The check below finds a menu that the key did not close.
        QTest::keyClick(menu(), Qt::Key_R);
        QVERIFY(!QApplication::activePopupWidget());
    }
};

template <typename T> T *Control(QDialog *dialog, const char *name) {
    return Child<T>(dialog, name);
}

QPushButton *OkButton(QDialog *dialog) {
    // Found by its standard role, so the button's label and language do not matter.
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// Sets every control whatever it held, so one dialog can be filled twice, first with a refused
// choice and then with a good one.
void Fill(TextDialog *dialog, const TextChoice &choice) {
    auto *text = Control<QPlainTextEdit>(dialog, "texto");
    // The first key replaces the selected text. An empty choice.text sends no key and leaves what
    // was there, so it suits only a dialog that starts empty.
    text->selectAll();
    const QStringList lines = choice.text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes between lines and not after the last: "Um\nDois" is two pieces and one
        // Return.
        if (i > 0)
            QTest::keyClick(text, Qt::Key_Return);
        TypeText(text, lines[i]);
    }
    Pick(Control<QComboBox>(dialog, "fonte"), choice.font);
    // The entries start at 1×, so factor 2 is entry 1, "2×".
    Pick(Control<QComboBox>(dialog, "tamanho"), choice.factor - 1);
    Type(Control<QSpinBox>(dialog, "x"), choice.x);
    Type(Control<QSpinBox>(dialog, "y"), choice.y);
    Pick(Control<QComboBox>(dialog, "alinhamento"), choice.alignment);
    auto *wrap = Control<QCheckBox>(dialog, "quebrar");
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    if (wrap->isChecked() != choice.wrap)
        QTest::mouseClick(wrap, Qt::LeftButton);
}

// Writes the text through the dialog and accepts it.
void WriteText(const Window &window, const TextChoice &choice) {
    TextDialog *dialog = window.openDialog();
    Fill(dialog, choice);
    // A choice the dialog refuses fails here, where the cause is plain, and not later at a code
    // that does not match.
    QVERIFY(OkButton(dialog)->isEnabled());
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // Deferred deletions wait for an event loop, and the test does not return to one between its
    // steps. Sending them here lets the closed dialog go before another is opened; dialog must not
    // be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Lets a TextChoice be the value of a test table's column. It specializes a Qt template, so it has
// to stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(TextChoice)

class TextWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init before every test and again before every row of its
    // table. A slot ending in _data fills the table for the slot of the same name, and each QFETCH
    // there must match a column's name and type.
    void initTestCase();
    void init();

    void codeIsTheCores_data();
    void codeIsTheCores();
    void previewShowsTheText();
    void removingTheTextRestoresThePicture();
    void inklessTextLeavesTheCode_data();
    void inklessTextLeavesTheCode();
    void menuOpens_data();
    void menuOpens();
    void dialogRefusesWhatCannotBeDrawn_data();
    void dialogRefusesWhatCannotBeDrawn();
    void dialogStartsFromTheTextSet();
    void choicesTheTextDoesNotFitAreDisabled();

private:
    QString writePicture(const QString &name, int width, int height);

    // Deleted with its files when the test object goes. Tests reuse the name busy.bmp with other
    // sizes, so each one writes its picture before it loads it.
    QTemporaryDir m_pictures;
};

void TextWindowTest::initTestCase() {
    // When this fails, Qt Test runs none of the tests.
    QVERIFY(m_pictures.isValid());
}

void TextWindowTest::init() {
    // The surface's background comes from the desktop, and the command line's is white.
    QPalette palette = QApplication::palette();
    // Needed before every row, as inklessTextLeavesTheCode turns this color black for the whole
    // application.
    palette.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(palette);
    // The window starts in the current folder.
    QDir::setCurrent(m_pictures.path());
}

QString TextWindowTest::writePicture(const QString &name, int width, int height) {
    const QString path = m_pictures.filePath(name);
    testing::WriteBytes(ToFilesystemPath(path), testing::MakeBusyBmp(width, height));
    return path;
}

void TextWindowTest::codeIsTheCores_data() {
    QTest::addColumn<TextChoice>("choice");
    QTest::addColumn<QString>("display");
    // The index in kMountingChoices, used for the request's mounting and for the title picked in
    // the window.
    QTest::addColumn<int>("mounting");
    QTest::addColumn<QString>("form");
    QTest::newRow("LCD tables, small font over the skipped row")
        << TextChoice{QStringLiteral("Olá, mundo!"), 0, 1, 2, 5, 0, false} << "lph7xxx" << 0 << "c";
    QTest::newRow("LCD assembler, large font doubled, two lines")
        << TextChoice{QStringLiteral("Sim\nNão"), 1, 2, 30, 0, 0, false} << "lph7xxx" << 2 << "asm";
    // The quarter turn makes the 128 × 64 glass 64 columns wide, so from x = 1 the lines are
    // wrapped and centred in 63 columns.
    QTest::newRow("OLED turned, large font doubled, centred and wrapped")
        << TextChoice{QStringLiteral("Texto longo\nação"), 1, 2, 1, 3, 1, true} << "ssd1306-128x64"
        << 1 << "stdint";
    QTest::newRow("e-paper mirrored, tripled, right aligned")
        << TextChoice{QStringLiteral("º 3ª"), 0, 3, 7, 40, 2, false} << "epaper-200x200" << 4
        << "arduino";
}

// The text is written before the display and the picture are chosen: it stays with the window.
void TextWindowTest::codeIsTheCores() {
    QFETCH(TextChoice, choice);
    QFETCH(QString, display);
    QFETCH(int, mounting);
    QFETCH(QString, form);
    Window window;
    WriteText(window, choice);
    // The same choices are made twice, here as values for the core and below by title in the
    // window, so a title that leads to another value shows up as different code.
    ConversionRequest request;
    request.display = *DisplayNamed(display.toStdString());
    request.mounting = kMountingChoices[std::size_t(mounting)].mounting;
    const FormChoice formChoice = *FormChoiceNamed(form.toStdString());
    request.form = formChoice.form;
    request.language = formChoice.language;
    window.pick("Combo2", request.display.name);
    window.pick("Combo3", kMountingChoices[std::size_t(mounting)].title);
    window.pick("Combo1", formChoice.title);
    const QString picture = writePicture(QStringLiteral("busy.bmp"), 200, 200);
    QVERIFY(window.form->loadPicture(picture));
    window.convert();
    // Checked before the code, since a message tells more than two long texts that differ.
    QCOMPARE(window.warnings, QStringList());
    QCOMPARE(window.form->codeText(), CoreCode(picture, choice, request));
}

void TextWindowTest::previewShowsTheText() {
    Window window;
    // A picture of a single pixel leaves nearly all the glass to the background, so there is
    // little but the letter to see.
    QVERIFY(window.form->loadPicture(writePicture(QStringLiteral("white.bmp"), 1, 1)));
    const QImage before = window.preview()->shownImage();
    WriteText(window, TextChoice{QStringLiteral("A"), 0, 1, 12, 0, 0, false});
    const QImage shown = window.preview()->shownImage();
    QCOMPARE(shown.size(), before.size());

    // The choice's font 0 has to be this small font, and its factor is 1, so one pixel of the
    // glyph is one pixel of the preview.
    const Glyph &glyph = *FindGlyph(*BuiltinFont(kSmallFontWord), U'A');
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // The text starts at x = 12: column 12 is the glyph's column 0, and column 11 gives
            // -1, outside it.
            const int gx = x - 12;
            const bool inGlyph = gx >= 0 && gx < glyph.pixels.width() && y < glyph.pixels.height();
            const bool dark = inGlyph && glyph.pixels.dark(gx, y);
            // Only the glyph's ink turns black; its blank pixels, like those around it, must still
            // show what was there before.
            QVERIFY2(shown.pixel(x, y) == (dark ? qRgb(0, 0, 0) : before.pixel(x, y)),
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
}

void TextWindowTest::removingTheTextRestoresThePicture() {
    Window window;
    QVERIFY(window.form->loadPicture(writePicture(QStringLiteral("busy.bmp"), 85, 49)));
    window.convert();
    const QString pictureCode = window.form->codeText();
    const QImage picture = window.preview()->shownImage();
    QCOMPARE(window.menuEntries(),
             (QStringList{QStringLiteral("Escrever &texto…"), kNextFrame, kPreviousFrame}));

    WriteText(window, TextChoice{QStringLiteral("Oi"), 1, 1, 0, 0, 0, false});
    // The text must first change the preview and the code, or finding them unchanged after its
    // removal would prove nothing.
    QVERIFY(window.preview()->shownImage() != picture);
    window.convert();
    QVERIFY(window.form->codeText() != pictureCode);
    QCOMPARE(window.menuEntries(),
             (QStringList{QStringLiteral("Escrever &texto…"), QStringLiteral("&Remover o texto"),
                          kNextFrame, kPreviousFrame}));

    // Both the code and the preview are compared with those taken before the text, so ink left
    // behind in either is noticed.
    window.removeText();
    QCOMPARE(window.preview()->shownImage(), picture);
    window.convert();
    QCOMPARE(window.form->codeText(), pictureCode);
    QCOMPARE(window.menuEntries(),
             (QStringList{QStringLiteral("Escrever &texto…"), kNextFrame, kPreviousFrame}));
}

void TextWindowTest::inklessTextLeavesTheCode_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("mounting");
    QTest::newRow("LCD") << "lph7xxx" << 0;
    QTest::newRow("OLED turned and mirrored") << "ssd1306-128x64" << 6;
}

// On a dark desktop, what a small picture leaves uncovered reads dark: the text goes over that,
// not over a white glass.
void TextWindowTest::inklessTextLeavesTheCode() {
    QFETCH(QString, display);
    QFETCH(int, mounting);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, Qt::black);
    // Set before the Window is built, so the form starts with the dark background; init() brings
    // white back for the next row.
    QApplication::setPalette(palette);
    Window window;
    window.pick("Combo2", DisplayNamed(display.toStdString())->name);
    window.pick("Combo3", kMountingChoices[std::size_t(mounting)].title);
    // 20 × 30 is smaller than either glass, so part of it is left to the background.
    QVERIFY(window.form->loadPicture(writePicture(QStringLiteral("busy.bmp"), 20, 30)));
    window.convert();
    const QString code = window.form->codeText();
    // Spaces have no ink, yet they count as a text: WriteText requires the OK button to be
    // enabled, so the conversion does go through the text's path.
    WriteText(window, TextChoice{QStringLiteral("   "), 0, 1, 0, 0, 0, false});
    window.convert();
    QCOMPARE(window.form->codeText(), code);
}

void TextWindowTest::menuOpens_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    // Key 0 stands for no key: the test sends a mouse context menu event instead.
    QTest::newRow("right click") << 0 << 0;
}

void TextWindowTest::menuOpens() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Window window;
    const QString code = window.form->codeText();
    PictureBox *preview = window.preview();
    preview->setFocus();
    if (key != 0) {
        QTest::keyClick(preview, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
        // Simulated mouse clicks are only a press and a release; the context menu event normally
        // comes from the platform, so it is built by hand with both its local and its global
        // position.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                                preview->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(preview, &click);
    }
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // The text's entry, a separator and the animation's two steps.
    QCOMPARE(menu->actions().size(), 4);
    menu->close();
    // The menu is no conversion.
    QCOMPARE(window.form->codeText(), code);

    // The platform's own menu event after the key is let pass: one menu, not two.
    QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(10, 10),
                              preview->mapToGlobal(QPoint(10, 10)));
    // Sent in the right-click row too: a context menu event whose reason is the keyboard must open
    // nothing, as the key press itself is what opens the menu.
    QApplication::sendEvent(preview, &fromKey);
    QVERIFY(!QApplication::activePopupWidget());
}

void TextWindowTest::dialogRefusesWhatCannotBeDrawn_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<TextChoice>("refused");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<TextChoice>("fixed");
    // The pasted text also holds "<b>", which is not refused: the reason names the snowman alone,
    // and the fixed text keeps the tag as plain characters.
    QTest::newRow("a character the font lacks")
        << "lph7xxx" << TextChoice{QStringLiteral("Olá "), 0, 1, 0, 0, 0, false}
        << QStringLiteral("☃<b>") << QStringLiteral("A fonte pequena não tem '☃' (U+2603).")
        << TextChoice{QStringLiteral("Olá <b>"), 0, 1, 0, 0, 0, false};
    QTest::newRow("a non-breaking space, which is no space")
        << "lph7xxx" << TextChoice{QStringLiteral("Olá"), 1, 1, 0, 0, 0, false}
        << QStringLiteral("\u00A0") << QStringLiteral("A fonte grande não tem '\u00A0' (U+00A0).")
        << TextChoice{QStringLiteral("Olá "), 1, 1, 0, 0, 0, false};
    // At factor 3 the font is 42 high, so 14 at factor 1. Doubled it is 28, which fits in the 32
    // rows, and so the fixed choice differs only in its factor.
    QTest::newRow("the font taller than the glass")
        << "ssd1306-128x32" << TextChoice{QStringLiteral("Oi"), 1, 3, 0, 0, 0, false} << QString()
        << QStringLiteral("A fonte tem 42 pixels de altura, mais que os 32 do display.")
        << TextChoice{QStringLiteral("Oi"), 1, 2, 0, 0, 0, false};
    // An empty text disables OK without giving a reason, so the label stays hidden.
    QTest::newRow("no text") << "lph7xxx" << TextChoice{} << QString() << QString()
                             << TextChoice{QStringLiteral("."), 0, 1, 0, 0, 0, false};
}

void TextWindowTest::dialogRefusesWhatCannotBeDrawn() {
    QFETCH(QString, display);
    QFETCH(TextChoice, refused);
    QFETCH(QString, pasted);
    QFETCH(QString, reason);
    QFETCH(TextChoice, fixed);
    Window window;
    window.pick("Combo2", DisplayNamed(display.toStdString())->name);
    TextDialog *dialog = window.openDialog();
    Fill(dialog, refused);
    // Goes in at the cursor, which typing left at the end of the text; an empty string changes
    // nothing.
    Control<QPlainTextEdit>(dialog, "texto")->insertPlainText(pasted);
    auto *shown = Control<QLabel>(dialog, "motivo");
    QVERIFY(!OkButton(dialog)->isEnabled());
    QCOMPARE(shown->isVisible(), !reason.isEmpty());
    QCOMPARE(shown->text(), reason);
    // As rich text, a character such as '<' in the reason could be taken for markup.
    QCOMPARE(shown->textFormat(), Qt::PlainText);

    // Put right in the same dialog, which shows that OK and the reason follow each edit.
    Fill(dialog, fixed);
    QVERIFY(OkButton(dialog)->isEnabled());
    QVERIFY(!shown->isVisible());
    dialog->reject();
}

// Editing the text starts from what was written, and the position is bounded by the glass.
void TextWindowTest::dialogStartsFromTheTextSet() {
    Window window;
    const TextChoice choice{QStringLiteral("Um\nDois"), 1, 2, 4, 6, 1, true};
    WriteText(window, choice);
    TextDialog *dialog = window.openDialog();
    QCOMPARE(Control<QPlainTextEdit>(dialog, "texto")->toPlainText(), choice.text);
    QCOMPARE(Control<QComboBox>(dialog, "fonte")->currentIndex(), choice.font);
    // Compared by title, which ties factor 2 to the entry the user reads.
    QCOMPARE(Control<QComboBox>(dialog, "tamanho")->currentText(), QStringLiteral("2×"));
    QCOMPARE(Control<QSpinBox>(dialog, "x")->value(), choice.x);
    QCOMPARE(Control<QSpinBox>(dialog, "y")->value(), choice.y);
    QCOMPARE(Control<QComboBox>(dialog, "alinhamento")->currentText(), QStringLiteral("Centro"));
    QVERIFY(Control<QCheckBox>(dialog, "quebrar")->isChecked());
    // The last column and row of the glass the window starts with: 84 × 48 gives 83 and 47.
    QCOMPARE(Control<QSpinBox>(dialog, "x")->maximum(), 83);
    QCOMPARE(Control<QSpinBox>(dialog, "y")->maximum(), 47);
    dialog->reject();
}

// Whatever is chosen, the text can be drawn on it: a display or a mounting whose glass the text
// would start outside of, or the font not fit in, cannot be chosen until the text goes.
void TextWindowTest::choicesTheTextDoesNotFitAreDisabled() {
    Window window;
    const char *small = "OLED SSD1306 128 × 32";
    const char *large = "OLED SSD1306 128 × 64";
    // Column 70 and row 40 are chosen to part the displays: row 40 is below a glass of 32 rows,
    // column 70 is past one of 64 columns, and 128 × 64 holds both.
    WriteText(window, TextChoice{QStringLiteral("Oi"), 0, 1, 70, 40, 0, false});
    QVERIFY(!window.entryEnabled("Combo2", small));
    QCOMPARE(window.entryTip("Combo2", small),
             QStringLiteral("O texto começa em 70, 40, fora do display, de 128 × 32 pixels."));
    QVERIFY(!window.entryEnabled("Combo2", "OLED SSD1306 64 × 48"));
    QVERIFY(window.entryEnabled("Combo2", large));

    window.pick("Combo2", large);
    // Turned a quarter, the glass is 64 columns wide.
    QVERIFY(!window.entryEnabled("Combo3", "90°"));
    // A half turn keeps the glass 128 × 64, so the text still starts inside it.
    QVERIFY(window.entryEnabled("Combo3", "180°"));

    window.removeText();
    QVERIFY(window.entryEnabled("Combo2", small));
    QVERIFY(window.entryEnabled("Combo3", "90°"));
    // An enabled entry shows the mounting's own description again in place of the reason; index 1
    // is the entry "90°".
    QCOMPARE(window.entryTip("Combo3", "90°"), QString::fromUtf8(kMountingChoices[1].description));
}

// Makes the QApplication that widgets need before any of them is built, then runs the slots. The
// class is declared in a .cpp file, so its generated .moc has to be included below it for Q_OBJECT
// to link.
QTEST_MAIN(TextWindowTest)
#include "text_window_test.moc"
