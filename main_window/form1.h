#pragma once

#include "animation_frames.h"
#include "code_forms.h"
#include "conversion_request.h"
#include "display_description.h"
#include "display_mounting.h"
#include "folder_paths.h"
#include "generator_state.h"
#include "picture_surface.h"
#include "window_text.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace velabrin {

class DriveList;
class FileList;
class FolderList;
class PictureBox;
struct Drive;

// The main window: the image browser, the preview, the code options and commands, and the code
// box. Every control carries its name as its object name.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // 11670 × 6360 twips at 15 twips per pixel.
    static constexpr int kClientWidth = 778;
    static constexpr int kClientHeight = 424;
    static constexpr const char *kWarning =
        "Atenção: Este programa só converte imagens preto e branco.";

    // The generator's working values are the program's, kept by main() for its whole run.
    explicit Form1(GeneratorState &state, QWidget *parent = nullptr);
    ~Form1() override;

    // The picture chosen, on the window's background, without the text.
    const PictureSurface &surface() const { return m_surface; }
    // What the preview shows and the conversion reads: the picture, with the text over it when
    // there is text.
    const PictureSurface &convertedSurface() const { return m_text ? m_textSurface : m_surface; }
    // What the code box holds, with CR LF line breaks: what the copy command puts on the
    // clipboard.
    QString codeText() const;

    // Loads a picture into the preview as a click in the file list does. On failure the preview
    // keeps its picture and the user is told why.
    bool loadPicture(const QString &path);

    // Puts text on the clipboard; false when the clipboard could not be taken.
    using ClipboardWriter = std::function<bool(const QString &text)>;
    void setClipboardWriter(ClipboardWriter writer) { m_clipboardWriter = std::move(writer); }
    // Shows a warning to the user; a message box unless replaced.
    using MessageSink = std::function<void(const QString &text)>;
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    // Asks where to save the raw bytes, starting from `suggested`; an empty answer is a cancel.
    // A save dialog unless replaced.
    using SavePathAsker = std::function<QString(const QString &suggested)>;
    void setSavePathAsker(SavePathAsker asker) { m_savePathAsker = std::move(asker); }

signals:
    void helpRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Saved: the box tells where the raw bytes went, which is no code to copy.
    enum class CodeState { StartUp, Converted, Saved, Cleared };
    class WindowCodeOptions;

    void createControls();
    void setTabOrder();
    void Form_Load();

    void Command4_Click();
    void Command1_Click();
    void Command3_Click();
    void Combo1_Click(int index);
    void displayChosen();
    void languageChosen(Language language);
    void Drive1_Change(const Drive &drive);
    void Dir1_Change(const QString &folder);
    void File1_Click(const QString &name);
    void showPictureMenu(const QPoint &globalPosition);
    void askForText();
    void setText(const WindowText &text);
    void removeText();
    // The next or the previous frame, going round from the last to the first and back.
    void stepFrame(bool forward);
    void showFrame(std::size_t index);

    bool openFolder(const QString &folder, std::error_code &error);
    void startWatching();
    void watchFolder(const QString &folder);
    void refreshFolder();
    void updateActions();
    // Why the entry of a choice would not do together with the other two; nothing when it would.
    std::optional<QString> entryProblem(const FormChoice &choice, const DisplayDescription &display,
                                        const Mounting &mounting) const;
    const FormChoice &chosenForm() const;
    const DisplayDescription &chosenDisplay() const;
    const Mounting &chosenMounting() const;
    // The request the controls make with `choice` for the form, the display and the mounting.
    ConversionRequest requestFor(const FormChoice &choice, const DisplayDescription &display,
                                 const Mounting &mounting) const;
    ConversionRequest request() const;
    void showCode(const QString &code, CodeState state);
    void saveRawBytes(const ConversionRequest &request);
    void keepReadingCorner();
    // Reads the picture again for a larger corner; why it could not, if it could not.
    std::optional<std::string> readAgain(CornerSize corner);
    void surfaceChanged();
    void updateSurfaceBackground();
    void applyMenuColour();
    void centreOnScreen();
    void warn(const QString &text);

    GeneratorState &m_state;
    PictureSurface m_surface;
    // Where the shown picture came from, to read it again when a larger display needs more of it
    // than was kept; empty for the start-up picture.
    QString m_picturePath;
    // Written over every picture, for whichever display is chosen, until it is removed.
    std::optional<WindowText> m_text;
    // The animation's frames, the surface showing the one at m_frame; empty for a still picture.
    std::vector<AnimationFrame> m_frames;
    std::size_t m_frame = 0;
    // In the preview's menu, with Page Down and Page Up while the preview has the focus.
    QAction *m_nextFrame = nullptr;
    QAction *m_previousFrame = nullptr;
    GlyphFont m_textFont;
    PictureSurface m_textSurface;
    CodeState m_codeState = CodeState::StartUp;
    ClipboardWriter m_clipboardWriter;
    MessageSink m_messageSink;
    SavePathAsker m_savePathAsker;
    bool m_centred = false;
    // The shown folder is watched from the first frame on; see startWatching().
    bool m_watching = false;
    bool m_watchRequested = false;
    // What the lists show, so that a change that leaves the folder's names as they were (a
    // picture rewritten in place) does not fill them again.
    FolderContents m_shownContents;
    // The folder last shown on each drive, as the desktop keeps a current folder per drive.
    QHash<QString, QString> m_driveFolders;
    QFileSystemWatcher *m_folderWatcher = nullptr;
    QTimer *m_refreshTimer = nullptr;
    // Option1 and Option2, which a form other than the tables leaves both unchecked.
    QButtonGroup *m_language = nullptr;

    // The controls keep the numbered names the program has always had; each one's role:
    QGroupBox *m_Frame1 = nullptr;     // "Diretório da Imagem": the image browser
    DriveList *m_Drive1 = nullptr;     // the drives
    FolderList *m_Dir1 = nullptr;      // the folders of the chosen drive
    FileList *m_File1 = nullptr;       // the pictures of the chosen folder
    QGroupBox *m_Frame2 = nullptr;     // "Código": the commands
    QPushButton *m_Command4 = nullptr; // "Converter Imagem"
    QPushButton *m_Command1 = nullptr; // "Copia Código"
    QPushButton *m_Command3 = nullptr; // "Limpar Código"
    QPushButton *m_Command2 = nullptr; // "Ajuda"
    QGroupBox *m_Frame3 = nullptr;     // the code's options
    QRadioButton *m_Option1 = nullptr; // C
    QRadioButton *m_Option2 = nullptr; // assembler
    QCheckBox *m_Check4 = nullptr;     // "Somente Código da Imagem": the values alone
    QCheckBox *m_Check1 = nullptr;     // "Inverter Imagem"
    QRadioButton *m_Option3 = nullptr; // hexadecimal
    QRadioButton *m_Option4 = nullptr; // decimal
    PictureBox *m_Picture1 = nullptr;  // the preview, the surface the conversion reads
    // The form of the code: the program's tables, in step with Option1 and Option2, or one of the
    // core's other forms.
    QComboBox *m_Combo1 = nullptr;
    QComboBox *m_Combo2 = nullptr;     // the display the code is for
    QComboBox *m_Combo3 = nullptr;     // how that display is mounted: turned, mirrored
    QGroupBox *m_Frame4 = nullptr;     // around the code box
    QPlainTextEdit *m_Text2 = nullptr; // the code box
};

} // namespace velabrin
