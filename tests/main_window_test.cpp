/*
 * Drives the converter's main window through its own controls with simulated mouse and keys, and
 * compares what it shows with golden texts, with the core's conversion of the same picture and
 * with the command-line program. Most tests build a `Window`, which owns the generator state and
 * the form and gathers the warnings that would otherwise open message boxes. The form lists the
 * folder that is current when it is built, so a test with files of its own changes the folder
 * first and builds the window afterwards. Palette and folder belong to the whole process; init()
 * puts both back before each test and each data row.
 */
#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "code_forms.h"
#include "conversion_request.h"
#include "cut_texts.h"
#include "desktop_palettes.h"
#include "display_catalog.h"
#include "display_choices.h"
#include "display_picture.h"
#include "display_reading.h"
#include "folder_paths.h"
#include "form1.h"
#include "group_box_frames.h"
#include "image_browser.h"
#include "output_file.h"
#include "picture_box.h"
#include "picture_builder.h"
#include "picture_decoding.h"
#include "sample_picture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <link.h>
#endif

using namespace velabrin;

namespace {

// Returns a marker text instead of failing when the file is missing. The caller's comparison then
// fails and names the file, which a comparison with an empty text would not.
QString Golden(const char *name) {
    QFile file(QStringLiteral(VELABRIN_TEST_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden %1>").arg(QLatin1String(name));
    // The file is opened without text translation, so its CR LF line ends reach the comparison as
    // they stand on disk.
    return QString::fromUtf8(file.readAll());
}

// Written without a line end because the window shows it both ways: with CR LF at start-up and
// bare after Command3 clears the code. Each test adds the ending it expects.
const QString kWarningLine =
    QStringLiteral("Atenção: Este programa só converte imagens preto e branco.");

// A window with its own generator state, whose warnings are collected instead of shown in
// message boxes that would wait for a click, unless the boxes themselves are under test.
struct Window {
    enum class Messages { Collected, Shown };

    // Declared before the form, so it exists when the form is given it and is destroyed only after
    // the form is.
    GeneratorState state;
    std::unique_ptr<Form1> form;
    QStringList warnings;

    explicit Window(Messages messages = Messages::Collected)
        : form(std::make_unique<Form1>(state)) {
        // Installed before show(), so that a warning given while the window first appears is
        // collected as well.
        if (messages == Messages::Collected)
            form->setMessageSink([this](const QString &text) { warnings.append(text); });
        form->show();
        // A control can be clicked or drawn like a user's only once the window is really on the
        // screen. A failure in a helper such as this one marks the test as failed and leaves only
        // the helper.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // Finds a control by its object name and its type together. A name or type that does not match
    // ends the program, so callers may use the pointer without a check.
    template <typename T> T *get(const char *name) const {
        T *widget = form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QPlainTextEdit *text2() const { return get<QPlainTextEdit>("Text2"); }
    // Push buttons, option buttons and check boxes are all QAbstractButton, so one helper presses
    // any of them. The press and release take the path of real mouse events.
    void click(const char *name) const {
        QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton);
    }
    bool enabled(const char *name) const { return get<QWidget>(name)->isEnabled(); }
    bool checked(const char *name) const { return get<QAbstractButton>(name)->isChecked(); }
    QComboBox *combo1() const { return get<QComboBox>("Combo1"); }
    // Picks a form from the keyboard, as a user on the closed box does.
    void choose(const char *word) const {
        // The words are C strings, so their contents are compared, not their addresses. The
        // position found doubles as the row in Combo1, which lists the forms in the order of the
        // table.
        const auto choice =
            std::find_if(kFormChoices.begin(), kFormChoices.end(),
                         [word](const FormChoice &c) { return qstrcmp(c.word, word) == 0; });
        if (choice == kFormChoices.end())
            qFatal("no form %s", word);
        QComboBox *combo = combo1();
        // Disabled entries are passed by: the choice cannot be reached when it is one.
        const int index = int(choice - kFormChoices.begin());
        QTest::keyClick(combo, Qt::Key_Home);
        // The count bounds the loop: if the entry is disabled, Down passes over it, the loop ends
        // after at most one key for each entry, and the comparison below fails instead of the test
        // hanging.
        for (int i = 0; i < combo->count() && combo->currentIndex() != index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), index);
    }
    // Picks an entry of Combo2 or Combo3 from the keyboard; disabled entries cannot be reached.
    void pick(const char *name, const QString &entry) const {
        auto *combo = get<QComboBox>(name);
        // An entry that is not in the box gives -1, which is reported with the text that was
        // looked for before any key is pressed.
        const int index = combo->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->currentIndex() != index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), entry);
    }
    // Takes the catalog's word and picks the display by the name shown for it. The result of the
    // lookup is used unchecked, so the word must be one the catalog knows.
    void pickDisplay(const char *word) const {
        pick("Combo2", QString::fromUtf8(DisplayNamed(word)->name));
    }
    // The index is a position in kMountingChoices, where 0 is upright, 1 to 3 are turns of 90°,
    // 180° and 270°, and 4 and 5 mirror left to right and top to bottom.
    void pickMounting(int index) const {
        pick("Combo3", QString::fromUtf8(kMountingChoices[std::size_t(index)].title));
    }
    // Gives a null text when the box has no current entry, so a comparison with any word fails
    // without reading before the start of the table.
    QString chosenWord() const {
        const int index = combo1()->currentIndex();
        return index < 0 ? QString() : QLatin1String(kFormChoices[std::size_t(index)].word);
    }

    void clickFile(const QString &name) const {
        auto *file1 = get<FileList>("File1");
        const auto items = file1->findItems(name, Qt::MatchExactly);
        QVERIFY2(items.size() == 1, qPrintable(name));
        // The item must lie inside the visible part of the list, or the centre of its rectangle
        // would fall outside the viewport and the click would reach nothing.
        file1->scrollToItem(items.first());
        QTest::mouseClick(file1->viewport(), Qt::LeftButton, {},
                          file1->visualItemRect(items.first()).center());
    }
    void doubleClickFolder(const QString &name) const {
        auto *dir1 = get<FolderList>("Dir1");
        const auto items = dir1->findItems(name, Qt::MatchExactly);
        QVERIFY2(items.size() == 1, qPrintable(name));
        // Taken before the first click and used for both, so the double click lands where the
        // first one did.
        const QPoint at = dir1->visualItemRect(items.first()).center();
        // A double click arrives after a first click, as from a real mouse.
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, at);
    }
    // The names come in row order, so a comparison with a list checks the sorting as well as the
    // filter.
    QStringList fileNames() const {
        QStringList names;
        auto *file1 = get<FileList>("File1");
        for (int i = 0; i < file1->count(); ++i)
            names.append(file1->item(i)->text());
        return names;
    }
    // The image handed to the preview, in the picture's own pixels, however small the box draws
    // it. Use drawnPreview() for what appears on the screen.
    QImage preview() const { return get<PictureBox>("Picture1")->shownImage(); }
    // The preview as it is drawn on the window.
    QImage drawnPreview() const {
        auto *box = get<PictureBox>("Picture1");
        // As large as the whole box, border included, so a point in this image has the same
        // coordinates as in the widget.
        QImage image(box->size(), QImage::Format_RGB32);
        box->render(&image);
        return image;
    }
};

// A picture whose dark pixels tell its columns and rows apart, turned or mirrored, with a mark in
// its last columns and rows that a picture cut to the LCD's layout would lose.
DisplayPixels Pattern(int width, int height) {
    DisplayPixels pixels(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setDark(x, y, (x * 5 + y * 3) % 7 == 0 || (x >= width - 4 && y >= height - 4));
    return pixels;
}

// A bitmap decoded as a conversion for the display must decode it, apart from the window.
Picture DecodedFor(const std::vector<std::uint8_t> &bitmap, CornerSize corner) {
    MemoryByteSource source(bitmap.data(), bitmap.size());
    // Takes the corner from the caller, so the same bitmap can be decoded for any display and
    // mounting, without asking the window what it kept.
    PictureBuilder builder(PictureExtent::SurfaceCorner, PictureKind::Bitmap, corner);
    // A bitmap that fails here is a mistake in the test itself, not in the window, so the program
    // stops with the decoder's reason.
    if (auto failure = DecodeBitmap(source, builder))
        qFatal("the test's bitmap does not decode: %s", failure->reason.c_str());
    return builder.take();
}

// The image-format plugins this process has loaded, by file.
QStringList LoadedImagePlugins() {
    // Stays empty on systems other than Linux, where it says nothing about what is loaded. The
    // test that relies on it skips itself there.
    QStringList plugins;
#ifdef Q_OS_LINUX
    // The system calls back through a plain function pointer, so the lambda can capture nothing,
    // and the list travels as the untyped third argument.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            const QString name = QString::fromLocal8Bit(info->dlpi_name);
            if (name.contains(QLatin1String("/imageformats/")))
                static_cast<QStringList *>(found)->append(name);
            // Zero asks for the next library; any other value would end the walk early and leave
            // plugins out.
            return 0;
        },
        &plugins);
#endif
    return plugins;
}

// A picture of one colour throughout, so a single point of the window's surface tells which file
// was loaded last.
void WriteBmp(const QString &path, PixelColor color) {
    testing::WriteBytes(ToFilesystemPath(path), testing::MakeUniformBmp(color));
}

// Writes the bytes exactly as given, for files that are not pictures or are broken ones. The file
// is flushed and closed when the function ends.
void WriteText(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Along one side of the screen: centred where the window fits, starting at the screen's edge
// where it does not.
bool CentredAlong(int start, int size, int areaStart, int areaSize, int slack) {
    if (size > areaSize)
        return start == areaStart;
    // Compares doubled centres to stay in whole numbers. A 778 wide window on a 1920 wide area
    // belongs at 571, where 1142 + 778 - 1920 is 0; at 575 the result is 8, still within a slack
    // of 4.
    return start >= areaStart && start + size <= areaStart + areaSize &&
           qAbs(2 * (start - areaStart) + size - areaSize) <= 2 * slack;
}

// The core's conversion of the picture the window shows, in the form named `word`.
Conversion CoreConversion(const Window &window, const QString &word, bool decimal, bool invert,
                          bool imageOnly = false) {
    // The word must name a form in the table, as the lookup is used unchecked.
    const FormChoice choice = *FormChoiceNamed(word.toStdString());
    ConversionRequest request;
    request.form = choice.form;
    request.language = choice.language;
    request.base = decimal ? NumberBase::Decimal : NumberBase::Hexadecimal;
    request.invert = invert;
    request.imageOnly = imageOnly;
    // The text returned for a refused request is one that the window does not show, so the
    // comparison fails and says why.
    if (CheckRequest(request))
        return {"<the core refuses this request>", {}};
    // Starts from the surface the window holds, so this checks the conversion alone. A fault in
    // how the window read the picture would go unseen here; displayConvertsAsTheCore decodes the
    // bitmap by itself for that reason.
    return Convert(request, window.form->surface());
}

QString CoreText(const Window &window, const QString &word, bool decimal, bool invert,
                 bool imageOnly = false) {
    return QString::fromStdString(CoreConversion(window, word, decimal, invert, imageOnly).code);
}

QString LoadFailureMessage(const QString &path) {
    // Loads the same file once more to learn the loader's reason, so it must be called while the
    // file is still in the state the window met.
    const LoadResult result = LoadBitmapFile(ToFilesystemPath(path));
    return QStringLiteral("Não foi possível carregar a imagem %1: %2.")
        .arg(QDir::toNativeSeparators(path), QString::fromStdString(result.reason()));
}

// What a message box shows, read from the event loop it runs and then dismissed.
struct ShownMessage {
    // The format set on the box. It is recorded apart from the label's, since the label is a
    // widget of its own with its own format.
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString text;
    // Tells a box that was read from one that did not open, in which case the other fields keep
    // their defaults and could be mistaken for an answer.
    bool seen = false;
};

// Call it before the action that opens the box: the box runs an event loop of its own and the
// action does not return until the box is closed. `shown` is filled in by reference and must still
// exist then.
void ReadNextMessageBox(ShownMessage &shown) {
    QTimer::singleShot(0, [&shown] {
        // The timer may fire before the box is up, so the modal window is waited for instead of
        // taken for granted.
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shown.format = box->textFormat();
        // The label is what the user reads; the box only hands it the text.
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            shown.labelFormat = label->textFormat();
            shown.text = label->text();
        }
        shown.seen = true;
        // Closes the box, which ends its event loop and lets the click that caused it return to
        // the test.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

} // namespace

// Qt Test finds the private slots by name and runs them in the order declared. A slot ending in
// _data fills the rows for the slot named before it, which then runs once for each row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void controlGeometry_data();
    void controlGeometry();
    void textsAreNotCutOff();
    void controlTexts_data();
    void controlTexts();
    void windowProperties();
    void windowIconIsTheMenusIcon();
    void firstFrameLoadsNoImagePlugin();
    void folderWatchedFromTheFirstFrame();
    void groupBoxFramesAsTheStyleDrawsThem_data();
    void groupBoxFramesAsTheStyleDrawsThem();
    void dialogFontHasArialWidths();
    void codeFontKeepsColumns();
    void tabOrderAndStartUpFocus();
    void optionGroups();
    void accessLetters();
    void stateTable();
    void convert_data();
    void convert();
    void conversionsFollowOneAnother();
    void formChoiceDisturbsNoControl();
    void displayChoicesDisturbNoControl();
    void displayConvertsAsTheCore_data();
    void displayConvertsAsTheCore();
    void theLcdAgainIsAsBefore();
    void pictureGoneBeforeALargerDisplay();
    void previewShowsTheChosenDisplay_data();
    void previewShowsTheChosenDisplay();
    void refusedCombinationsDisabled_data();
    void refusedCombinationsDisabled();
    void formsConvertAsTheCore_data();
    void formsConvertAsTheCore();
    void optionsThatDoNotApply_data();
    void optionsThatDoNotApply();
    void languageAndFormInStep();
    void rawBytesAreSaved_data();
    void rawBytesAreSaved();
    void rawSaveCancelledOrRefused();
    void previewFocusMark();
    void previewKeys_data();
    void previewKeys();
    void copyMatchesTheCommandLine_data();
    void copyMatchesTheCommandLine();
    void copyEditedText();
    void copyWhenTheClipboardIsTaken();
    void sizeLock();
    void fileListFilterAndOrder();
    void joinedPath_data();
    void joinedPath();
    void folderChain();
    void nativeNamesComeBackUnchanged_data();
    void nativeNamesComeBackUnchanged();
    void fileNamedInAnotherEncodingLoads();
    void folderListOpensOnlyOnDoubleClickOrEnter();
    void folderThatVanishedKeepsTheList();
    void listsFollowTheFolder();
    void shownFolderTakenAway();
    void folderErrorReason_data();
    void folderErrorReason();
    void driveIndexFor();
    void changingTheDrive();
    void clickingAFileLoadsIt();
    void keyboardSelectionLoadsEachFile();
    void failingLoadKeepsEverything_data();
    void failingLoadKeepsEverything();
    void unreadableFileShowsTheSystemsReason();
    void namesFromTheDiskShowAsPlainText();
    void droppedFileLoads();
    void previewFollowsTheDesktopBackground();
    void coloursReadOnTheDesktop_data();
    void coloursReadOnTheDesktop();
    void screenshots();

private:
    // Kept empty, so that a window built without a folder of the test's own lists no files. It is
    // removed with the test object.
    QTemporaryDir m_pictures;
    // The desktop's own colours as they were before any test changed them; init() starts from
    // these.
    QPalette m_desktopPalette;
};

void MainWindowTest::initTestCase() {
    // Must be read here, before init() runs for the first time and replaces the application's
    // palette.
    m_desktopPalette = QApplication::palette();
    QVERIFY(m_pictures.isValid());
    // The folder the window starts in decides what File1 lists.
    QVERIFY(QDir::setCurrent(m_pictures.path()));
}

void MainWindowTest::init() {
    // The surface's background comes from the desktop; a default desktop's is white, and the
    // golden texts were made with it.
    QPalette palette = m_desktopPalette;
    // Only the base colour is replaced; the remaining roles stay the desktop's, so the tests run
    // with the colours of the machine.
    palette.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(palette);
    // The menus' palette is set too, because Check1 is painted with it and one of the tests gives
    // the menus colours of their own.
    QApplication::setPalette(palette, "QMenu");
    // Earlier tests leave the process in temporary folders that have been deleted since, and a
    // window built there would start somewhere else.
    QDir::setCurrent(m_pictures.path());
}

// The second column is the name of the parent widget, so a control that moves to another container
// fails even if it stays at the same place on the screen.
void MainWindowTest::controlGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("place");
    // Twips divided by 15, relative to the container.
    QTest::newRow("Frame1") << "Frame1"
                            << "Form1" << QRect(0, 0, 385, 161);
    QTest::newRow("Drive1") << "Drive1"
                            << "Frame1" << QRect(8, 16, 177, 21);
    QTest::newRow("Dir1") << "Dir1"
                          << "Frame1" << QRect(8, 40, 177, 111);
    QTest::newRow("File1") << "File1"
                           << "Frame1" << QRect(192, 16, 185, 136);
    QTest::newRow("Frame2") << "Frame2"
                            << "Form1" << QRect(392, 0, 249, 81);
    QTest::newRow("Command4") << "Command4"
                              << "Frame2" << QRect(16, 16, 105, 25);
    QTest::newRow("Command1") << "Command1"
                              << "Frame2" << QRect(136, 16, 97, 25);
    QTest::newRow("Command3") << "Command3"
                              << "Frame2" << QRect(16, 48, 105, 25);
    QTest::newRow("Command2") << "Command2"
                              << "Frame2" << QRect(136, 48, 97, 25);
    QTest::newRow("Frame3") << "Frame3"
                            << "Form1" << QRect(392, 88, 385, 73);
    QTest::newRow("Option1") << "Option1"
                             << "Frame3" << QRect(8, 24, 89, 17);
    QTest::newRow("Option2") << "Option2"
                             << "Frame3" << QRect(8, 48, 121, 17);
    QTest::newRow("Check4") << "Check4"
                            << "Frame3" << QRect(224, 24, 153, 17);
    QTest::newRow("Check1") << "Check1"
                            << "Frame3" << QRect(224, 48, 97, 17);
    // Option3 and Option4 lie inside the area of Frame3 but belong to the form. Being children of
    // another parent keeps them apart from Option1 and Option2, so that each pair has its own
    // selection.
    QTest::newRow("Option3") << "Option3"
                             << "Form1" << QRect(528, 112, 81, 17);
    QTest::newRow("Option4") << "Option4"
                             << "Form1" << QRect(528, 136, 65, 17);
    QTest::newRow("Picture1") << "Picture1"
                              << "Form1" << QRect(664, 16, 86, 51);
    // Fits the gap exactly: the preview ends at 16 + 51 = 67, the box runs from 70 to 88, and
    // Frame3 begins at 88. A taller box would cover the frame.
    QTest::newRow("Combo1") << "Combo1"
                            << "Form1" << QRect(648, 70, 129, 18);
    // Ends at 448 + 193 = 641, the right edge of Frame2, and its 16 rows stop where the frame's
    // first buttons begin.
    QTest::newRow("Combo2") << "Combo2"
                            << "Form1" << QRect(448, 0, 193, 16);
    // Check1 reaches to 392 + 224 + 97 = 713 in the window's coordinates, which leaves four pixels
    // before this box.
    QTest::newRow("Combo3") << "Combo3"
                            << "Form1" << QRect(717, 135, 56, 18);
    QTest::newRow("Frame4") << "Frame4"
                            << "Form1" << QRect(0, 160, 777, 265);
    QTest::newRow("Text2") << "Text2"
                           << "Frame4" << QRect(8, 16, 761, 241);
}

void MainWindowTest::controlGeometry() {
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, place);
    Window window;
    auto *widget = window.form->findChild<QWidget *>(name);
    QVERIFY(widget);
    // geometry() is relative to the parent, so the parent is checked first; the same rectangle in
    // another container would be another place.
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), place);
    QVERIFY(widget->isVisible());
}

// The controls keep the sizes the windows were laid out with, for Arial's width; in any font
// the desktop has, their texts must still show whole.
void MainWindowTest::textsAreNotCutOff() {
    Window window;
    window.click("Command4");
    // Returns the controls whose text does not fit, so a failure lists all of them at once. The
    // conversion before it enables the copy and clear buttons.
    const QStringList cut = testing::CutTexts(window.form.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));

    // Every entry of each choice, whichever is chosen, in the room the style leaves beside the
    // arrow (it draws the text a pixel in on either side), at the window's size of letters and no
    // narrower than extra-condensed, which stays legible.
    for (const char *name : {"Combo1", "Combo2", "Combo3"}) {
        QComboBox *combo = window.get<QComboBox>(name);
        // Built by hand from the box's state, because the room for the text is known only to the
        // style and differs between styles.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const int room =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .width() -
            2;
        // Gathers each entry that is too wide before failing, along with the font and its stretch,
        // which differ from one machine to the next.
        QStringList wide;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) > room)
                wide << combo->itemText(i);
        QVERIFY2(wide.isEmpty(), qPrintable(QStringLiteral("%1: %2 (stretch %3): wider than %4: %5")
                                                .arg(QLatin1String(name))
                                                .arg(QFontInfo(combo->font()).family())
                                                .arg(combo->font().stretch())
                                                .arg(room)
                                                .arg(wide.join(", "))));
        // The boxes may narrow their letters to make the text fit but not shrink them, so the
        // height in pixels must equal the window's.
        QCOMPARE(QFontInfo(combo->font()).pixelSize(), QFontInfo(window.form->font()).pixelSize());
        // AnyStretch is zero in Qt and means that no narrowing was asked for. It would fail the
        // comparison with ExtraCondensed, so it is accepted separately.
        QVERIFY2(combo->font().stretch() == QFont::AnyStretch ||
                     combo->font().stretch() >= QFont::ExtraCondensed,
                 qPrintable(QString::number(combo->font().stretch())));
    }
}

// The state at start-up. Text is compared for buttons and frames and `checked` for buttons only;
// in the other rows those columns are fillers.
void MainWindowTest::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::newRow("Frame1") << "Frame1"
                            << "Diretório da Imagem"
                            << "" << true << false;
    QTest::newRow("Drive1") << "Drive1"
                            << ""
                            << "Escolha o Driver." << true << false;
    QTest::newRow("Dir1") << "Dir1"
                          << ""
                          << "Escolha o Diretório." << true << false;
    QTest::newRow("File1") << "File1"
                           << ""
                           << "Escolha a Imagem." << true << false;
    QTest::newRow("Frame2") << "Frame2"
                            << "Código"
                            << "" << true << false;
    // The ampersand belongs to the expected text, since text() returns it; it marks the access
    // letter, which accessLetters tries out.
    QTest::newRow("Command4") << "Command4"
                              << "Converter &Imagem"
                              << "Converte em coordenadas a imagem escolhida." << true << false;
    // Disabled together with Command3 at start-up, because there is no code yet to copy or clear.
    QTest::newRow("Command1") << "Command1"
                              << "&Copia Código"
                              << "Para colar a Imagem use Ctrl+V no local onde o Código será usado."
                              << false << false;
    QTest::newRow("Command3") << "Command3"
                              << "&Limpar Código"
                              << "Limpa a Tela de Código." << false << false;
    QTest::newRow("Command2") << "Command2"
                              << "&Ajuda"
                              << "Saiba como criar uma Imagem apropriada para ser convertida."
                              << true << false;
    QTest::newRow("Frame3") << "Frame3"
                            << "Controle do Código da Imagem"
                            << "" << true << false;
    // This option and Option3 are the only rows checked: the window starts with C and hexadecimal,
    // the settings behind sample_c.txt.
    QTest::newRow("Option1") << "Option1"
                             << "Código em &C"
                             << "Gera o Código acompanhado de alguns comandos Básicos em C." << true
                             << true;
    QTest::newRow("Option2") << "Option2"
                             << "Código em &Assembler"
                             << "Gera o Código acompanhado de alguns comandos Básicos em Assembler."
                             << true << false;
    QTest::newRow("Check4") << "Check4"
                            << "&Somente Código da Imagem"
                            << "Gera o Código apenas com as coordenadas da imagem, sem os comandos."
                            << true << false;
    QTest::newRow("Check1") << "Check1"
                            << "&Inverter Imagem"
                            << "Inverte a condição dos Pixels da Imagem." << true << false;
    QTest::newRow("Option3") << "Option3"
                             << "&Hexadecimal"
                             << "" << true << true;
    QTest::newRow("Option4") << "Option4"
                             << "&Decimal"
                             << "" << true << false;
    QTest::newRow("Picture1") << "Picture1"
                              << ""
                              << "" << true << false;
    QTest::newRow("Frame4") << "Frame4"
                            << ""
                            << "" << true << false;
    QTest::newRow("Text2") << "Text2"
                           << ""
                           << "Código gerado com base na imgem escolhida e controle selecionado."
                           << true << false;
}

void MainWindowTest::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    Window window;
    auto *widget = window.form->findChild<QWidget *>(name);
    QVERIFY(widget);
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->isChecked(), checked);
    } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
        QCOMPARE(frame->title(), text);
        // A frame must not take the focus, or it would be an extra stop among the controls when
        // tabbing.
        QCOMPARE(frame->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(widget->toolTip(), toolTip);
    QCOMPARE(widget->isEnabled(), enabled);
}

void MainWindowTest::windowProperties() {
    Window window;
    Form1 &form = *window.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Velabrin"));
    QCOMPARE(form.size(), QSize(778, 424));
    // The window has one fixed size, so it offers no maximize button, while minimizing stays
    // possible.
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.windowIcon().pixmap(32, 32).size(), QSize(32, 32));

    // Centred on the screen: the outer frame's centre is the available area's centre. Run on
    // screens of several sizes and scales too (see the tests' CMakeLists.txt); on one too small
    // for the window, the frame's corner is the screen's, so that the title bar can be reached.
    const QRect area = form.screen()->availableGeometry();
    // The outer frame includes the title bar and borders. Centring the inner area alone would push
    // the window down by part of the title bar.
    const QRect outer = form.frameGeometry();
    QString where;
    // Puts both rectangles into the failure message, since the screen differs from machine to
    // machine.
    QDebug(&where) << "frame" << outer << "on" << area;
    // Where the platform tells the frame's size only late, it is guessed: a few pixels either way.
    QVERIFY2(CentredAlong(outer.left(), outer.width(), area.left(), area.width(), 4),
             qPrintable(where));
    // The slack is 14 pixels here against 4 sideways, which allows the doubled centres to lie up
    // to 28 apart.
    QVERIFY2(CentredAlong(outer.top(), outer.height(), area.top(), area.height(), 14),
             qPrintable(where));

    auto *picture = window.get<PictureBox>("Picture1");
    // The 86 × 51 box less a border one pixel thick leaves 84 × 49, the size of the LCD's layout.
    QCOMPARE(picture->contentsRect(), QRect(1, 1, 84, 49));
    QCOMPARE(picture->frameShape(), QFrame::Box);
    QCOMPARE(picture->frameShadow(), QFrame::Plain);
    QCOMPARE(picture->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(picture->cursor().pixmap().size(), QSize(32, 32));
    QCOMPARE(window.get<QWidget>("Command2")->cursor().shape(), Qt::WhatsThisCursor);
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

    QPlainTextEdit *text2 = window.text2();
    QCOMPARE(text2->frameShape(), QFrame::NoFrame);
    QCOMPARE(text2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The code may be edited before it is copied, which copyEditedText relies on.
    QVERIFY(!text2->isReadOnly());
    QCOMPARE(form.codeText(), kWarningLine + QStringLiteral("\r\n"));

    // The check box painted in the menu bar's colour.
    auto *check1 = window.get<QCheckBox>("Check1");
    QVERIFY(check1->autoFillBackground());
    QCOMPARE(check1->palette().color(QPalette::Window),
             QApplication::palette("QMenu").color(QPalette::Window));

    // Converting right after start-up converts the start-up picture.
    QCOMPARE(form.surface().Point(0, 48), kWhite);
    // A dark pixel of the start-up picture, while row 48 above lies below the picture and shows
    // the background.
    QCOMPARE(window.preview().pixelColor(40, 46), QColor(Qt::black));
}

// The window's icon is compiled in as its own drawing; the menus show the installed PNG.
void MainWindowTest::windowIconIsTheMenusIcon() {
    const QImage installed(QStringLiteral(VELABRIN_TEST_DATA_DIR "/../../resources/velabrin.png"));
    QCOMPARE(installed.size(), QSize(32, 32));
    Window window;
    // Both images are brought to the same format first, because images that differ in format
    // compare as unequal even when their pixels look the same.
    QCOMPARE(
        window.form->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
        installed.convertToFormat(QImage::Format_ARGB32));
}

// Where a family with Arial's widths is installed (make brings Liberation Sans), the window shows
// that family itself, neither a stand-in fontconfig picks for it nor a narrowed one.
void MainWindowTest::dialogFontHasArialWidths() {
    const QStringList arialWidths = {"MS Sans Serif", "Arial",       "Liberation Sans",
                                     "Arimo",         "Nimbus Sans", "Helvetica"};
    const QStringList installed = QFontDatabase::families();
    // Without any of these families the window has to fall back to something else, and the checks
    // below would say nothing about its choice.
    if (std::none_of(arialWidths.begin(), arialWidths.end(),
                     [&](const QString &family) { return installed.contains(family); }))
        QSKIP("no family with Arial's widths is installed");
    Window window;
    const QFont font = window.form->font();
    // Asks for the family actually used. The font object only repeats the name that was asked for,
    // even if the system put another in its place.
    QVERIFY2(arialWidths.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));
    QCOMPARE(QFontInfo(font).pixelSize(), 10);
    // A family with the right widths needs no narrowing, so the stretch must be unset or 100
    // percent.
    QVERIFY2(font.stretch() == QFont::AnyStretch || font.stretch() == QFont::Unstretched,
             qPrintable(QString::number(font.stretch())));
}

void MainWindowTest::codeFontKeepsColumns() {
    // What the user sees, not what the font calls itself: some monospaced families (Noto Sans
    // Mono) are not reported as fixed-pitch, while a missing family can fall back to a
    // proportional one. Every character the code is made of must be equally wide.
    QString used = QStringLiteral("0123456789abcdefABCDEFx");
    // The golden texts add the characters that real output uses, comments and punctuation
    // included, to the digits and letters above.
    for (const char *golden : {"sample_c.txt", "sample_asm.txt", "sample_c_decimal_image_only.txt",
                               "sample_asm_decimal_inverted_image_only.txt"})
        used += Golden(golden);
    Window window;
    const QFontMetricsF metrics(window.text2()->font());
    const qreal width = metrics.horizontalAdvance(u'0');
    // If the font gave no widths at all, each character would measure the same zero and the loop
    // below would pass.
    QVERIFY(width > 0);
    QString uneven;
    // Line ends are left out because they are not drawn. A character of another width is noted
    // once, so the message stays short for a proportional font.
    for (const QChar c : used)
        if (c != u'\r' && c != u'\n' && metrics.horizontalAdvance(c) != width &&
            !uneven.contains(c))
            uneven += c;
    QVERIFY2(uneven.isEmpty(), qPrintable(QStringLiteral("%1 (%2): not %3 wide: %4")
                                              .arg(QFontInfo(window.text2()->font()).family())
                                              .arg(window.text2()->font().pointSizeF())
                                              .arg(width)
                                              .arg(uneven)));
}

void MainWindowTest::tabOrderAndStartUpFocus() {
    Window window;
    QApplication::setActiveWindow(window.form.get());
    // No widget has the focus until its window is active, and activation arrives through the event
    // loop.
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    QCOMPARE(QApplication::focusWidget(), window.get<QWidget>("Drive1"));

    // The declared order, every control in it; the form of the code came last, then the display
    // and its mounting.
    const QStringList declared = {"Drive1",   "Dir1",   "File1",    "Option2",  "Option1",
                                  "Check4",   "Check1", "Command3", "Command4", "Picture1",
                                  "Command1", "Text2",  "Command2", "Option3",  "Option4",
                                  "Combo1",   "Combo2", "Combo3"};
    // Follows the focus chain by hand, because Tab skips disabled buttons and unselected options
    // and would not show the declared order of all.
    QWidget *widget = window.get<QWidget>("Drive1");
    QStringList chain;
    for (int i = 0; i < declared.size(); ++i) {
        chain.append(widget->objectName());
        do
            widget = widget->nextInFocusChain();
        // Passes over what Qt puts in the chain itself: unnamed helpers, children with names
        // starting in qt_, and widgets that take no focus, such as the frames.
        while (widget->objectName().isEmpty() ||
               widget->objectName().startsWith(QLatin1String("qt_")) ||
               widget->focusPolicy() == Qt::NoFocus);
    }
    QCOMPARE(chain, declared);

    // Tab itself skips the disabled buttons and lands on the selected option of each group.
    QStringList tabbed;
    // Of the 18 declared controls two are disabled and two are unselected options. That leaves 14
    // stops, and a fifteenth that must be Drive1 again.
    for (int i = 0; i < 15; ++i) {
        tabbed.append(QApplication::focusWidget()->objectName());
        // The key goes to whatever has the focus now. The order below also shows that Text2 lets
        // Tab pass instead of typing it into the code.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(tabbed, (QStringList{"Drive1", "Dir1", "File1", "Option1", "Check4", "Check1",
                                  "Command4", "Picture1", "Text2", "Command2", "Option3", "Combo1",
                                  "Combo2", "Combo3", "Drive1"}));
}

void MainWindowTest::optionGroups() {
    Window window;
    // After this click the language has changed and the number base must not have; the next click
    // tries the reverse.
    window.click("Option2");
    QVERIFY(window.get<QRadioButton>("Option2")->isChecked());
    QVERIFY(!window.get<QRadioButton>("Option1")->isChecked());
    QVERIFY(window.get<QRadioButton>("Option3")->isChecked());

    window.click("Option4");
    QVERIFY(window.get<QRadioButton>("Option4")->isChecked());
    QVERIFY(!window.get<QRadioButton>("Option3")->isChecked());
    QVERIFY(window.get<QRadioButton>("Option2")->isChecked());

    window.click("Option1");
    QVERIFY(window.get<QRadioButton>("Option1")->isChecked());
    QVERIFY(window.get<QRadioButton>("Option4")->isChecked());
}

void MainWindowTest::accessLetters() {
    Window window;
    Form1 *form = window.form.get();
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    const auto focused = [] { return QApplication::focusWidget()->objectName(); };

    // A letter of one control only clicks it (Qt shows the press for a moment first).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    // Waited for because the letter's click is finished by a timer, a moment after the key event
    // has been handled.
    QTRY_VERIFY(window.get<QRadioButton>("Option4")->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(window.get<QCheckBox>("Check4")->isChecked());

    // A letter two controls share moves the focus between them and acts on neither.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    const QString first = focused();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    const QString second = focused();
    // Compared as a set, since it does not matter which of the two gets the focus first, only that
    // the second press moves on to the other.
    QCOMPARE(QSet<QString>({first, second}), QSet<QString>({"Command4", "Check1"}));
    // Long enough for a delayed click to arrive. Checked at once, an unwanted click might still be
    // on its way and go unnoticed.
    QTest::qWait(200);
    QVERIFY(!window.get<QCheckBox>("Check1")->isChecked());
    QCOMPARE(form->codeText(), kWarningLine + QStringLiteral("\r\n"));

    // While "&Copia Código" is disabled, Alt+C belongs to "Código em &C" alone.
    window.click("Option2");
    // Option2 was chosen just before so that the letter has something to change; at start-up
    // Option1 is checked already.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(window.get<QRadioButton>("Option1")->isChecked());

    // "&Ajuda" asks for the help window.
    QSignalSpy help(form, &Form1::helpRequested);
    window.click("Command2");
    QCOMPARE(help.count(), 1);
}

void MainWindowTest::stateTable() {
    Window window;
    QVERIFY(!window.enabled("Command1"));
    QVERIFY(!window.enabled("Command3"));
    QCOMPARE(window.form->codeText(), kWarningLine + QStringLiteral("\r\n"));

    window.click("Command4");
    QVERIFY(window.enabled("Command1"));
    QVERIFY(window.enabled("Command3"));
    QCOMPARE(window.form->codeText(), Golden("sample_c.txt"));

    window.click("Command3");
    QVERIFY(!window.enabled("Command1"));
    QVERIFY(!window.enabled("Command3"));
    // Clearing leaves the warning without a line end, unlike at start-up, and the exact text is
    // compared here.
    QCOMPARE(window.form->codeText(), kWarningLine);

    // A conversion is possible in every state and never disables the buttons.
    window.click("Command4");
    // The second conversion in a row starts with code in the box and the focus in it, unlike the
    // first.
    window.click("Command4");
    QVERIFY(window.enabled("Command1"));
    QVERIFY(window.enabled("Command3"));
    QVERIFY(window.warnings.isEmpty());
}

void MainWindowTest::convert_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("byPreview");
    QTest::addColumn<QString>("golden");
    // Each entry holds the row's name, the controls to click before converting and the golden file
    // expected. None of the clicks undoes another, so their order does not matter.
    const QList<std::tuple<const char *, QStringList, const char *>> options = {
        {"C", {}, "sample_c.txt"},
        {"assembler", {"Option2"}, "sample_asm.txt"},
        {"C decimal image only", {"Option4", "Check4"}, "sample_c_decimal_image_only.txt"},
        {"assembler decimal inverted image only",
         {"Option2", "Option4", "Check1", "Check4"},
         "sample_asm_decimal_inverted_image_only.txt"},
    };
    // Gives two rows for each set of options, so the button and the preview are held to the same
    // golden text: eight rows from four sets.
    for (const auto &[name, clicks, golden] : options) {
        QTest::addRow("%s by button", name) << clicks << false << golden;
        QTest::addRow("%s by preview click", name) << clicks << true << golden;
    }
}

void MainWindowTest::convert() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, byPreview);
    QFETCH(QString, golden);
    Window window;
    for (const QString &name : clicks)
        window.click(name.toLatin1().constData());
    // The click has to fall inside the box of 86 × 51 pixels; (40, 20) is well away from its
    // border.
    if (byPreview)
        QTest::mouseClick(window.get<QWidget>("Picture1"), Qt::LeftButton, {}, QPoint(40, 20));
    else
        window.click("Command4");
    QCOMPARE(window.form->codeText(), Golden(golden.toLatin1().constData()));
    // A conversion moves the focus to the code, whichever way it was started, so that the text can
    // be worked on from the keyboard.
    QCOMPARE(QApplication::focusWidget(), window.text2());
    QVERIFY(window.enabled("Command1"));
}

void MainWindowTest::conversionsFollowOneAnother() {
    // The generator's state lives on between conversions in one window; with the declarations
    // back on, every bank again starts with its declaration.
    Window window;
    window.click("Check4");
    window.click("Command4");
    // Compared with a golden text of its own, since values alone are asked for in the very first
    // conversion of this window.
    QCOMPARE(window.form->codeText(), Golden("sample_c_image_only.txt"));
    window.click("Check4");
    window.click("Command4");
    QCOMPARE(window.form->codeText(), Golden("sample_c.txt"));

    // A press that ends outside the preview is no click.
    auto *picture = window.get<QWidget>("Picture1");
    // Clears the code first, so that a conversion started by mistake would be seen in the box.
    window.click("Command3");
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(10, 10));
    // The release at x = 200 lies beyond the box, which is 86 pixels wide. The user can still take
    // back a press by moving off the preview.
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(200, 10));
    QCOMPARE(window.form->codeText(), kWarningLine);
    QTest::mouseClick(picture, Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(window.form->codeText(), kWarningLine);
}

// The form of the code sits in the strip beside the commands and below the preview: inside the
// window, over no other control nor the preview's focus mark. Every other control's own place is
// checked in controlGeometry.
void MainWindowTest::formChoiceDisturbsNoControl() {
    Window window;
    QComboBox *combo = window.combo1();
    QVERIFY(combo->isVisible());
    const QRect place = combo->geometry();
    QVERIFY2(window.form->rect().contains(place), qPrintable(QDebug::toString(place)));
    for (QWidget *other : window.form->findChildren<QWidget *>()) {
        // Leaves out the box itself and the parts inside it, hidden widgets, and the unnamed or
        // qt_ children that Qt creates, none of which is a control the user would find covered.
        if (other == combo || combo->isAncestorOf(other) || other->objectName().isEmpty() ||
            other->objectName().startsWith(QLatin1String("qt_")) || !other->isVisible())
            continue;
        // Brings each control to the window's coordinates. The controls have different parents,
        // and their own geometry could not be compared with the box's.
        const QRect otherPlace(other->mapTo(window.form.get(), QPoint(0, 0)), other->size());
        QVERIFY2(!place.intersects(otherPlace),
                 qPrintable(other->objectName() + QDebug::toString(otherPlace)));
    }
    // The mark is drawn outside the preview's own rectangle, so the loop over the controls does
    // not cover it.
    const QRect mark = window.get<PictureBox>("Picture1")->focusMarkRect();
    QVERIFY2(!place.intersects(mark), qPrintable(QDebug::toString(mark)));

    QStringList titles;
    for (const FormChoice &choice : kFormChoices)
        titles << QString::fromUtf8(choice.title);
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    // The order matters beyond its looks: Window::choose and chosenWord take the row number as an
    // index into kFormChoices.
    QCOMPARE(entries, titles);
    QCOMPARE(window.chosenWord(), QStringLiteral("c"));
    QVERIFY(!combo->toolTip().isEmpty());
    QCOMPARE(combo->accessibleName(), QStringLiteral("Forma do código"));
}

// The display sits in Frame2's title row and its mounting beside Check1: over no control but the
// frame each sits on, clear of that frame's title, of the preview's focus mark and of each other.
void MainWindowTest::displayChoicesDisturbNoControl() {
    Window window;
    // Each box with the frame it sits on. That frame is left out of the overlap check, and its
    // title is checked separately instead.
    const QList<std::pair<const char *, const char *>> choices = {{"Combo2", "Frame2"},
                                                                  {"Combo3", "Frame3"}};
    for (const auto &[name, frameName] : choices) {
        auto *combo = window.get<QComboBox>(name);
        auto *frame = window.get<QGroupBox>(frameName);
        QVERIFY(combo->isVisible());
        const QRect place = combo->geometry();
        QVERIFY2(window.form->rect().contains(place), name);
        for (QWidget *other : window.form->findChildren<QWidget *>()) {
            if (other == combo || other == frame || combo->isAncestorOf(other) ||
                other->objectName().isEmpty() ||
                other->objectName().startsWith(QLatin1String("qt_")) || !other->isVisible())
                continue;
            const QRect otherPlace(other->mapTo(window.form.get(), QPoint(0, 0)), other->size());
            QVERIFY2(!place.intersects(otherPlace),
                     qPrintable(QLatin1String(name) + u' ' + other->objectName() +
                                QDebug::toString(otherPlace)));
        }
        // Rebuilds the frame's style option by hand, as only the style knows where the title goes.
        // Without the text and alignment it would return the place of an empty title.
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.textAlignment = frame->alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title =
            frame->style()
                ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame)
                .translated(frame->pos());
        QVERIFY2(!place.intersects(title),
                 qPrintable(QLatin1String(name) + QDebug::toString(title)));
        // Repeated for each of the two boxes, as both lie outside the check made for Combo1.
        const QRect mark = window.get<PictureBox>("Picture1")->focusMarkRect();
        QVERIFY2(!place.intersects(mark), name);
        QVERIFY(!combo->toolTip().isEmpty());
    }

    QStringList names;
    for (const DisplayDescription &display : kDisplays)
        names << QString::fromUtf8(display.name);
    QStringList titles;
    for (const MountingChoice &choice : kMountingChoices)
        titles << QString::fromUtf8(choice.title);
    const auto entries = [&window](const char *name) {
        QStringList list;
        auto *combo = window.get<QComboBox>(name);
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    };
    // As with the forms, the row number serves as an index: the mounting helper and the tests take
    // an entry's position in the box and in its table to be the same.
    QCOMPARE(entries("Combo2"), names);
    QCOMPARE(entries("Combo3"), titles);
    QCOMPARE(window.get<QComboBox>("Combo2")->currentText(),
             QStringLiteral("LCD LPH7XXX (PCD8544)"));
    QCOMPARE(window.get<QComboBox>("Combo3")->currentText(), QStringLiteral("0°"));
    QCOMPARE(window.get<QComboBox>("Combo2")->accessibleName(), QStringLiteral("Display"));
    QCOMPARE(window.get<QComboBox>("Combo3")->accessibleName(),
             QStringLiteral("Montagem do display"));
}

// The number is a position in kMountingChoices. Between them the rows cover an upright display,
// quarter and half turns and both mirrorings, on displays larger and smaller than the LCD.
void MainWindowTest::displayConvertsAsTheCore_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("mounting");
    QTest::addColumn<QString>("form");
    QTest::newRow("ssd1306-128x64, C tables") << "ssd1306-128x64" << 0 << "c";
    QTest::newRow("ssd1306-128x64, assembler tables") << "ssd1306-128x64" << 0 << "asm";
    QTest::newRow("ssd1306-128x64, stdint") << "ssd1306-128x64" << 0 << "stdint";
    QTest::newRow("ssd1306-128x64 turned 90°, C tables") << "ssd1306-128x64" << 1 << "c";
    QTest::newRow("ssd1306-72x40 mirrored, arduino") << "ssd1306-72x40" << 4 << "arduino";
    QTest::newRow("LCD turned 180°, C tables") << "lph7xxx" << 2 << "c";
    QTest::newRow("LCD mirrored top to bottom, assembler tables") << "lph7xxx" << 5 << "asm";
    QTest::newRow("pcd8544 pixel for pixel, C tables") << "pcd8544" << 0 << "c";
    QTest::newRow("st7920-128x64, micropython") << "st7920-128x64" << 0 << "micropython";
    QTest::newRow("epaper-400x300 turned 270°, gfx") << "epaper-400x300" << 3 << "gfx";
}

// A picture of the chosen display's size, loaded while the LCD was chosen and so read again for
// the display: the box shows the core's conversion of that picture decoded for that display, and
// the bytes stand for the whole picture, mounted.
void MainWindowTest::displayConvertsAsTheCore() {
    QFETCH(QString, display);
    QFETCH(int, mounting);
    QFETCH(QString, form);
    const DisplayDescription chosen = *DisplayNamed(display.toStdString());
    const Mounting mounted = kMountingChoices[std::size_t(mounting)].mounting;
    // The picture's size as the user sees it, before mounting: for a 128 × 64 display turned 90°
    // that is 64 × 128.
    const PictureSize upright = UprightSize(chosen, mounted);
    const DisplayPixels pixels = Pattern(upright.width, upright.height);
    const std::vector<std::uint8_t> bitmap = EncodePictureFor(chosen, pixels);
    QTemporaryDir folder;
    testing::WriteBytes(ToFilesystemPath(folder.path() + QStringLiteral("/padrao.bmp")), bitmap);
    QDir::setCurrent(folder.path());
    Window window;
    // Clicked while the LCD is still chosen. What the window keeps for the LCD is too small for a
    // larger display, so picking one next makes it read the file again.
    window.clickFile(QStringLiteral("padrao.bmp"));
    window.pickDisplay(display.toLatin1().constData());
    window.pickMounting(mounting);
    window.choose(form.toLatin1().constData());
    window.click("Command4");

    const FormChoice choice = *FormChoiceNamed(form.toStdString());
    ConversionRequest request;
    request.form = choice.form;
    request.language = choice.language;
    request.display = chosen;
    request.mounting = mounted;
    // A row with a combination the core refuses would be a mistake in the table, so it is caught
    // here before the texts are compared.
    QVERIFY(!CheckRequest(request));
    const Conversion expected =
        Convert(request, DecodedFor(bitmap, ReadingCorner(chosen, mounted)));
    QCOMPARE(window.form->codeText(), QString::fromStdString(expected.code));
    // Turns the bytes back into pixels and compares them with the mounted pattern. The comparison
    // before it would pass if window and core shared the same mistake; this one starts from the
    // picture itself.
    QVERIFY(DisplayFromBytes(chosen, expected.bytes, false) == Mount(pixels, mounted));
    QVERIFY(window.warnings.isEmpty());
    QVERIFY(window.enabled("Command1"));
}

// Back on the LCD, upright, everything is as it was: the start-up picture's tables byte for byte,
// and the preview drawn as before, however large a display was chosen in between.
void MainWindowTest::theLcdAgainIsAsBefore() {
    Window window;
    // Kept from before any choice is made and compared twice below, each time after coming back to
    // the upright LCD.
    const QImage drawn = window.drawnPreview();
    window.pickDisplay("epaper-400x300");
    window.click("Command4");
    // Only the display is set. The request's other defaults correspond to the window's start-up
    // options.
    ConversionRequest request;
    request.display = *DisplayNamed("epaper-400x300");
    // The start-up picture has to be read again for the larger corner too, so the expected text
    // decodes the built-in picture for that display instead of using what the window kept for the
    // LCD.
    QCOMPARE(window.form->codeText(),
             QString::fromStdString(
                 Convert(request, DecodePicture(SamplePicture().data(), SamplePicture().size(),
                                                PictureExtent::SurfaceCorner,
                                                ReadingCorner(request.display, {}))
                                      .takePicture())
                     .code));
    window.pickDisplay("lph7xxx");
    window.click("Command4");
    QCOMPARE(window.form->codeText(), Golden("sample_c.txt"));
    QCOMPARE(window.drawnPreview(), drawn);

    window.pickMounting(2);
    window.click("Command4");
    // Shows that the half turn had an effect; otherwise coming back to the golden text afterwards
    // would prove nothing.
    QVERIFY(window.form->codeText() != Golden("sample_c.txt"));
    window.pickMounting(0);
    window.click("Option2");
    window.click("Command4");
    QCOMPARE(window.form->codeText(), Golden("sample_asm.txt"));
    QCOMPARE(window.drawnPreview(), drawn);
}

// A picture that can no longer be read when a larger display needs more of it than was kept: the
// loader's reason, and the part read before stays.
void MainWindowTest::pictureGoneBeforeALargerDisplay() {
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/grande.bmp");
    // Twice the LCD's width and height, so the larger display needs columns and rows that the
    // first reading did not keep.
    testing::WriteBytes(ToFilesystemPath(path),
                        EncodePixelsBitmap(DisplayPixels(kDrawnWidth * 2, kLayoutHeight * 2)));
    QDir::setCurrent(folder.path());
    Window window;
    window.clickFile(QStringLiteral("grande.bmp"));
    // Removed after the picture was loaded for the LCD and before the display changes, so only the
    // second reading fails.
    QVERIFY(QFile::remove(path));
    window.pickDisplay("ssd1306-128x64");
    // The loader is asked after the removal, so that it gives the reason the window got.
    const LoadResult gone = LoadBitmapFile(ToFilesystemPath(path));
    QCOMPARE(window.warnings,
             QStringList{
                 QStringLiteral("Não foi possível ler de novo a imagem %1 para este "
                                "display: %2. Só a parte lida antes aparece; escolha a "
                                "imagem outra vez.")
                     .arg(QDir::toNativeSeparators(path), QString::fromStdString(gone.reason()))});
    // The surface takes the new display's width even though the reading failed, and the part kept
    // before still stands in its corner.
    QCOMPARE(window.form->surface().size().width, 128);
    QCOMPARE(window.form->surface().Point(0, 0), kWhite);
    window.click("Command4");
    QVERIFY(window.enabled("Command1"));
}

// The larger displays shrink by the side that runs out first: 128 × 64 becomes 84 wide and 64 × 84
// / 128 = 42 high, while 200 × 200 is limited by the 49 rows.
void MainWindowTest::previewShowsTheChosenDisplay_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("the LCD's layout fills the box") << "lph7xxx" << QSize(84, 49);
    QTest::newRow("pcd8544 pixel for pixel, a row short") << "pcd8544" << QSize(84, 48);
    QTest::newRow("ssd1306-72x40 pixel for pixel") << "ssd1306-72x40" << QSize(72, 40);
    QTest::newRow("ssd1306-128x64 shrunk to the width") << "ssd1306-128x64" << QSize(84, 42);
    QTest::newRow("ssd1306-128x32 shrunk to the width") << "ssd1306-128x32" << QSize(84, 21);
    QTest::newRow("epaper-200x200 shrunk to the height") << "epaper-200x200" << QSize(49, 49);
}

// The preview keeps its place and size; a display's picture shows whole inside it, centred, kept
// pixel for pixel where it fits, and a larger one shrunk keeping its shape.
void MainWindowTest::previewShowsTheChosenDisplay() {
    QFETCH(QString, display);
    QFETCH(QSize, shown);
    const DisplayDescription chosen = *DisplayNamed(display.toStdString());
    // Wholly dark, so the extent of the dark pixels on the window is the extent of the picture.
    DisplayPixels dark(chosen.width, chosen.height);
    for (int y = 0; y < chosen.height; ++y)
        for (int x = 0; x < chosen.width; ++x)
            dark.setDark(x, y, true);
    QTemporaryDir folder;
    testing::WriteBytes(ToFilesystemPath(folder.path() + QStringLiteral("/escura.bmp")),
                        EncodePictureFor(chosen, dark));
    QDir::setCurrent(folder.path());
    Window window;
    window.pickDisplay(display.toLatin1().constData());
    window.clickFile(QStringLiteral("escura.bmp"));
    const CornerSize corner = ReadingCorner(chosen, {});
    // The image handed over has the display's full size; the shrinking belongs to the drawing
    // only.
    QCOMPARE(window.preview().size(), QSize(corner.width, corner.height));

    auto *box = window.get<PictureBox>("Picture1");
    QCOMPARE(box->geometry(), QRect(664, 16, 86, 51));
    // The box's border is dark as well, so the search stays inside it.
    const QRect room = box->contentsRect();
    const QImage drawn = window.drawnPreview();
    QRect darkPart;
    for (int y = room.top(); y <= room.bottom(); ++y)
        for (int x = room.left(); x <= room.right(); ++x)
            if (qGray(drawn.pixel(x, y)) < 128)
                darkPart |= QRect(x, y, 1, 1);
    // Centred with the odd pixel going to the right and below: 72 × 40 in 84 × 49 starts 6 to the
    // right and 4 down, and a picture 48 high starts at the very top.
    const QPoint start = room.topLeft() + QPoint((room.width() - shown.width()) / 2,
                                                 (room.height() - shown.height()) / 2);
    QCOMPARE(darkPart, QRect(start, shown));
}

void MainWindowTest::refusedCombinationsDisabled_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("mounting");
    // Each disabled entry or control, with the tip a disabled entry carries.
    QTest::addColumn<QStringList>("disabled");
    const QString quarterTurn = QStringLiteral(
        "O desenho de 85 × 49 do LCD não tem forma deitada: para girá-lo 90° ou 270°, escolha o "
        "display LCD PCD8544 84 × 48, imagem pixel a pixel.");
    const QString tooLong = QStringLiteral(
        "Uma tabela em Assembler tem no máximo 256 valores, e as deste display passam disso; "
        "marque Somente Código da Imagem ou escolha outra forma.");
    const QString asmTitle =
        QString::fromUtf8(ChoiceOf(CodeForm::Tables, Language::Assembler).title);
    const QString largeEPaper = QString::fromUtf8(DisplayNamed("epaper-400x300")->name);
    // The four mountings that contain a quarter turn, mirrored or not. The half turn and the plain
    // mirrorings keep the LCD's shape and are not listed.
    QStringList lcdTurns;
    for (const char *title : {"90°", "270°", "90° ↔", "90° ↕"})
        lcdTurns << QStringLiteral("Combo3 %1: %2").arg(QString::fromUtf8(title), quarterTurn);
    QTest::newRow("the LCD's layout is never turned a quarter")
        << "lph7xxx" << false << "c" << 0 << lcdTurns;
    QTest::newRow("the LCD turned 180° is still the LCD")
        << "lph7xxx" << false << "c" << 2 << lcdTurns;
    QTest::newRow("a quarter turn leaves out the LCD's layout")
        << "ssd1306-128x64" << false << "c" << 1
        << QStringList{QStringLiteral("Combo2 LCD LPH7XXX (PCD8544): ") + quarterTurn};
    QTest::newRow("assembler tables too long for the display")
        << "epaper-400x300" << false << "c" << 0
        << QStringList{QStringLiteral("Combo1 %1: %2").arg(asmTitle, tooLong),
                       QStringLiteral("Option2")};
    // Check4 itself is disabled here: clearing it would ask for assembler tables this display
    // cannot have while both other choices stand.
    QTest::newRow("the values alone fit, and stay asked for")
        << "epaper-400x300" << true << "asm" << 0 << QStringList{QStringLiteral("Check4")};
    // The conflict seen from the other side: with the assembler form already chosen, it is the
    // display that is disabled, next to the turns the LCD does not take.
    QTest::newRow("assembler tables leave out the display they are too long for")
        << "lph7xxx" << false << "asm" << 0
        << (QStringList{QStringLiteral("Combo2 %1: %2").arg(largeEPaper, tooLong)} + lcdTurns);
    QTest::newRow("nothing refused") << "ssd1306-128x64" << false << "c" << 2 << QStringList{};
}

// What the core would refuse together with the other choices is disabled, an entry with the
// reason as its tip; what is chosen always converts.
void MainWindowTest::refusedCombinationsDisabled() {
    QFETCH(QString, display);
    QFETCH(bool, imageOnly);
    QFETCH(QString, form);
    QFETCH(int, mounting);
    QFETCH(QStringList, disabled);
    Window window;
    window.pickDisplay(display.toLatin1().constData());
    // Before the form is chosen, because the assembler entry is disabled for the large display
    // until only the values are asked for, and a disabled entry cannot be reached from the
    // keyboard.
    if (imageOnly)
        window.click("Check4");
    window.choose(form.toLatin1().constData());
    window.pickMounting(mounting);

    QStringList found;
    for (const char *name : {"Combo1", "Combo2", "Combo3"}) {
        auto *combo = window.get<QComboBox>(name);
        // The entries' enabled state and tips are kept in the box's model; the box itself can only
        // be enabled as a whole.
        auto *model = qobject_cast<QStandardItemModel *>(combo->model());
        QVERIFY(model);
        for (int i = 0; i < combo->count(); ++i)
            if (!model->item(i)->isEnabled())
                found << QStringLiteral("%1 %2: %3")
                             .arg(QLatin1String(name), combo->itemText(i),
                                  model->item(i)->toolTip());
    }
    // These controls carry the same conflicts as the entries and are listed by name alone, without
    // a tip.
    for (const char *name : {"Option1", "Option2", "Check4"})
        if (!window.enabled(name))
            found << QLatin1String(name);
    // The entries are listed in their order; the rows list them by conflict.
    std::sort(found.begin(), found.end());
    // Both lists are sorted in the same way, so a row does not depend on the order in which the
    // boxes are searched.
    std::sort(disabled.begin(), disabled.end());
    QCOMPARE(found, disabled);

    window.click("Command4");
    QVERIFY(window.warnings.isEmpty());
    QVERIFY(window.enabled("Command1"));
}

void MainWindowTest::formsConvertAsTheCore_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<bool>("invert");
    for (const FormChoice &choice : kFormChoices) {
        // A form that is not text is saved to a file instead of shown, and has tests of its own.
        if (!FormIsText(choice.form))
            continue;
        for (const bool decimal : {false, true}) {
            // Skips the numbers a form does not offer: Option4 would be disabled and the click on
            // it would change nothing.
            if (decimal && !FormTakesDecimal(choice.form))
                continue;
            for (const bool invert : {false, true})
                QTest::addRow("%s %s%s", choice.word, decimal ? "decimal" : "hexadecimal",
                              invert ? " inverted" : "")
                    << QString::fromLatin1(choice.word) << decimal << invert;
        }
    }
}

// Each text form in the box is the core's conversion of the same picture with the same choices.
void MainWindowTest::formsConvertAsTheCore() {
    QFETCH(QString, word);
    QFETCH(bool, decimal);
    QFETCH(bool, invert);
    Window window;
    window.choose(word.toLatin1().constData());
    if (decimal)
        window.click("Option4");
    if (invert)
        window.click("Check1");
    window.click("Command4");

    // The expected text takes the picture from this same window, so a difference can come only
    // from the choices or from the conversion.
    QCOMPARE(window.form->codeText(), CoreText(window, word, decimal, invert));
    QCOMPARE(QApplication::focusWidget(), window.text2());
    QVERIFY(window.enabled("Command1"));
    QVERIFY(window.enabled("Command3"));
}

// The three flags say which of Check4, Option3 and Option4 stay enabled for the form, and the last
// column which language option is then checked, if any.
void MainWindowTest::optionsThatDoNotApply_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<bool>("hexadecimal");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<QString>("language");
    QTest::newRow("C tables") << "c" << true << true << true << "Option1";
    QTest::newRow("assembler tables") << "asm" << true << true << true << "Option2";
    QTest::newRow("stdint") << "stdint" << false << true << true << "";
    QTest::newRow("arduino") << "arduino" << false << true << true << "";
    QTest::newRow("micropython") << "micropython" << false << true << true << "";
    QTest::newRow("xbm: hexadecimal only") << "xbm" << false << true << false << "";
    QTest::newRow("gfx") << "gfx" << false << true << true << "";
    QTest::newRow("raw: no numbers") << "raw" << false << false << false << "";
}

// Options a form has no use for are disabled and keep their settings, which the form leaves out
// and the tables take up again.
void MainWindowTest::optionsThatDoNotApply() {
    QFETCH(QString, word);
    QFETCH(bool, imageOnly);
    QFETCH(bool, hexadecimal);
    QFETCH(bool, decimal);
    QFETCH(QString, language);
    Window window;
    window.click("Option4");
    // Both options are set while the C tables are still chosen, since some of the forms would
    // disable them before they could be clicked.
    window.click("Check4");
    window.choose(word.toLatin1().constData());
    QCOMPARE(window.enabled("Check4"), imageOnly);
    QCOMPARE(window.enabled("Option3"), hexadecimal);
    QCOMPARE(window.enabled("Option4"), decimal);
    // These four stay usable with any form in the rows; the two languages are the way back to the
    // tables.
    for (const char *always : {"Option1", "Option2", "Check1", "Command4"})
        QVERIFY2(window.enabled(always), always);
    QCOMPARE(window.checked("Option1"), language == QLatin1String("Option1"));
    QCOMPARE(window.checked("Option2"), language == QLatin1String("Option2"));
    // Still checked although perhaps disabled: a disabled option is ignored, not cleared.
    QVERIFY(window.checked("Option4"));
    QVERIFY(window.checked("Check4"));

    // The raw form would ask for a file to save to instead of filling the box.
    if (word != QLatin1String("raw")) {
        window.click("Command4");
        // The row's flags are passed on as the settings, so Check4 and Option4 count only where
        // the form takes them.
        QCOMPARE(window.form->codeText(), CoreText(window, word, decimal, false, imageOnly));
    }

    window.click("Option1");
    QVERIFY(window.enabled("Check4") && window.enabled("Option3") && window.enabled("Option4"));
    window.click("Command4");
    // The settings made before the form was chosen are in force again without another click, so
    // the decimal golden text with the values alone must come out.
    QCOMPARE(window.form->codeText(), Golden("sample_c_decimal_image_only.txt"));
}

void MainWindowTest::languageAndFormInStep() {
    Window window;
    // The assembler entry is Option2.
    window.choose("asm");
    QVERIFY(window.checked("Option2"));
    QVERIFY(!window.checked("Option1"));
    window.click("Command4");
    QCOMPARE(window.form->codeText(), Golden("sample_asm.txt"));
    window.choose("c");
    QVERIFY(window.checked("Option1"));
    // The other direction: clicking a language moves the form box, where before the form moved the
    // language.
    window.click("Option2");
    QCOMPARE(window.chosenWord(), QStringLiteral("asm"));
    window.click("Option1");
    QCOMPARE(window.chosenWord(), QStringLiteral("c"));

    // Another form leaves both languages unchecked; either one goes back to its tables.
    for (const char *option : {"Option1", "Option2"}) {
        window.choose("stdint");
        QVERIFY(!window.checked("Option1"));
        QVERIFY(!window.checked("Option2"));
        window.click(option);
        // Clicking one of two unchecked options must check it and choose its tables; neither is
        // checked while another form is chosen.
        QVERIFY(window.checked(option));
        QCOMPARE(window.chosenWord(), QLatin1String(qstrcmp(option, "Option2") == 0 ? "asm" : "c"));
    }

    // Each form converts with a state of its own: the tables after it read the program's as the
    // tables before it left it.
    window.choose("arduino");
    window.click("Command4");
    window.choose("c");
    window.click("Check4");
    window.click("Command4");
    // The same golden text as in conversionsFollowOneAnother, where no other form came first, so
    // the Arduino conversion has left no trace in the state of the tables.
    QCOMPARE(window.form->codeText(), Golden("sample_c_image_only.txt"));
    window.choose("micropython");
    window.click("Command4");
    window.choose("c");
    window.click("Check4");
    window.click("Command4");
    // The declarations are asked for again after a MicroPython conversion, and the full C text
    // must come back as if that had not happened.
    QCOMPARE(window.form->codeText(), Golden("sample_c.txt"));
    QVERIFY(window.warnings.isEmpty());
}

void MainWindowTest::rawBytesAreSaved_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("invert");
    QTest::newRow("new file") << "" << false;
    QTest::newRow("new file, inverted") << "" << true;
    QTest::newRow("file replaced") << "file" << false;
    QTest::newRow("symbolic link kept, its file replaced") << "link" << false;
}

void MainWindowTest::rawBytesAreSaved() {
    QFETCH(QString, before);
    QFETCH(bool, invert);
    QTemporaryDir folder;
    // A space, an accent and angle brackets, each of which could be altered on the way into the
    // file system or into the note shown in the box.
    const QString target = folder.path() + QString::fromUtf8("/saída <b>.bin");
    const QString linked = folder.path() + QStringLiteral("/destino.bin");
    if (before == QLatin1String("file")) {
        // Longer than the 504 bytes that replace it, so a write that did not shorten the file
        // would leave some of these behind.
        WriteText(target, QByteArray(600, 'x'));
    } else if (before == QLatin1String("link")) {
        WriteText(linked, "old");
        std::error_code error;
        // The chosen name is the link, and destino.bin is the file it leads to. Where links cannot
        // be made, the row is skipped.
        std::filesystem::create_symlink(ToFilesystemPath(linked), ToFilesystemPath(target), error);
        if (error)
            QSKIP("no symbolic links here");
    }
    QDir::setCurrent(folder.path());
    Window window;
    QStringList suggested;
    // Stands in for the save dialog. It records the path the window suggests and answers with
    // another, so the test shows that the answer is the one used.
    window.form->setSavePathAsker([&](const QString &path) {
        suggested << path;
        return target;
    });
    window.choose("raw");
    if (invert)
        window.click("Check1");
    window.click("Command4");

    QCOMPARE(suggested, QStringList{JoinedPath(folder.path(), QStringLiteral("imagem.bin"))});
    const std::vector<std::uint8_t> bytes =
        CoreConversion(window, QStringLiteral("raw"), false, invert).bytes;
    // 84 × 48 pixels at eight to a byte give 504 bytes.
    QCOMPARE(bytes.size(), std::size_t(504));
    // With a link the bytes are looked for in the file behind it, and the check below makes sure
    // that the link itself was not replaced by a plain file.
    const QString written = before == QLatin1String("link") ? linked : target;
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                        static_cast<qsizetype>(bytes.size())));
    if (before == QLatin1String("link"))
        QVERIFY(QFileInfo(target).isSymLink());

    // The note names the path that was chosen, which for a link is the link and not the file
    // behind it.
    QCOMPARE(window.form->codeText(), QStringLiteral("504 bytes da imagem gravados em ") +
                                          QDir::toNativeSeparators(target) + u'.');
    QVERIFY(window.warnings.isEmpty());
    // A note of where the bytes went is no code to copy, but it can be cleared.
    QVERIFY(!window.enabled("Command1"));
    QVERIFY(window.enabled("Command3"));
    // Counts hidden and unusual files too, so that a temporary file left over from the writing
    // would be noticed. With the link there are two names, otherwise one.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
             before == QLatin1String("link") ? 2 : 1);
}

void MainWindowTest::rawSaveCancelledOrRefused() {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    Window window;
    window.choose("stdint");
    // Puts code in the box first, so that there is something a cancelled or refused save could
    // damage.
    window.click("Command4");
    const QString code = window.form->codeText();
    window.choose("raw");

    // An empty path is the answer of a user who cancelled. It must write nothing, warn about
    // nothing and leave the code.
    window.form->setSavePathAsker([](const QString &) { return QString(); });
    window.click("Command4");
    QCOMPARE(window.form->codeText(), code);
    QVERIFY(window.enabled("Command1"));
    QVERIFY(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // A folder is no file to write: the writer's reason, and the box as it was.
    const QString taken = folder.path() + QStringLiteral("/pasta.bin");
    QVERIFY(QDir().mkdir(taken));
    window.form->setSavePathAsker([&taken](const QString &) { return taken; });
    window.click("Command4");
    // The writer is given the same folder directly to learn its reason, so the message is compared
    // without fixing the system's wording here.
    const auto refusal = WriteOutputFile(ToFilesystemPath(taken), "");
    QVERIFY(refusal);
    QCOMPARE(window.warnings, QStringList{QStringLiteral("Não foi possível gravar %1: %2.")
                                              .arg(QDir::toNativeSeparators(taken),
                                                   QString::fromStdString(refusal->reason))});
    QCOMPARE(window.form->codeText(), code);
    // Neither beside the folder nor inside it may anything be left from the attempt.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("pasta.bin")});
    QVERIFY(QDir(taken).isEmpty());
}

void MainWindowTest::previewFocusMark() {
    Window window;
    Form1 *form = window.form.get();
    auto *picture = window.get<PictureBox>("Picture1");
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    // Renders the form and not only the preview, because the mark lies outside the preview's
    // rectangle.
    const auto rendered = [form] {
        QImage image(form->size(), QImage::Format_ARGB32);
        form->render(&image);
        return image;
    };
    const QRect box = picture->geometry();
    // Four pixels more on each side than the box, enough to catch the mark drawn around it.
    const QRect around = box.adjusted(-4, -4, 4, 4);
    // Taken before the preview has the focus and used twice: once to see the mark appear, and at
    // the end to see it gone without a trace.
    const QImage before = rendered();

    // Reached with Tab, as from the keyboard the mark is for.
    window.get<QWidget>("Command4")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), picture);
    const QImage focused = rendered();
    // The picture and its border look as they did; the mark is around them.
    QCOMPARE(focused.copy(box), before.copy(box));
    QVERIFY(focused.copy(around) != before.copy(around));

    QTest::keyClick(picture, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != picture);
    QCOMPARE(rendered().copy(around), before.copy(around));
}

void MainWindowTest::previewKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("converts");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    // The keypad's key brings a modifier of its own. It must be allowed, while Ctrl in the last
    // row must not convert.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
}

void MainWindowTest::previewKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, converts);
    Window window;
    auto *picture = window.get<PictureBox>("Picture1");
    QApplication::setActiveWindow(window.form.get());
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    // Focus as it would arrive with Tab; the key is sent to the preview and not to the button that
    // also converts.
    picture->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), picture);
    QTest::keyClick(picture, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // As a click on the preview does.
    QCOMPARE(window.form->codeText(),
             converts ? Golden("sample_c.txt") : kWarningLine + QStringLiteral("\r\n"));
    QCOMPARE(window.enabled("Command1"), converts);
    // The focus moves to the code exactly when the key converts, and stays on the preview
    // otherwise.
    QCOMPARE(QApplication::focusWidget() == window.text2(), converts);
}

// Pairs the clicks in the window with the switches that ask the command-line program for the same
// thing.
void MainWindowTest::copyMatchesTheCommandLine_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("C hexadecimal") << QStringList{} << QStringList{};
    QTest::newRow("assembler decimal")
        << QStringList{"Option2", "Option4"} << QStringList{"--asm", "--decimal"};
    QTest::newRow("C inverted image only")
        << QStringList{"Check1", "Check4"} << QStringList{"--invert", "--image-only"};
}

void MainWindowTest::copyMatchesTheCommandLine() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, arguments);
    Window window;
    for (const QString &name : clicks)
        window.click(name.toLatin1().constData());
    window.click("Command4");
    window.click("Command1");

    QProcess convert;
    // No picture is named in the arguments, so the output is compared with the window's conversion
    // of its start-up picture.
    convert.start(QStringLiteral(VELABRIN_CONVERT), arguments);
    QVERIFY(convert.waitForFinished(30000));
    QCOMPARE(convert.exitCode(), 0);
    const QString expected = QString::fromLatin1(convert.readAllStandardOutput());
    // Makes sure that the line ends came through the pipe as CR LF, so that the comparison with
    // the clipboard covers them.
    QVERIFY(expected.contains(QLatin1String("\r\n")));

    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QTextCursor cursor = window.text2()->textCursor();
    QCOMPARE(cursor.selectionStart(), 0);
    // The count includes the end mark of the last paragraph, which cannot be selected; hence one
    // less.
    QCOMPARE(cursor.selectionEnd(), window.text2()->document()->characterCount() - 1);
    QCOMPARE(QApplication::focusWidget(), window.text2());
}

void MainWindowTest::copyEditedText() {
    Window window;
    window.click("Command4");
    QPlainTextEdit *text2 = window.text2();
    text2->moveCursor(QTextCursor::Start);
    QTest::keyClicks(text2, QStringLiteral("// Logotipo"));
    // Inserted instead of typed, since it is not plain ASCII. The no-break space is there on
    // purpose: Qt's plain text of a document turns it into an ordinary space, and the copy must
    // keep it.
    text2->insertPlainText(QStringLiteral(" çã\u00A0"));
    QTest::keyClick(text2, Qt::Key_Return);
    window.click("Command1");
    // The line break typed with Return must reach the clipboard as CR LF like those of the
    // generated code.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("// Logotipo çã\u00A0\r\n") + Golden("sample_c.txt"));

    // Cleared, nothing can be copied.
    window.click("Command3");
    QVERIFY(!window.enabled("Command1"));
}

void MainWindowTest::copyWhenTheClipboardIsTaken() {
    Window window;
    // A writer that reports failure stands for a clipboard that another program holds.
    window.form->setClipboardWriter([](const QString &) { return false; });
    window.click("Command4");
    window.click("Command1");
    QCOMPARE(window.warnings.size(), 1);
    QVERIFY(window.warnings.first().contains(QStringLiteral("área de transferência")));
    // The failed copy leaves the code and the button as they were, so the user can try again.
    QCOMPARE(window.form->codeText(), Golden("sample_c.txt"));
    QVERIFY(window.enabled("Command1"));
}

void MainWindowTest::sizeLock() {
    Window window;
    Form1 &form = *window.form;
    // Tried in both directions, as a minimum size alone would stop only the smaller one.
    form.resize(900, 600);
    QCOMPARE(form.size(), QSize(778, 424));
    form.resize(300, 200);
    QCOMPARE(form.size(), QSize(778, 424));

    form.showMinimized();
    QVERIFY(form.windowState() & Qt::WindowMinimized);
    form.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Coming back from the minimized state must not change the fixed size.
    QCOMPARE(form.size(), QSize(778, 424));
}

void MainWindowTest::fileListFilterAndOrder() {
    QTemporaryDir folder;
    const QString path = folder.path();
    // The mix tests the filter as well as the order: capitals in the ending are accepted, while a
    // longer ending, the bare word without a dot and a hidden name are not.
    for (const char *name : {"b.bmp", "A.BMP", "c.Bmp", "Coração.bmp", "a.bmp", "notes.txt",
                             "photo.png", "x.bmpx", "bmp", ".hidden.bmp", "árvore.bmp"})
        WriteBmp(path + u'/' + QString::fromUtf8(name), kWhite);
    // A folder whose name ends like a picture's must not appear among the files.
    QVERIFY(QDir(path).mkdir(QStringLiteral("folder.bmp")));

    QDir::setCurrent(path);
    Window window;
    QCOMPARE(window.get<FolderList>("Dir1")->folder(), path);
    QCOMPARE(window.get<FileList>("File1")->folder(), path);
    // Case is ignored, with the capital first between equals, and the dot sorts before letters, so
    // c.Bmp precedes Coração.bmp. The accented first letter comes after the plain ones, not beside
    // the a.
    QCOMPARE(window.fileNames(),
             (QStringList{"A.BMP", "a.bmp", "b.bmp", "c.Bmp", QString::fromUtf8("Coração.bmp"),
                          QString::fromUtf8("árvore.bmp")}));
}

void MainWindowTest::joinedPath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    QTest::newRow("top folder") << "/"
                                << "logo.bmp"
                                << "/logo.bmp";
    QTest::newRow("folder") << "/home/ana"
                            << "logo.bmp"
                            << "/home/ana/logo.bmp";
    // A folder that already ends in a separator gets no second one, which also covers the top
    // folders, whose names are nothing but a root.
    QTest::newRow("folder with separator") << "/home/ana/"
                                           << "logo.bmp"
                                           << "/home/ana/logo.bmp";
    QTest::newRow("drive top folder") << "C:/"
                                      << "logo.bmp"
                                      << "C:/logo.bmp";
    QTest::newRow("accents") << QString::fromUtf8("/mnt/Ação") << QString::fromUtf8("Coração.bmp")
                             << QString::fromUtf8("/mnt/Ação/Coração.bmp");
}

void MainWindowTest::joinedPath() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(JoinedPath(folder, name), joined);
}

void MainWindowTest::folderChain() {
    QCOMPARE(FolderChain(QStringLiteral("/")), QStringList{"/"});
    // The chain starts at the top and ends with the folder itself, and the separator at the end
    // adds no empty last step.
    QCOMPARE(FolderChain(QStringLiteral("/usr/share/")), (QStringList{"/", "/usr", "/usr/share"}));

    // Choosing a file in the top folder names it with one separator.
    Window window;
    auto *dir1 = window.get<FolderList>("Dir1");
    QCOMPARE(dir1->item(0)->text(), QStringLiteral("/"));
    // The top row is opened like any other; the drive list must then agree with it.
    window.doubleClickFolder(QStringLiteral("/"));
    QCOMPARE(dir1->folder(), QStringLiteral("/"));
    QCOMPARE(window.get<FileList>("File1")->folder(), QStringLiteral("/"));
    QCOMPARE(JoinedPath(window.get<FileList>("File1")->folder(), QStringLiteral("x.bmp")),
             QStringLiteral("/x.bmp"));
    QCOMPARE(window.get<QComboBox>("Drive1")->currentText(), QStringLiteral("/"));
}

void MainWindowTest::nativeNamesComeBackUnchanged_data() {
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QString>("shown");
    // A byte that is not valid UTF-8 is carried as 0xDC00 plus its value, so 0xE7 becomes 0xDCE7
    // and 0xE3 becomes 0xDCE3. Such a code unit cannot come from a valid name, so it can be turned
    // back into the byte.
    const QChar escaped[] = {QChar(0xDCE7), QChar(0xDCE3)};
    QTest::newRow("ascii") << QByteArray("/tmp/logo.bmp") << "/tmp/logo.bmp";
    QTest::newRow("utf-8") << QByteArray("/mnt/A\xc3\xa7\xc3\xa3o")
                           << QString::fromUtf8("/mnt/Ação");
    QTest::newRow("four-byte utf-8")
        << QByteArray("/\xf0\x9f\x98\x80.bmp") << QString::fromUtf8("/\xf0\x9f\x98\x80.bmp");
    QTest::newRow("latin-1") << QByteArray("/Cora\xe7\xe3o.bmp")
                             << QStringLiteral("/Cora") + QString(escaped, 2) +
                                    QStringLiteral("o.bmp");
    // A first byte with nothing after it, at the end of the name: the reader must not look beyond
    // the end for the rest.
    QTest::newRow("cut sequence") << QByteArray("/a\xc3") << QStringLiteral("/a") + QChar(0xDCC3);
    // These two bytes are a longer spelling of the slash that UTF-8 forbids. Decoded as one they
    // would add a separator to the path, so each is kept as a byte.
    QTest::newRow("overlong slash")
        << QByteArray("/\xc0\xaf") << QStringLiteral("/") + QChar(0xDCC0) + QChar(0xDCAF);
    // Three bytes that would decode to 0xDCE7, the very code unit that stands for the single byte
    // 0xE7. They must be kept as three separate bytes, or two different names would look the same
    // and only one could be reached.
    QTest::newRow("encoded surrogate")
        << QByteArray("/\xed\xb3\xa7")
        << QStringLiteral("/") + QChar(0xDCED) + QChar(0xDCB3) + QChar(0xDCA7);
}

void MainWindowTest::nativeNamesComeBackUnchanged() {
    QFETCH(QByteArray, native);
    QFETCH(QString, shown);
    const std::filesystem::path path(native.toStdString());
    QCOMPARE(FromFilesystemPath(path), shown);
    // The way back is compared byte for byte, as one changed byte would name another file or none.
    QCOMPARE(QByteArray::fromStdString(ToFilesystemPath(shown).native()), native);
}

void MainWindowTest::fileNamedInAnotherEncodingLoads() {
    QTemporaryDir folder;
    // The name is in Latin-1, where 0xE7 and 0xE3 are ç and ã. It is built as a native path so
    // that nothing converts it on the way.
    const std::filesystem::path file = ToFilesystemPath(folder.path()) / "Cora\xe7\xe3o.bmp";
    testing::WriteBytes(file, testing::MakeUniformBmp(kBlack));
    // QTemporaryDir cannot name this file to remove it.
    const auto removeFile = qScopeGuard([&] { std::filesystem::remove(file); });
    QDir::setCurrent(folder.path());
    Window window;
    const QStringList names = window.fileNames();
    QCOMPARE(names.size(), 1);
    // Clicks the name as the list shows it, and loading then has to find the original bytes from
    // that text.
    window.clickFile(names.first());
    QVERIFY2(window.warnings.isEmpty(), qPrintable(window.warnings.join(u'\n')));
    QCOMPARE(window.form->surface().Point(0, 0), kBlack);
}

void MainWindowTest::folderListOpensOnlyOnDoubleClickOrEnter() {
    QTemporaryDir top;
    const QString sub = top.path() + QString::fromUtf8("/Imagens Ação");
    QVERIFY(QDir().mkpath(sub + QStringLiteral("/Logos")));
    WriteBmp(sub + QString::fromUtf8("/Coração.bmp"), kBlack);
    QDir::setCurrent(top.path());
    Window window;
    auto *dir1 = window.get<FolderList>("Dir1");
    // The folder list starts with one row for each folder of the chain, so this number is also the
    // row of the first subfolder.
    const int ancestors = FolderChain(top.path()).size();
    QCOMPARE(dir1->count(), ancestors + 1);
    QCOMPARE(dir1->item(ancestors)->text(), QString::fromUtf8("Imagens Ação"));
    // An open folder beside the folder shown and those above it, a closed one beside each
    // subfolder.
    const QImage open = dir1->item(ancestors - 1)->icon().pixmap(16, 16).toImage();
    QCOMPARE(open.size(), QSize(16, 16));
    // The icons are compared with one another and not with fixed drawings, because they depend on
    // the style.
    QCOMPARE(dir1->item(0)->icon().pixmap(16, 16).toImage(), open);
    const QImage closed = dir1->item(ancestors)->icon().pixmap(16, 16).toImage();
    QCOMPARE(closed.size(), QSize(16, 16));
    QVERIFY(closed != open);

    // A single click only highlights.
    QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {},
                      dir1->visualItemRect(dir1->item(ancestors)).center());
    // The highlighted row is the subfolder, yet the list still shows the folder it started with.
    QCOMPARE(dir1->folder(), top.path());
    QVERIFY(window.fileNames().isEmpty());

    window.doubleClickFolder(QString::fromUtf8("Imagens Ação"));
    QCOMPARE(dir1->folder(), sub);
    QCOMPARE(window.fileNames(), QStringList{QString::fromUtf8("Coração.bmp")});

    // Enter opens the highlighted folder, here the subfolder after the current one.
    dir1->setFocus();
    // After the folder was opened its chain grew by one row, and its only subfolder is the last
    // row.
    dir1->setCurrentRow(dir1->count() - 1);
    QTest::keyClick(dir1, Qt::Key_Return);
    QCOMPARE(dir1->folder(), sub + QStringLiteral("/Logos"));
    QVERIFY(window.fileNames().isEmpty());

    // And an ancestor row goes back up.
    window.doubleClickFolder(QString::fromUtf8("Imagens Ação"));
    // The row double clicked last was an ancestor of Logos, so the same gesture serves for going
    // up and down.
    QCOMPARE(dir1->folder(), sub);
    QVERIFY(window.warnings.isEmpty());
}

void MainWindowTest::folderThatVanishedKeepsTheList() {
    QTemporaryDir top;
    QVERIFY(QDir(top.path()).mkdir(QStringLiteral("gone")));
    WriteBmp(top.path() + QStringLiteral("/kept.bmp"), kBlack);
    QDir::setCurrent(top.path());
    Window window;
    // Deleted when the window has already listed it, and the double click follows without a turn
    // of the event loop, so the row is still there to be clicked.
    QVERIFY(QDir(top.path()).rmdir(QStringLiteral("gone")));
    window.doubleClickFolder(QStringLiteral("gone"));
    QCOMPARE(window.warnings.size(), 1);
    QVERIFY2(window.warnings.first().contains(QStringLiteral("gone: a pasta não existe mais")),
             qPrintable(window.warnings.first()));
    // The refused folder must not be left half opened: both lists still show the one before it.
    QCOMPARE(window.get<FolderList>("Dir1")->folder(), top.path());
    QCOMPARE(window.fileNames(), QStringList{"kept.bmp"});
}

// The lists follow the disk through the system's notices and a short pause; under a sanitizer on a
// loaded machine the round trip has taken more than QTRY's five seconds.
constexpr int kFolderWait = 20000;

void MainWindowTest::listsFollowTheFolder() {
    QTemporaryDir folder;
    // Thirty files, f10 to f39, more than the list can show at once. With two digits each, they
    // sort by number.
    for (int i = 10; i < 40; ++i)
        WriteBmp(folder.path() + QStringLiteral("/f%1.bmp").arg(i), kWhite);
    QDir::setCurrent(folder.path());
    Window window;
    auto *file1 = window.get<FileList>("File1");
    auto *dir1 = window.get<FolderList>("Dir1");
    window.clickFile(QStringLiteral("f30.bmp"));
    const int scroll = file1->verticalScrollBar()->value();
    // Without scrolling at this point, the later check of the scroll position would compare zero
    // with zero.
    QVERIFY(scroll > 0);
    // Starts after the click, so it counts only choices that reading the folder again might cause.
    QSignalSpy chosen(file1, &FileList::fileChosen);

    // Saved by another program, the name sorting before every other file.
    WriteBmp(folder.path() + QStringLiteral("/a-nova.bmp"), kBlack);
    QTRY_VERIFY_WITH_TIMEOUT(window.fileNames().contains(QStringLiteral("a-nova.bmp")),
                             kFolderWait);
    QCOMPARE(window.fileNames().size(), 31);
    // The new name goes in at the top and pushes each row down by one, so the choice has to be
    // restored by name and not by row number.
    QCOMPARE(file1->fileName(), QStringLiteral("f30.bmp"));
    QCOMPARE(file1->currentItem()->text(), QStringLiteral("f30.bmp"));
    QCOMPARE(file1->verticalScrollBar()->value(), scroll);

    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("nova pasta")));
    QTRY_COMPARE_WITH_TIMEOUT(
        dir1->findItems(QStringLiteral("nova pasta"), Qt::MatchExactly).size(), 1, kFolderWait);
    // The current row is found by the folder's own name, the last part of the path, though a
    // subfolder was added below it.
    QCOMPARE(dir1->currentItem()->text(), folder.path().section(u'/', -1));

    QVERIFY(QFile::remove(folder.path() + QStringLiteral("/f10.bmp")));
    QTRY_VERIFY_WITH_TIMEOUT(!window.fileNames().contains(QStringLiteral("f10.bmp")), kFolderWait);
    // Removing a row above the chosen file moves the rows the other way; the choice must follow
    // again.
    QCOMPARE(file1->fileName(), QStringLiteral("f30.bmp"));

    // The chosen file taken away: nothing is chosen, and the preview keeps its picture.
    QVERIFY(QFile::remove(folder.path() + QStringLiteral("/f30.bmp")));
    QTRY_VERIFY_WITH_TIMEOUT(!window.fileNames().contains(QStringLiteral("f30.bmp")), kFolderWait);
    QCOMPARE(file1->fileName(), QString());
    // The picture of the deleted file was white and the new file is black, so this also shows that
    // no neighbour was loaded in its place.
    QCOMPARE(window.form->surface().Point(0, 0), kWhite);
    // Reading the folder again never chose a file, which would have loaded it.
    QCOMPARE(chosen.count(), 0);
    QVERIFY(window.warnings.isEmpty());
}

void MainWindowTest::shownFolderTakenAway() {
    QTemporaryDir top;
    const QString inner = top.path() + QStringLiteral("/cartao/fotos");
    QVERIFY(QDir().mkpath(inner));
    WriteBmp(top.path() + QStringLiteral("/fica.bmp"), kBlack);
    QDir::setCurrent(inner);
    Window window;
    // Removes the parent along with the folder shown, so going up one step is not enough.
    QVERIFY(QDir(top.path() + QStringLiteral("/cartao")).removeRecursively());
    // The nearest folder above that is still there.
    QTRY_COMPARE(window.get<FolderList>("Dir1")->folder(), top.path());
    // The lists move on to what the folder above holds, without a warning, since the user did
    // nothing that failed.
    QCOMPARE(window.fileNames(), QStringList{"fica.bmp"});
    QVERIFY(window.warnings.isEmpty());
}

void MainWindowTest::folderErrorReason_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("drive");
    QTest::addColumn<QString>("reason");
    // The rows pair a system error with the place where it happened: the same ENOENT means a
    // missing folder in one row and an unavailable drive in the next.
    QTest::newRow("no access") << EACCES << false << "acesso negado";
    QTest::newRow("folder gone") << ENOENT << false << "a pasta não existe mais";
    QTest::newRow("drive gone") << ENOENT << true << "a unidade não está disponível";
#ifdef ENOMEDIUM
    QTest::newRow("no medium") << ENOMEDIUM << true << "não há mídia na unidade";
#endif
    QTest::newRow("read error") << EIO << true << "erro de leitura na unidade";
    QTest::newRow("not a folder") << ENOTDIR << false << "não é uma pasta";
    // An error without a text of its own shows its number, so that the report still says
    // something. ELOOP stands for all such errors here.
    QTest::newRow("anything else")
        << ELOOP << false << QStringLiteral("a pasta não pôde ser lida (erro %1)").arg(ELOOP);
}

void MainWindowTest::folderErrorReason() {
    QFETCH(int, error);
    QFETCH(bool, drive);
    QFETCH(QString, reason);
    // The generic category gives the numbers their errno meaning on each system.
    const std::error_code code(error, std::generic_category());
    QCOMPARE(FolderErrorReason(code, drive ? FolderKind::Drive : FolderKind::Folder), reason);
}

void MainWindowTest::driveIndexFor() {
    // The first text of a drive is its root and the second the name shown. The card's root ends in
    // a separator, so it is also tried with paths that lack one.
    const std::vector<Drive> drives = {{"/", "/"}, {"/media/ana/CARTAO/", "/media/ana/CARTAO"}};
    QCOMPARE(DriveIndexFor(drives, QStringLiteral("/")), 0);
    QCOMPARE(DriveIndexFor(drives, QStringLiteral("/home/ana")), 0);
    QCOMPARE(DriveIndexFor(drives, QStringLiteral("/media/ana/CARTAO")), 1);
    // Both roots contain this path; the longer one must win, or the top folder would claim each
    // path.
    QCOMPARE(DriveIndexFor(drives, QStringLiteral("/media/ana/CARTAO/fotos")), 1);
    // Begins with the letters of the card's root but is another folder, so only whole path steps
    // may count.
    QCOMPARE(DriveIndexFor(drives, QStringLiteral("/media/ana/CARTAO2")), 0);

    const std::vector<Drive> listed = ListDrives();
    QVERIFY(!listed.empty());
    QCOMPARE(listed.front().root, QStringLiteral("/"));
}

void MainWindowTest::changingTheDrive() {
    QTemporaryDir card;
    QTemporaryDir start;
    WriteBmp(card.path() + QStringLiteral("/card.bmp"), kBlack);
    // A root that does not exist, for the drive that fails to open below.
    const QString gone = card.path() + QStringLiteral("-taken-out/");
    QDir::setCurrent(start.path());
    Window window;
    auto *drive1 = window.get<DriveList>("Drive1");
    // The lambda refers to these local folders, which were declared before the window and outlive
    // it.
    drive1->setDriveLister([&] {
        return std::vector<Drive>{{"/", "/"}, {card.path() + u'/', "cartao"}, {gone, "vazio"}};
    });
    QCOMPARE(drive1->currentText(), QStringLiteral("/"));

    // Emits the signal that Qt sends when a user picks an entry, without opening the popup.
    emit drive1->activated(1);
    QCOMPARE(window.get<FolderList>("Dir1")->folder(), card.path() + u'/');
    QCOMPARE(window.fileNames(), QStringList{"card.bmp"});
    QCOMPARE(drive1->currentText(), QStringLiteral("cartao"));

    // Back on the first drive, the folder last shown there.
    drive1->setCurrentIndex(0);
    // Setting the index alone sends no such signal, and a real choice does both, in this order.
    emit drive1->activated(0);
    QCOMPARE(window.get<FolderList>("Dir1")->folder(), start.path());

    // A drive that cannot be read: the lists stay where they were.
    drive1->setCurrentIndex(2);
    // The failed choice has already moved the box to the third entry, so the window has to put it
    // back as well as keep the lists.
    emit drive1->activated(2);
    QCOMPARE(window.warnings.size(), 1);
    QCOMPARE(window.warnings.first(),
             QStringLiteral("Não foi possível abrir a unidade %1: a unidade não está disponível.")
                 .arg(gone));
    // The box shows the drive of the folder still listed, not the one that was asked for.
    QCOMPARE(drive1->currentText(), QStringLiteral("/"));
    QCOMPARE(window.get<FolderList>("Dir1")->folder(), start.path());
}

void MainWindowTest::clickingAFileLoadsIt() {
    QTemporaryDir top;
    const QString folder = top.path() + QString::fromUtf8("/Ação");
    QVERIFY(QDir().mkpath(folder));
    WriteBmp(folder + QString::fromUtf8("/Coração.bmp"), kBlack);
    QDir::setCurrent(folder);
    Window window;
    // Converts before the file is chosen, so that there is code which loading might wrongly
    // replace.
    window.click("Command4");
    const QString codeBefore = window.form->codeText();

    window.clickFile(QString::fromUtf8("Coração.bmp"));
    // Row 48 was background before. A black point there shows that the new picture covers the
    // whole surface and that nothing of the old one is left.
    QCOMPARE(window.form->surface().Point(0, 48), kBlack);
    QCOMPARE(window.preview().pixelColor(0, 0), QColor(Qt::black));
    // Nothing else changes: the code and the buttons stay as they were.
    QCOMPARE(window.form->codeText(), codeBefore);
    QVERIFY(window.enabled("Command1"));
    QVERIFY(window.warnings.isEmpty());

    // A click on the file already chosen reads it again.
    WriteBmp(folder + QString::fromUtf8("/Coração.bmp"), kWhite);
    window.clickFile(QString::fromUtf8("Coração.bmp"));
    // The same file now holds another picture. The current row did not change, so the list has to
    // react to the click itself.
    QCOMPARE(window.form->surface().Point(0, 48), kWhite);

    // Changing the folder keeps the picture until another file is chosen.
    window.doubleClickFolder(top.path().section(u'/', -1));
    QCOMPARE(window.form->surface().Point(0, 48), kWhite);
}

void MainWindowTest::keyboardSelectionLoadsEachFile() {
    QTemporaryDir folder;
    WriteBmp(folder.path() + QStringLiteral("/1-black.bmp"), kBlack);
    // Three different colours, with a digit first in each name, so the point read below tells
    // which file the key reached.
    WriteBmp(folder.path() + QStringLiteral("/2-red.bmp"), MakePixelColor(255, 0, 0));
    WriteBmp(folder.path() + QStringLiteral("/3-white.bmp"), kWhite);
    QDir::setCurrent(folder.path());
    Window window;
    auto *file1 = window.get<FileList>("File1");
    file1->setFocus();
    // Taking the focus highlights no file, so nothing is loaded yet.
    QCOMPARE(window.form->surface().Point(20, 30), kBlack);
    // Qt would make the first row current when a list gets the focus by itself; here no name may
    // be chosen yet.
    QCOMPARE(file1->fileName(), QString());

    // The first key chooses the first file, as on the desktop, not the one after it.
    QTest::keyClick(file1, Qt::Key_Down);
    QCOMPARE(file1->fileName(), QStringLiteral("1-black.bmp"));
    QTest::keyClick(file1, Qt::Key_Down);
    QCOMPARE(file1->fileName(), QStringLiteral("2-red.bmp"));
    // The picture is checked after each further key, so moving through the list loads each file on
    // the way and not only the last.
    QCOMPARE(window.form->surface().Point(20, 30), MakePixelColor(255, 0, 0));
    QTest::keyClick(file1, Qt::Key_Down);
    QCOMPARE(window.form->surface().Point(20, 30), kWhite);
}

void MainWindowTest::failingLoadKeepsEverything_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << QByteArray() << "o arquivo está vazio";
    QTest::newRow("text") << QByteArray("not a picture at all") << "";
    // The length is given because the bytes contain zeros, at which a C string would end.
    QTest::newRow("truncated bitmap") << QByteArray("BM\x10\x00\x00\x00", 6) << "";
    // The content is only a mark for the test, which deletes the file after the window has listed
    // it; an absent file could not be clicked.
    QTest::newRow("file gone") << QByteArray("<remove>") << "o arquivo não existe";
}

void MainWindowTest::failingLoadKeepsEverything() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    // Sorts before the bad file and is red, so what stays after the failure can be told from the
    // start-up picture.
    const QString good = folder.path() + QStringLiteral("/a-good.bmp");
    const QString bad = folder.path() + QString::fromUtf8("/b-ruim ção.bmp");
    WriteBmp(good, MakePixelColor(255, 0, 0));
    WriteText(bad, content);
    QDir::setCurrent(folder.path());
    Window window;
    window.clickFile(QStringLiteral("a-good.bmp"));
    window.click("Command4");
    const QImage previewBefore = window.preview();
    const QString codeBefore = window.form->codeText();
    if (content == "<remove>")
        QVERIFY(QFile::remove(bad));

    window.clickFile(QString::fromUtf8("b-ruim ção.bmp"));
    QCOMPARE(window.warnings.size(), 1);
    const QString &message = window.warnings.first();
    // The loader's own reason, whatever it is, not a text of the window's.
    QCOMPARE(message, LoadFailureMessage(bad));
    // The rows without a reason only ask for agreement with the loader; the others also fix words
    // that the user should see.
    if (!reason.isEmpty())
        QVERIFY2(message.contains(reason), qPrintable(message));
    // A failing load must not show a half-read picture, and the surface behind the preview is
    // checked as well as the image.
    QCOMPARE(window.preview(), previewBefore);
    QCOMPARE(window.form->surface().Point(0, 0), MakePixelColor(255, 0, 0));
    QCOMPARE(window.form->codeText(), codeBefore);
    QVERIFY(window.enabled("Command1"));
    QVERIFY(window.enabled("Command3"));
}

void MainWindowTest::unreadableFileShowsTheSystemsReason() {
#ifdef Q_OS_UNIX
    // The permissions set below do not stop root, so the file would load and the test would fail
    // for no fault of the window.
    if (::geteuid() == 0)
        QSKIP("every file is readable to root");
#else
    QSKIP("a file is made unreadable here by its Unix mode");
#endif
    QTemporaryDir folder;
    const QString locked = folder.path() + QStringLiteral("/trancada.bmp");
    WriteBmp(locked, kBlack);
    // Leaves the owner the right to write but not to read. The folder can still be listed, so the
    // file appears and fails only when chosen.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    QDir::setCurrent(folder.path());
    Window window;
    window.clickFile(QStringLiteral("trancada.bmp"));
    QCOMPARE(window.warnings, QStringList{LoadFailureMessage(locked)});
    // The start-up picture is white at this corner and the file is black, so nothing of the file
    // has come through.
    QCOMPARE(window.form->surface().Point(0, 0), kWhite);
}

void MainWindowTest::namesFromTheDiskShowAsPlainText() {
    QTemporaryDir folder;
    // Tags in a file name would change the message's look if the box guessed its format. The name
    // has no slash, so it is a single valid name.
    const QString name =
        QStringLiteral("<h1><font color=red>ARQUIVO INFECTADO<br>ligue 0800 <img src=pic.png>.bmp");
    const QString path = folder.path() + u'/' + name;
    WriteText(path, "not a picture");
    QDir::setCurrent(folder.path());
    // The only window here with real message boxes, because the format of the box itself is under
    // test.
    Window window(Window::Messages::Shown);
    QCOMPARE(window.fileNames(), QStringList{name});

    ShownMessage shown;
    ReadNextMessageBox(shown);
    // Returns once the helper has closed the box, so the answers are complete on the next line.
    window.clickFile(name);
    QVERIFY(shown.seen);
    QCOMPARE(shown.format, Qt::PlainText);
    QCOMPARE(shown.labelFormat, Qt::PlainText);
    QCOMPARE(shown.text, LoadFailureMessage(path));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void MainWindowTest::droppedFileLoads() {
    QTemporaryDir folder;
    const QString picture = folder.path() + QString::fromUtf8("/Coração.bmp");
    WriteBmp(picture, kBlack);
    Window window;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(picture)});
    // The form and the code box are tried separately: a text box takes drops on its own and would
    // insert the file's name as text.
    for (QWidget *target :
         {static_cast<QWidget *>(window.form.get()), window.text2()->viewport()}) {
        // The file gets another colour for each target, so the second pass cannot succeed with the
        // picture left by the first.
        WriteBmp(picture, target == window.form.get() ? kBlack : MakePixelColor(0, 0, 255));
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // Qt sends the drop only to a widget that accepted the drag entering it, so the sequence
        // is the real one.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QCOMPARE(window.form->surface().Point(0, 0),
                 target == window.form.get() ? kBlack : MakePixelColor(0, 0, 255));
    }
    // The name was not typed into the code.
    QCOMPARE(window.form->codeText(), kWarningLine + QStringLiteral("\r\n"));

    // A folder dropped is no picture; the loader says why.
    mime.setUrls({QUrl::fromLocalFile(folder.path())});
    const QPoint at = window.form->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(window.form.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(window.form.get(), &drop);
    QCOMPARE(window.warnings, QStringList{LoadFailureMessage(folder.path())});
    // Still the blue of the last picture that loaded, so the failed drop changed nothing.
    QCOMPARE(window.form->surface().Point(0, 0), MakePixelColor(0, 0, 255));
}

void MainWindowTest::previewFollowsTheDesktopBackground() {
    // Row 48 lies below the start-up picture and shows the background.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, QColor(0x20, 0x40, 0x60));
    // Set before the window is built, which covers the colour read at start-up; the second half of
    // the test covers a later change.
    QApplication::setPalette(palette);
    Window window;
    QCOMPARE(window.form->surface().Point(10, 48), MakePixelColor(0x20, 0x40, 0x60));
    QCOMPARE(window.preview().pixelColor(10, 48), QColor(0x20, 0x40, 0x60));

    // A desktop whose colours change while the window is open.
    palette.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(palette);
    // Waited for, as the new palette may reach the window only through its event loop.
    QTRY_COMPARE(window.form->surface().Point(10, 48), kWhite);
    QCOMPARE(window.preview().pixelColor(10, 48), QColor(Qt::white));
}

void MainWindowTest::coloursReadOnTheDesktop_data() {
    // The name is for the screenshot of the dark desktop; the rows bring the palettes, and rows
    // without a name save none.
    testing::AddDesktopPaletteRows("main_window_dark.png");
}

void MainWindowTest::coloursReadOnTheDesktop() {
    QFETCH(QPalette, window);
    QFETCH(QPalette, menu);
    QFETCH(QString, screenshot);
    // Both palettes are replaced before the window is built, as it takes its colours from them.
    QApplication::setPalette(window);
    QApplication::setPalette(menu, "QMenu");
    Window form;
    form.click("Command4");
    // Half the range of gray between a text and what it is written on; a third for edges.
    const auto gap = [](const QColor &a, const QColor &b) {
        // The difference in lightness from 0 to 255, whatever the hue, since that is what makes a
        // text readable.
        return qAbs(qGray(a.rgb()) - qGray(b.rgb()));
    };
    const QPalette code = form.text2()->palette();
    QVERIFY(gap(code.color(QPalette::Text), code.color(QPalette::Base)) >= 128);
    const QPalette check1 = form.get<QCheckBox>("Check1")->palette();
    // Pins the background to the menus' colour first, so that the contrast below is measured
    // against the right one.
    QCOMPARE(check1.color(QPalette::Window), menu.color(QPalette::Window));
    QVERIFY(gap(check1.color(QPalette::WindowText), check1.color(QPalette::Window)) >= 128);

    QImage image(form.form->size(), QImage::Format_ARGB32);
    form.form->render(&image);
    const QRect preview = form.get<QWidget>("Picture1")->geometry();
    const QColor border = image.pixelColor(preview.topLeft());
    // Six pixels up and to the left, beyond the four that the focus mark's test allows for, and
    // clear of other controls.
    const QColor around = image.pixelColor(preview.topLeft() - QPoint(6, 6));
    QCOMPARE(around, window.color(QPalette::Window));
    // 255 / 3 = 85, the third that is asked for edges.
    QVERIFY(gap(border, around) >= 85);

    if (!screenshot.isEmpty()) {
        QVERIFY(QDir().mkpath(QStringLiteral(VELABRIN_SCREENSHOT_DIR)));
        QVERIFY(form.form->grab().save(QStringLiteral(VELABRIN_SCREENSHOT_DIR "/") + screenshot));
    }
}

// Runs `test` of this program again in a process of its own, with `alone` set in its
// environment: what a first frame costs shows only in a process where nothing drew before it.
void RunInProcessOfItsOwn(const QString &test, const QString &alone) {
    QProcess child;
    // Starts from this process's environment, so the child runs with the same platform settings,
    // and adds only the mark.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test looks for this variable and does its real work when it is set. Without it the child
    // would start another child in turn.
    environment.insert(alone, QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Errors and results come in one stream, so the failure message below shows them in the order
    // they were printed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {test});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // A crash has no useful exit code, so the kind of exit is checked as well. The child's output
    // is the message, as its failures are not seen otherwise.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

// Every plugin the window's first frame loads is opened and linked before the window shows. The
// frame is drawn in a process of its own: any picture read before it in this one, by another
// test, would have loaded them already.
void MainWindowTest::firstFrameLoadsNoImagePlugin() {
    const QString alone = QStringLiteral("VELABRIN_FIRST_FRAME_ALONE");
    if (qEnvironmentVariableIsSet(qPrintable(alone))) {
        // Were a plugin loaded already before the window exists, the check after the frame would
        // blame the window for it.
        QVERIFY(LoadedImagePlugins().isEmpty());
        Window window;
        window.form->grab();
        const QStringList loaded = LoadedImagePlugins();
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QLatin1String(", "))));
        // Ends the child's run; what follows is for the process that starts it.
        return;
    }
#ifndef Q_OS_LINUX
    // Elsewhere the list is empty whatever happens, and the test would pass without having looked.
    QSKIP("the loaded libraries are listed on Linux only");
#endif
    RunInProcessOfItsOwn(QStringLiteral("firstFrameLoadsNoImagePlugin"), alone);
}

// The start folder is watched once the first frame is drawn, and what changed in it before then
// still shows.
void MainWindowTest::folderWatchedFromTheFirstFrame() {
    QTemporaryDir folder;
    WriteBmp(folder.path() + QStringLiteral("/antes.bmp"), kWhite);
    QDir::setCurrent(folder.path());
    GeneratorState state;
    // Built without the Window helper, which shows the form at once; the test needs the time
    // between building and showing.
    Form1 form(state);
    auto *watcher = form.findChild<QFileSystemWatcher *>();
    QVERIFY(watcher);
    QCOMPARE(watcher->directories(), QStringList());
    // Written after the form has listed the folder and before it is shown, so no watch can report
    // it. Only a second reading can find it.
    WriteBmp(folder.path() + QStringLiteral("/depois.bmp"), kBlack);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(watcher->directories().contains(folder.path()));
    auto *file1 = form.findChild<FileList *>(QStringLiteral("File1"));
    QTRY_COMPARE(file1->count(), 2);
    // The new name sorts after the other, so it has to be in the second row.
    QCOMPARE(file1->item(1)->text(), QStringLiteral("depois.bmp"));
}

// The frames the window has drawn without the image-format plugins must be those the style
// draws, titled or not, and as tall as the window's frames, which are drawn in bands of rows.
void MainWindowTest::groupBoxFramesAsTheStyleDrawsThem_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QSize>("size");
    QTest::newRow("titled, Frame1's size")
        << QStringLiteral("Diretório da Imagem") << false << QSize(385, 161);
    QTest::newRow("titled, Frame2's size") << QStringLiteral("Código") << false << QSize(249, 81);
    QTest::newRow("untitled, Frame4's size") << QString() << false << QSize(777, 265);
    // No window frame looks like this one; it makes sure that the replacement handles the check
    // box where a title would be.
    QTest::newRow("untitled with a check box") << QString() << true << QSize(249, 81);
}

void MainWindowTest::groupBoxFramesAsTheStyleDrawsThem() {
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    QFETCH(QSize, size);
    // In the window's font, whose height says where a titled frame starts.
    Window window;
    // Makes a new box for each drawing, alike but for the one call, so that nothing drawn first
    // can influence the second.
    const auto drawn = [&](bool withoutPlugins) {
        QGroupBox box(title);
        box.setCheckable(checkable);
        box.setFont(window.form->font());
        box.resize(size);
        if (withoutPlugins)
            DrawFrameWithoutImagePlugins(box);
        return box.grab().toImage();
    };
    // The whole pictures are compared, so a single pixel of another shade in the frame fails the
    // test.
    QCOMPARE(drawn(true), drawn(false));
}

void MainWindowTest::screenshots() {
    // For people to look at; nothing is compared.
    QVERIFY(QDir().mkpath(QStringLiteral(VELABRIN_SCREENSHOT_DIR)));
    Window window;
    QVERIFY(window.form->grab().save(QStringLiteral(VELABRIN_SCREENSHOT_DIR "/main_window.png")));
    window.click("Command4");
    QVERIFY(window.form->grab().save(
        QStringLiteral(VELABRIN_SCREENSHOT_DIR "/main_window_converted.png")));
    // The widest title in the form box, and what the form disables.
    window.choose("gfx");
    // Converts after each change, so that the picture shows the code and the controls in the same
    // state.
    window.click("Command4");
    QVERIFY(
        window.form->grab().save(QStringLiteral(VELABRIN_SCREENSHOT_DIR "/main_window_gfx.png")));
    // A larger display's picture shrunk into the preview, and its mounting.
    window.choose("c");
    window.pickDisplay("ssd1306-128x64");
    window.pickMounting(2);
    window.click("Command4");
    QVERIFY(window.form->grab().save(
        QStringLiteral(VELABRIN_SCREENSHOT_DIR "/main_window_ssd1306.png")));
}

// Defines main() with an application object that has widgets. The moc file after it is needed
// because the class with Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
