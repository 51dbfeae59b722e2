/*
 * Drives a real Form1 window with key presses and mouse clicks, then compares its preview, menu,
 * tool tip and generated code with what the core functions give for the same file. The expected
 * side runs from CoreFrames, which decodes the GIF, through Shown or CoreCode, which put a frame
 * on a white PictureSurface. The actual side goes through Window, a helper that owns the form,
 * collects its messages and operates its controls. The palette has to be set to white before a
 * window is made, and a picture loaded before stepping means anything. The temporary folder of
 * pictures is shared by the tests, while each test builds its own Window.
 */
#include "animation_frames.h"
#include "bmp_writer.h"
#include "builtin_fonts.h"
#include "conversion_request.h"
#include "display_catalog.h"
#include "display_choices.h"
#include "display_reading.h"
#include "folder_paths.h"
#include "form1.h"
#include "gif_animation.h"
#include "gif_fixture.h"
#include "input_file.h"
#include "picture_box.h"
#include "picture_decoding.h"
#include "text_dialog.h"
#include "text_picture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

using namespace velabrin;

namespace {

// The data folder macro must expand to a string literal, since it is joined to the rest of the
// path at compile time. stepsThroughTheFrames relies on this file having ten frames.
const QString kFixture = QStringLiteral(VELABRIN_TEST_DATA_DIR "/animation/dez_quadros.gif");

// Holds its own copy of the picture, so a frame stays usable after the decoder's callback has
// returned.
struct CoreFrame {
    Picture picture;
    int delayMs;
};

// The frames as the core composes them, keeping the corner `request` reads.
std::vector<CoreFrame> CoreFrames(const QString &path, const ConversionRequest &request) {
    // Trouble here ends the program through qFatal, because QVERIFY returns without a value and so
    // cannot be used in a function that returns one.
    auto opened = InputFile::Open(ToFilesystemPath(path));
    if (!std::holds_alternative<InputFile>(opened))
        qFatal("cannot open %s", qPrintable(path));
    // The opened file is moved into the source, so `opened` must not be read after this.
    FileByteSource source(std::move(std::get<InputFile>(opened)));
    std::vector<CoreFrame> frames;
    const auto failure = DecodeGifFrames(source, PictureExtent::SurfaceCorner,
                                         ReadingCorner(request.display, request.mounting),
                                         [&frames](const Picture &frame, int delayMs) {
                                             // `frame` is a reference lent for the duration of the
                                             // call; the braces copy it into the vector. Returning
                                             // an empty optional reports no failure, so a failure
                                             // seen below comes from the decoder itself.
                                             frames.push_back({frame, delayMs});
                                             return std::optional<LoadFailure>{};
                                         });
    if (failure)
        qFatal("the core does not decode %s: %s", qPrintable(path), failure->reason.c_str());
    return frames;
}

// What the preview shows of a picture on a white background.
QImage Shown(const Picture &picture, const ConversionRequest &request) {
    // The corner must be the one CoreFrames kept, hence the same request in both calls. White
    // matches the palette that init() sets for the window.
    PictureSurface surface(kWhite, ReadingCorner(request.display, request.mounting));
    surface.SetPicture(picture);
    // QImage equality covers size and format as well as pixels, so this image has to agree with
    // the preview's in all three.
    QImage image(surface.width(), surface.height(), QImage::Format_RGB32);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const PixelColor color = surface.Point(x, y);
            // PixelColor keeps red in its lowest byte, the reverse of qRgb's layout: 0x112233
            // becomes qRgb(0x33, 0x22, 0x11).
            image.setPixel(x, y, qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
        }
    return image;
}

// The code the core writes for the picture, as the window shows it.
QString CoreCode(const ConversionRequest &request, const Picture &picture) {
    PictureSurface surface(kWhite, ReadingCorner(request.display, request.mounting));
    surface.SetPicture(picture);
    // The form decides how the bytes become text. A lone byte 0xE7 is "ç" in Latin-1 but malformed
    // in UTF-8, which fromStdString expects for the other forms, so decoding the tables that way
    // would spoil the comparison.
    const std::string code = Convert(request, surface).code;
    // The tables are Latin-1, as the window shows them.
    return request.form == CodeForm::Tables
               ? QString::fromLatin1(code.data(), qsizetype(code.size()))
               : QString::fromStdString(code);
}

// `display` must be a name the catalog knows, as the result is dereferenced directly. The other
// fields keep their defaults, which therefore have to match a freshly opened window.
ConversionRequest RequestFor(const char *display) {
    ConversionRequest request;
    request.display = *DisplayNamed(display);
    return request;
}

QString FrameDescription(std::size_t index, std::size_t count, int delayMs) {
    // Indexes count from 0 and the text from 1: index 9 of 10 reads "quadro 10 de 10".
    return QStringLiteral("quadro %1 de %2 · %3 ms").arg(index + 1).arg(count).arg(delayMs);
}

// A GIF of black-and-white frames that cover the screen, 100 ms each: every pixel white but for
// the columns `dark` names.
QString WriteGif(const QString &path, int width, int height, int frames,
                 const std::function<bool(int frame, int x)> &dark) {
    testing::AnimatedGifDraft draft;
    draft.width = width;
    draft.height = height;
    draft.globalTable = {{255, 255, 255}, {0, 0, 0}};
    for (int k = 0; k < frames; ++k) {
        testing::GifFrameDraft frame;
        frame.width = width;
        frame.height = height;
        // GIF delays are in hundredths of a second, so 10 gives the 100 ms that the tool tip
        // reports.
        frame.delay = 10;
        // Table entry 1 is black and 0 is white. `k` is captured by value because the lambda
        // outlives its loop turn; `dark` can be a reference because the GIF is encoded before this
        // function returns.
        frame.index = [k, &dark](int x, int) { return std::uint8_t(dark(k, x) ? 1 : 0); };
        draft.frames.push_back(std::move(frame));
    }
    testing::WriteBytes(ToFilesystemPath(path), testing::WriteAnimatedGif(draft));
    return path;
}

// `state` is declared before `form` because the form is built from it, and members are initialized
// in declaration order; they are destroyed in reverse, so the state outlives the form. The message
// sink captures `this`, so a Window must stay where it was constructed.
struct Window {
    GeneratorState state;
    std::unique_ptr<Form1> form = std::make_unique<Form1>(state);
    QStringList warnings;

    Window() {
        // Installed before show(), so that messages raised while the window opens are recorded too
        // and appear in the tests' checks of `warnings`.
        form->setMessageSink([this](const QString &text) { warnings.append(text); });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // setFocus() gives a widget the keyboard focus only within the active window, and the
        // preview's keys depend on that focus.
        QApplication::setActiveWindow(form.get());
    }

    template <typename T> T *get(const char *name) const {
        // Matches both object name and type, so a control of the right name but another class
        // counts as missing and stops the run.
        T *widget = form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    PictureBox *preview() const { return get<PictureBox>("Picture1"); }
    QImage shown() const { return preview()->shownImage(); }
    void convert() const { QTest::mouseClick(get<QPushButton>("Command4"), Qt::LeftButton); }
    // Selects as a keyboard user would: Home goes to the first entry, then Down once per entry, so
    // index 3 takes three presses and passes through entries 1 and 2, each becoming current on the
    // way. An entry that does not exist gives index -1; the count bounds the loop and the final
    // comparison fails.
    void pick(const char *name, const char *entry) const {
        auto *combo = get<QComboBox>(name);
        const int index = combo->findText(QString::fromUtf8(entry));
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->currentIndex() != index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), index);
    }

    // The preview's menu, opened with Shift+F10 as a keyboard user does.
    QMenu *menu() const {
        // The menu is returned still open. The caller has to close it or choose an entry, or the
        // popup would still be there for the next step.
        preview()->setFocus();
        QTest::keyClick(preview(), Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            qFatal("the preview's menu did not open");
        return menu;
    }
    // Each entry of the menu with whether it can be chosen.
    QList<std::pair<QString, bool>> menuEntries() const {
        // Texts and states are copied before the menu closes, so the list does not depend on the
        // menu's lifetime. Separators are left out, which is why the expected lists have none.
        QMenu *opened = menu();
        QList<std::pair<QString, bool>> entries;
        for (const QAction *action : opened->actions())
            if (!action->isSeparator())
                entries.append({action->text(), action->isEnabled()});
        opened->close();
        return entries;
    }

    // A step through the menu (its entry's letter) or with the key the preview answers.
    enum class Way { Menu, Keys };
    // P and A are the mnemonics in "&Próximo quadro" and "Quadro &anterior", so changing those
    // labels changes the keys needed here. The check that no popup remains shows that the letter
    // did choose an entry.
    void step(Way way, bool forward) const {
        if (way == Way::Menu) {
            QTest::keyClick(menu(), forward ? Qt::Key_P : Qt::Key_A);
            QVERIFY(!QApplication::activePopupWidget());
        } else {
            preview()->setFocus();
            QTest::keyClick(preview(), forward ? Qt::Key_PageDown : Qt::Key_PageUp);
        }
    }

    // The dialog is looked up after the key press returns, so this works only while the dialog is
    // opened without a nested event loop of its own. Nothing but the text is entered; font and
    // position stay as the dialog offers them.
    void writeText(const QString &text) const {
        QTest::keyClick(menu(), Qt::Key_T);
        auto *dialog = qobject_cast<TextDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("the text dialog did not open");
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(QStringLiteral("texto")), text);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // Objects released with deleteLater() wait for an event loop, and none need run before the
        // next step. Flushing those deletions here keeps a closed dialog from being found later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Compared exactly, in order and with the mnemonic ampersands. Without frames the two stepping
// entries stay visible but disabled.
const QList<std::pair<QString, bool>> kStillMenu = {{QStringLiteral("Escrever &texto…"), true},
                                                    {QStringLiteral("&Próximo quadro"), false},
                                                    {QStringLiteral("Quadro &anterior"), false}};
const QList<std::pair<QString, bool>> kAnimationMenu = {{QStringLiteral("Escrever &texto…"), true},
                                                        {QStringLiteral("&Próximo quadro"), true},
                                                        {QStringLiteral("Quadro &anterior"), true}};

} // namespace

// Lets the test data tables carry the enum through QVariant. The macro specializes a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Window::Way)

class AnimationWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void stepsThroughTheFrames_data();
    void stepsThroughTheFrames();
    void conversionReadsTheFrameShown_data();
    void conversionReadsTheFrameShown();
    void anotherPictureStartsAtItsFirstFrame();
    void stillPicturesHaveNoFrames_data();
    void stillPicturesHaveNoFrames();
    void refusedAnimationShowsItsFirstFrame_data();
    void refusedAnimationShowsItsFirstFrame();
    void largerDisplayKeepsTheFrameShown();
    void keptFramesAreBounded();

private:
    // Deleted with its contents when the test object is destroyed. Tests share it, so file names
    // must differ unless the contents agree, as with busy.bmp, which two tests write identically.
    QTemporaryDir m_pictures;
};

void AnimationWindowTest::initTestCase() {
    // A failure in initTestCase keeps Qt Test from running the test functions, none of which could
    // write its pictures without this folder.
    QVERIFY(m_pictures.isValid());
}

void AnimationWindowTest::init() {
    // The surface's background comes from the desktop.
    QPalette palette = QApplication::palette();
    // Shown and CoreCode paint on kWhite; under a dark desktop theme the window's background would
    // differ from theirs. init() runs before each data row, so every Window is created with this
    // palette.
    palette.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(palette);
    // The window starts in the current folder.
    QDir::setCurrent(m_pictures.path());
}

void AnimationWindowTest::stepsThroughTheFrames_data() {
    QTest::addColumn<Window::Way>("way");
    QTest::newRow("menu") << Window::Way::Menu;
    QTest::newRow("Page Down and Page Up") << Window::Way::Keys;
}

// Forward twice, back to the first, and round the ends both ways.
void AnimationWindowTest::stepsThroughTheFrames() {
    QFETCH(Window::Way, way);
    const ConversionRequest request = RequestFor("lph7xxx");
    const std::vector<CoreFrame> frames = CoreFrames(kFixture, request);
    // The step table below has 9 as the last index, so it holds only for ten frames.
    QCOMPARE(frames.size(), std::size_t{10});
    // Neighbouring frames must look different, or a step that did nothing would pass the image
    // comparisons.
    QVERIFY(Shown(frames[0].picture, request) != Shown(frames[1].picture, request));
    QVERIFY(Shown(frames[1].picture, request) != Shown(frames[2].picture, request));

    Window window;
    QVERIFY(window.form->loadPicture(kFixture));
    QCOMPARE(window.warnings, QStringList());
    // The first frame, as the window showed an animated GIF before it could step through it.
    const LoadResult still = LoadBitmapFile(ToFilesystemPath(kFixture));
    QVERIFY(still);
    QCOMPARE(window.shown(), Shown(still.picture(), request));
    QCOMPARE(window.menuEntries(), kAnimationMenu);
    // Each pair is a direction and the index it must lead to. Starting from 0 the path is 1, 2, 1,
    // 0, then back past the start to 9 and forward past the end to 0.
    const std::pair<bool, std::size_t> steps[] = {{true, 1},  {true, 2},  {false, 1},
                                                  {false, 0}, {false, 9}, {true, 0}};
    std::size_t shown = 0;
    for (const auto &[forward, index] : steps) {
        // Checked before the step as well, so that a change of frame caused by reading the menu or
        // tool tip is not taken for the step's result.
        QCOMPARE(window.shown(), Shown(frames[shown].picture, request));
        window.step(way, forward);
        shown = index;
        QCOMPARE(window.shown(), Shown(frames[shown].picture, request));
        const QString description = FrameDescription(shown, frames.size(), frames[shown].delayMs);
        QCOMPARE(window.preview()->toolTip(), description);
        QCOMPARE(window.preview()->accessibleDescription(), description);
    }
}

void AnimationWindowTest::conversionReadsTheFrameShown_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("form");
    // An empty text means that the text dialog is not opened in this row.
    QTest::newRow("the program's tables") << QString() << "c";
    QTest::newRow("an array for C") << QString() << "stdint";
    QTest::newRow("text written on the first frame, over the third") << "Oi"
                                                                     << "c";
}

void AnimationWindowTest::conversionReadsTheFrameShown() {
    QFETCH(QString, text);
    QFETCH(QString, form);
    ConversionRequest request = RequestFor("lph7xxx");
    // One choice supplies the request's form and language and the title picked in the window, so
    // both sides generate the same kind of code.
    const FormChoice choice = *FormChoiceNamed(form.toStdString());
    request.form = choice.form;
    request.language = choice.language;
    const std::vector<CoreFrame> frames = CoreFrames(kFixture, request);

    Window window;
    window.pick("Combo1", choice.title);
    QVERIFY(window.form->loadPicture(kFixture));
    if (!text.isEmpty())
        window.writeText(text);
    // The text, if any, was entered on frame 0. Two steps lead to frame 2, where it must still be
    // laid over the new picture.
    window.step(Window::Way::Keys, true);
    window.step(Window::Way::Keys, true);
    window.convert();

    Picture expected = frames[2].picture;
    // Rebuilds the expected picture in display pixels: the third frame as the glass shows it, the
    // text drawn into `glass` in place, then back to a picture. The small font and the default
    // TextPlacement must equal what the dialog starts with, since writeText changes neither.
    if (!text.isEmpty()) {
        DisplayPixels glass = GlassOf(request, expected);
        DrawText(glass, *BuiltinFont(kSmallFontWord), text.toStdU32String(), TextPlacement{});
        expected = PictureShowing(request, glass);
    }
    QCOMPARE(window.warnings, QStringList());
    QCOMPARE(window.form->codeText(), CoreCode(request, expected));
}

void AnimationWindowTest::anotherPictureStartsAtItsFirstFrame() {
    const ConversionRequest request = RequestFor("lph7xxx");
    const std::vector<CoreFrame> frames = CoreFrames(kFixture, request);
    const QString still = m_pictures.filePath(QStringLiteral("busy.bmp"));
    testing::WriteBytes(ToFilesystemPath(still), testing::MakeBusyBmp(84, 48));

    Window window;
    QVERIFY(window.form->loadPicture(kFixture));
    window.step(Window::Way::Keys, true);
    window.step(Window::Way::Keys, true);
    // Loading a still picture while at frame 2 must drop the animation: the description empties
    // and the stepping entries are disabled.
    QVERIFY(window.form->loadPicture(still));
    QCOMPARE(window.preview()->toolTip(), QString());
    QCOMPARE(window.menuEntries(), kStillMenu);

    // Loading the same path again after a step must also go back to frame 0 instead of keeping the
    // position reached.
    QVERIFY(window.form->loadPicture(kFixture));
    window.step(Window::Way::Keys, true);
    QVERIFY(window.form->loadPicture(kFixture));
    QCOMPARE(window.shown(), Shown(frames[0].picture, request));
    QCOMPARE(window.preview()->toolTip(), FrameDescription(0, frames.size(), frames[0].delayMs));
}

void AnimationWindowTest::stillPicturesHaveNoFrames_data() {
    QTest::addColumn<QString>("picture");
    // An empty name loads nothing, so the window keeps the picture it opened with.
    QTest::newRow("the start-up picture") << QString();
    QTest::newRow("a bitmap") << "busy.bmp";
    QTest::newRow("a GIF of one frame") << "um_quadro.gif";
}

void AnimationWindowTest::stillPicturesHaveNoFrames() {
    QFETCH(QString, picture);
    Window window;
    if (picture.endsWith(QLatin1String(".bmp"))) {
        testing::WriteBytes(ToFilesystemPath(m_pictures.filePath(picture)),
                            testing::MakeBusyBmp(84, 48));
        QVERIFY(window.form->loadPicture(m_pictures.filePath(picture)));
    } else if (!picture.isEmpty()) {
        WriteGif(m_pictures.filePath(picture), 84, 48, 1, [](int, int x) { return x % 3 == 0; });
        QVERIFY(window.form->loadPicture(m_pictures.filePath(picture)));
    }
    const QImage before = window.shown();
    QCOMPARE(window.menuEntries(), kStillMenu);
    // With nothing to step through, both keys must leave the picture alone and raise no message.
    window.step(Window::Way::Keys, true);
    window.step(Window::Way::Keys, false);
    QCOMPARE(window.shown(), before);
    QCOMPARE(window.preview()->toolTip(), QString());
    QCOMPARE(window.warnings, QStringList());
}

void AnimationWindowTest::refusedAnimationShowsItsFirstFrame_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    testing::AnimatedGifDraft draft;
    draft.width = 2;
    draft.globalTable = {{255, 255, 255}, {0, 0, 0}};
    testing::GifFrameDraft frame;
    frame.width = 2;
    frame.index = [](int x, int) { return std::uint8_t(x == 0 ? 1 : 0); };
    // One frame over the limit. The frames are identical because only their number matters in this
    // row.
    draft.frames.assign(kMostFrames + 1, frame);
    const std::vector<std::uint8_t> tooLong = testing::WriteAnimatedGif(draft);
    QTest::newRow("more frames than the most")
        << QByteArray(reinterpret_cast<const char *>(tooLong.data()), qsizetype(tooLong.size()))
        << int(BitmapError::PictureTooLarge);
    // Cut in its second frame: the first is whole.
    draft.frames.resize(1);
    // Encoding just the first frame and taking off the one-byte GIF trailer gives the offset where
    // the second frame starts in `tooLong`. This needs the writer to produce the same leading
    // bytes for both drafts. Keeping 12 bytes beyond that offset ends the data inside the second
    // frame.
    const std::size_t firstFrameEnd = testing::WriteAnimatedGif(draft).size() - 1;
    QTest::newRow("cut in its second frame")
        << QByteArray(reinterpret_cast<const char *>(tooLong.data()), qsizetype(firstFrameEnd + 12))
        << int(BitmapError::PixelDataTruncated);
}

// An animation the core refuses shows its first frame, as any GIF's, and says why it goes no
// further.
void AnimationWindowTest::refusedAnimationShowsItsFirstFrame() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    const QString path = m_pictures.filePath(QStringLiteral("recusada.gif"));
    testing::WriteBytes(ToFilesystemPath(path),
                        std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // Points into `bytes` without copying, so the array must stay unchanged while the scan runs.
    MemoryByteSource source(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                            std::size_t(bytes.size()));
    AnimationScreen screen;
    const auto refusal = ScanGifAnimation(source, screen);
    QVERIFY(refusal);
    // Makes sure the data is refused for the row's intended cause, before the window's reaction is
    // judged.
    QCOMPARE(int(refusal->error), error);

    Window window;
    // Loading still succeeds: the refusal costs the later frames, not the picture. Exactly one
    // message must follow, built from the same reason the core gave.
    QVERIFY(window.form->loadPicture(path));
    QCOMPARE(window.warnings,
             QStringList{QStringLiteral("A imagem %1 aparece só no primeiro quadro: %2.")
                             .arg(QDir::toNativeSeparators(path),
                                  QString::fromStdString(refusal->reason))});
    // Column 0 was drawn with table entry 1, black, and column 1 with entry 0, white, so these two
    // pixels identify the first frame.
    QCOMPARE(window.shown().pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(window.shown().pixel(1, 0), qRgb(255, 255, 255));
    QCOMPARE(window.menuEntries(), kStillMenu);
}

// Frames kept for the LCD's corner are too small for a larger display: they are read again, and
// the frame shown stays the one the user stepped to.
void AnimationWindowTest::largerDisplayKeepsTheFrameShown() {
    const char *larger = "ssd1306-128x64";
    const ConversionRequest request = RequestFor(larger);
    // The frames differ only beyond the LCD's corner.
    const QString path = WriteGif(m_pictures.filePath(QStringLiteral("larga.gif")), 200, 100, 3,
                                  [](int frame, int x) { return x == 100 + frame; });
    const std::vector<CoreFrame> frames = CoreFrames(path, request);

    Window window;
    QVERIFY(window.form->loadPicture(path));
    // One step back from frame 0 wraps round to frame 2, the position that must survive the change
    // of display.
    window.step(Window::Way::Keys, false);
    window.pick("Combo2", DisplayNamed(larger)->name);
    QCOMPARE(window.warnings, QStringList());
    QCOMPARE(window.shown(), Shown(frames[2].picture, request));
    QCOMPARE(window.preview()->toolTip(), FrameDescription(2, 3, frames[2].delayMs));
}

// The generated main needs just the class, so it may come before the last test's definition. The
// moc include at the end has to follow the class declaration.
QTEST_MAIN(AnimationWindowTest)
// The window keeps every frame's corner: the LCD's for the most frames an animation may have,
// but a long animation of a large display's corner is refused before any frame is decoded.
void AnimationWindowTest::keptFramesAreBounded() {
    testing::AnimatedGifDraft draft;
    draft.width = 200;
    draft.height = 200;
    draft.globalTable = {{255, 255, 255}, {0, 0, 0}};
    // At 84 by 49 the 500 frames come to 2,058,000 pixels; at 200 by 200 they come to 20,000,000.
    // The file is the same in both calls, so the refusal can depend only on the corner asked for.
    draft.frames.resize(500);
    const std::filesystem::path path = ToFilesystemPath(m_pictures.filePath("longa.gif"));
    testing::WriteBytes(path, testing::WriteAnimatedGif(draft));
    std::vector<AnimationFrame> frames;
    QVERIFY(!ReadAnimationFrames(path, CornerSize{84, 49}, frames));
    QCOMPARE(frames.size(), std::size_t{500});
    // `frames` still holds the 500 from the first call. Passing it again shows that a refusal
    // leaves the list empty and not with old frames.
    const auto refusal = ReadAnimationFrames(path, CornerSize{200, 200}, frames);
    QVERIFY(refusal);
    QCOMPARE(int(refusal->error), int(BitmapError::PictureTooLarge));
    QVERIFY(frames.empty());
}

#include "animation_window_test.moc"
