#include "form1.h"

#include "code_forms.h"
#include "code_options.h"
#include "code_text.h"
#include "desktop_look.h"
#include "display_catalog.h"
#include "display_choices.h"
#include "display_reading.h"
#include "generator.h"
#include "group_box_frames.h"
#include "image_browser.h"
#include "output_file.h"
#include "picture_box.h"
#include "picture_decoding.h"
#include "preview_pointer.h"
#include "program_fonts.h"
#include "program_images.h"
#include "sample_picture.h"
#include "text_dialog.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>

namespace velabrin {

namespace {

constexpr int kTwipsPerPixel = 15;

// The start-up picture, keeping the corner the chosen display reads.
LoadResult SampleKeeping(CornerSize corner) {
    return DecodePicture(SamplePicture().data(), SamplePicture().size(),
                         PictureExtent::SurfaceCorner, corner);
}

QRect Twips(int left, int top, int width, int height) {
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                 height / kTwipsPerPixel);
}

PixelColor ToPixelColor(const QColor &color) {
    return MakePixelColor(static_cast<std::uint8_t>(color.red()),
                          static_cast<std::uint8_t>(color.green()),
                          static_cast<std::uint8_t>(color.blue()));
}

// The first local file among dragged URLs, or nothing.
QString DroppedFile(const QMimeData *mime) {
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

bool PutOnSystemClipboard(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    clipboard->setText(text);
    // Qt reports no failure when another program holds the clipboard; reading back does.
    return clipboard->text() == text;
}

template <typename Widget>
Widget *Make(QWidget *parent, const char *name, const QRect &place, const QString &toolTip = {}) {
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(place);
    widget->setToolTip(toolTip);
    return widget;
}

template <typename Button>
Button *MakeButton(QWidget *parent, const char *name, const QRect &place, const QString &text,
                   const QString &toolTip = {}) {
    auto *button = Make<Button>(parent, name, place, toolTip);
    button->setText(text);
    return button;
}

int ChoiceIndex(const FormChoice &choice) {
    return static_cast<int>(&choice - kFormChoices.data());
}

// The titles are the core's, shared with the web page, and the longest of them is wider than the
// strip beside the preview leaves for a box's text in the window's font: the box's letters are
// condensed until every title shows whole, as the window's font is condensed to Arial's widths.
void CondenseToShowEveryEntry(QComboBox &box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    // The style draws the text a pixel inside the field on either side.
    const int room =
        box.style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box)
            .width() -
        2;
    const auto widest = [&box](const QFont &font) {
        const QFontMetrics metrics(font);
        int width = 0;
        for (int i = 0; i < box.count(); ++i)
            width = std::max(width, metrics.horizontalAdvance(box.itemText(i)));
        return width;
    };
    QFont font = box.font();
    const int natural = widest(font);
    if (natural <= room)
        return;
    // Stretch scales the advances in proportion; hinting may leave the first guess a little
    // wide, hence the steps down after it.
    const int start = font.stretch() == QFont::AnyStretch ? QFont::Unstretched : font.stretch();
    int stretch = start * room / natural;
    for (font.setStretch(stretch); stretch > QFont::UltraCondensed && widest(font) > room;)
        font.setStretch(--stretch);
    box.setFont(font);
}

// An entry the core would refuse together with the other choices, or whose glass the window's
// text would not fit, is disabled, and its tip says why; otherwise the tip is the entry's own.
void AllowEntry(QComboBox &box, int index, const std::optional<QString> &problem,
                const QString &tip = {}) {
    auto *model = qobject_cast<QStandardItemModel *>(box.model());
    if (!model)
        return;
    QStandardItem *item = model->item(index);
    item->setEnabled(!problem);
    item->setToolTip(problem.value_or(tip));
}

QString DisplayTip(const DisplayDescription &display) {
    return QStringLiteral("%1 × %2 pixels; %3%4.")
        .arg(display.width)
        .arg(display.height)
        .arg(QString::fromStdString(RunPhrase(display.run)),
             display.oneIsWhite ? QStringLiteral(", 1 = branco") : QString());
}

QGroupBox *MakeFrame(QWidget *parent, const char *name, const QRect &place, const QString &title) {
    auto *frame = Make<QGroupBox>(parent, name, place);
    frame->setTitle(title);
    // Frames only hold controls; the Tab key passes them by.
    frame->setFocusPolicy(Qt::NoFocus);
    DrawFrameWithoutImagePlugins(*frame);
    return frame;
}

} // namespace

// Answers the generator's questions from the controls at the moment it asks.
class Form1::WindowCodeOptions final : public CodeOptions {
public:
    explicit WindowCodeOptions(const Form1 &form) : m_form(form) {}

    Language language() const override {
        return m_form.m_Option2->isChecked() ? Language::Assembler : Language::C;
    }
    NumberBase base() const override {
        return m_form.m_Option4->isChecked() ? NumberBase::Decimal : NumberBase::Hexadecimal;
    }
    bool invert() const override { return m_form.m_Check1->isChecked(); }
    bool imageOnly() const override { return m_form.m_Check4->isChecked(); }

private:
    const Form1 &m_form;
};

Form1::Form1(GeneratorState &state, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_state(state), m_clipboardWriter(PutOnSystemClipboard),
      m_messageSink([this](const QString &text) {
          QMessageBox box(QMessageBox::Warning, QStringLiteral("Velabrin"), text, QMessageBox::Ok,
                          this);
          // The messages name files and folders, and a name may look like markup.
          box.setTextFormat(Qt::PlainText);
          box.exec();
      }),
      m_savePathAsker([this](const QString &suggested) {
          return QFileDialog::getSaveFileName(
              this, QStringLiteral("Gravar os bytes da imagem"), suggested,
              QStringLiteral("Bytes da imagem (*.%1)").arg(QFileInfo(suggested).suffix()));
      }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velabrin"));
    setWindowIcon(ProgramIcon());
    setCursor(Qt::ArrowCursor);
    setAcceptDrops(true);
    setFont(DialogFont(font()));
    resize(kClientWidth, kClientHeight);

    updateSurfaceBackground();
    LoadResult sample = SampleKeeping(m_surface.size());
    if (sample)
        m_surface.SetPicture(sample.takePicture());

    // Pictures saved into the folder shown, or taken out of it, show up in the lists. A save
    // comes as several changes in a row; the folder is read once they settle.
    m_folderWatcher = new QFileSystemWatcher(this);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(100);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, m_refreshTimer,
            qOverload<>(&QTimer::start));
    connect(m_refreshTimer, &QTimer::timeout, this, &Form1::refreshFolder);

    createControls();
    setTabOrder();
    updateActions();
    Form_Load();
    centreOnScreen();
}

Form1::~Form1() = default;

void Form1::createControls() {
    m_Frame1 =
        MakeFrame(this, "Frame1", Twips(0, 0, 5775, 2415), QStringLiteral("Diretório da Imagem"));
    m_Drive1 = Make<DriveList>(m_Frame1, "Drive1", Twips(120, 240, 2655, 315),
                               QStringLiteral("Escolha o Driver."));
    m_Dir1 = Make<FolderList>(m_Frame1, "Dir1", Twips(120, 600, 2655, 1665),
                              QStringLiteral("Escolha o Diretório."));
    m_File1 = Make<FileList>(m_Frame1, "File1", Twips(2880, 240, 2775, 2040),
                             QStringLiteral("Escolha a Imagem."));

    m_Frame2 = MakeFrame(this, "Frame2", Twips(5880, 0, 3735, 1215), QStringLiteral("Código"));
    m_Command4 = MakeButton<QPushButton>(
        m_Frame2, "Command4", Twips(240, 240, 1575, 375), QStringLiteral("Converter &Imagem"),
        QStringLiteral("Converte em coordenadas a imagem escolhida."));
    m_Command1 = MakeButton<QPushButton>(
        m_Frame2, "Command1", Twips(2040, 240, 1455, 375), QStringLiteral("&Copia Código"),
        QStringLiteral("Para colar a Imagem use Ctrl+V no local onde o Código será usado."));
    m_Command3 = MakeButton<QPushButton>(m_Frame2, "Command3", Twips(240, 720, 1575, 375),
                                         QStringLiteral("&Limpar Código"),
                                         QStringLiteral("Limpa a Tela de Código."));
    m_Command2 = MakeButton<QPushButton>(
        m_Frame2, "Command2", Twips(2040, 720, 1455, 375), QStringLiteral("&Ajuda"),
        QStringLiteral("Saiba como criar uma Imagem apropriada para ser convertida."));
    m_Command2->setCursor(Qt::WhatsThisCursor);

    m_Frame3 = MakeFrame(this, "Frame3", Twips(5880, 1320, 5775, 1095),
                         QStringLiteral("Controle do Código da Imagem"));
    m_Option1 = MakeButton<QRadioButton>(
        m_Frame3, "Option1", Twips(120, 360, 1335, 255), QStringLiteral("Código em &C"),
        QStringLiteral("Gera o Código acompanhado de alguns comandos Básicos em C."));
    m_Option1->setChecked(true);
    m_Option2 = MakeButton<QRadioButton>(
        m_Frame3, "Option2", Twips(120, 720, 1815, 255), QStringLiteral("Código em &Assembler"),
        QStringLiteral("Gera o Código acompanhado de alguns comandos Básicos em Assembler."));
    m_Check4 = MakeButton<QCheckBox>(
        m_Frame3, "Check4", Twips(3360, 360, 2295, 255),
        QStringLiteral("&Somente Código da Imagem"),
        QStringLiteral("Gera o Código apenas com as coordenadas da imagem, sem os comandos."));
    m_Check1 = MakeButton<QCheckBox>(m_Frame3, "Check1", Twips(3360, 720, 1455, 255),
                                     QStringLiteral("&Inverter Imagem"),
                                     QStringLiteral("Inverte a condição dos Pixels da Imagem."));
    m_Check1->setAutoFillBackground(true);
    applyMenuColour();

    // These two belong to the window, not to Frame3, and form a group of their own; they are
    // raised so that they show over the frame they sit on.
    m_Option3 = MakeButton<QRadioButton>(this, "Option3", Twips(7920, 1680, 1215, 255),
                                         QStringLiteral("&Hexadecimal"));
    m_Option3->setChecked(true);
    m_Option4 = MakeButton<QRadioButton>(this, "Option4", Twips(7920, 2040, 975, 255),
                                         QStringLiteral("&Decimal"));

    // Qt's automatic grouping would take in every option button below the window, Frame3's
    // too, so each pair is grouped explicitly.
    m_language = new QButtonGroup(this);
    m_language->addButton(m_Option1);
    m_language->addButton(m_Option2);
    auto *base = new QButtonGroup(this);
    base->addButton(m_Option3);
    base->addButton(m_Option4);
    // A group is one stop for the Tab key, at its selected button; Qt keeps this up once the
    // focus has been in the group.
    for (QRadioButton *option : {m_Option2, m_Option4})
        option->setFocusPolicy(Qt::ClickFocus);

    m_Picture1 = new PictureBox(m_surface, this);
    m_Picture1->setObjectName(QStringLiteral("Picture1"));
    m_Picture1->move(Twips(9960, 240, 0, 0).topLeft());
    m_Picture1->setFocusPolicy(Qt::StrongFocus);
    m_Picture1->setCursor(PreviewPointer());
    m_Picture1->installEventFilter(this);
    // An animation's frames are stepped through from its preview, as the text is written on it.
    m_nextFrame = new QAction(QStringLiteral("&Próximo quadro"), m_Picture1);
    m_nextFrame->setShortcut(Qt::Key_PageDown);
    m_previousFrame = new QAction(QStringLiteral("Quadro &anterior"), m_Picture1);
    m_previousFrame->setShortcut(Qt::Key_PageUp);
    for (QAction *action : {m_nextFrame, m_previousFrame}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        m_Picture1->addAction(action);
    }

    // In the strip beside the commands, between the preview's focus mark and Frame3: as far from
    // Frame2 as Frame2 is from Frame1, and ending where Frame3 ends.
    m_Combo1 = Make<QComboBox>(
        this, "Combo1", Twips(9720, 1050, 1935, 270),
        QStringLiteral("Escolhe a forma do código: as tabelas do programa em C ou em Assembler, "
                       "um vetor para C/C++, Arduino ou MicroPython, um XBM, um bitmap da "
                       "Adafruit GFX, ou os bytes crus gravados num arquivo."));
    m_Combo1->setAccessibleName(QStringLiteral("Forma do código"));
    for (const FormChoice &choice : kFormChoices)
        m_Combo1->addItem(QString::fromUtf8(choice.title));
    m_Combo1->setCurrentIndex(ChoiceIndex(ChoiceOf(CodeForm::Tables, Language::C)));
    CondenseToShowEveryEntry(*m_Combo1);

    // The display, in Frame2's title row beside its title, as what the code is for; the frame
    // itself starts below the row.
    m_Combo2 = Make<QComboBox>(
        this, "Combo2", Twips(6720, 0, 2895, 240),
        QStringLiteral("Escolhe o display para o qual o código é feito: o LCD LPH7XXX de sempre, "
                       "com o desenho de %1 × %2, ou outro display com a imagem pixel a pixel.")
            .arg(kDrawnWidth)
            .arg(kLayoutHeight));
    m_Combo2->setAccessibleName(QStringLiteral("Display"));
    for (const DisplayDescription &display : kDisplays)
        m_Combo2->addItem(QString::fromUtf8(display.name));
    CondenseToShowEveryEntry(*m_Combo2);

    // How it is mounted, on Frame3 beside Check1: both change the picture the display shows.
    m_Combo3 = Make<QComboBox>(
        this, "Combo3", Twips(10755, 2025, 840, 270),
        QStringLiteral("Como o display está montado: girado no sentido horário e espelhado "
                       "(↔ esquerda e direita trocadas, ↕ em cima e embaixo)."));
    m_Combo3->setAccessibleName(QStringLiteral("Montagem do display"));
    for (const MountingChoice &choice : kMountingChoices)
        m_Combo3->addItem(QString::fromUtf8(choice.title));
    CondenseToShowEveryEntry(*m_Combo3);

    m_Frame4 = MakeFrame(this, "Frame4", Twips(0, 2400, 11655, 3975), QString());
    m_Text2 = Make<QPlainTextEdit>(
        m_Frame4, "Text2", Twips(120, 240, 11415, 3615),
        QStringLiteral("Código gerado com base na imgem escolhida e controle selecionado."));
    m_Text2->setFrameStyle(QFrame::NoFrame);
    m_Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wrapping anywhere keeps the banks' long lines in step, so their values read in columns.
    m_Text2->setWordWrapMode(QTextOption::WrapAnywhere);
    // The generated code lines up in columns only in a fixed-pitch font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Should the desktop's fixed family be missing, the fallback is still monospaced.
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(9);
    m_Text2->setFont(fixed);
    // Tab moves on, as in the other text boxes of the desktop; the code never needs a tab.
    m_Text2->setTabChangesFocus(true);
    m_Text2->setPlainText(QString::fromUtf8(kWarning) + QStringLiteral("\r\n"));
    m_Text2->viewport()->installEventFilter(this);

    // Frame4 overlaps Frame1 and Frame3 by a pixel, and Option3 and Option4 sit on Frame3: the
    // frames stay beneath everything else.
    m_Frame1->lower();
    m_Frame4->lower();
    m_Option3->raise();
    m_Option4->raise();

    connect(m_Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(m_Picture1, &PictureBox::clicked, this, &Form1::Command4_Click);
    connect(m_Picture1, &PictureBox::menuRequested, this, &Form1::showPictureMenu);
    connect(m_nextFrame, &QAction::triggered, this, [this] { stepFrame(true); });
    connect(m_previousFrame, &QAction::triggered, this, [this] { stepFrame(false); });
    connect(m_Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(m_Command2, &QPushButton::clicked, this, &Form1::helpRequested);
    connect(m_Drive1, &DriveList::driveChosen, this, &Form1::Drive1_Change);
    connect(m_Dir1, &FolderList::folderOpened, this, &Form1::Dir1_Change);
    connect(m_File1, &FileList::fileChosen, this, &Form1::File1_Click);
    connect(m_Combo1, &QComboBox::currentIndexChanged, this, &Form1::Combo1_Click);
    connect(m_Combo2, &QComboBox::currentIndexChanged, this, &Form1::displayChosen);
    connect(m_Combo3, &QComboBox::currentIndexChanged, this, &Form1::displayChosen);
    // Whether the values alone are asked for decides whether assembler tables are too long.
    connect(m_Check4, &QCheckBox::toggled, this, &Form1::updateActions);
    connect(m_Option1, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            languageChosen(Language::C);
    });
    connect(m_Option2, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            languageChosen(Language::Assembler);
    });
}

void Form1::setTabOrder() {
    const QList<QWidget *> order = {m_Drive1,   m_Dir1,   m_File1,    m_Option2,  m_Option1,
                                    m_Check4,   m_Check1, m_Command3, m_Command4, m_Picture1,
                                    m_Command1, m_Text2,  m_Command2, m_Option3,  m_Option4,
                                    m_Combo1,   m_Combo2, m_Combo3};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    m_Drive1->setFocus();
}

void Form1::Form_Load() {
    m_Picture1->resize(86, 51);

    // Should the current folder be gone or closed to us, start somewhere that can be read.
    std::error_code error;
    std::error_code noCurrent;
    const QString current = FromFilesystemPath(std::filesystem::current_path(noCurrent));
    if (!openFolder(current, error) && !openFolder(QDir::homePath(), error))
        openFolder(QDir::rootPath(), error);

    // Where a conversion starts reading, as the program always set it here; every bank then
    // moves it to its own start.
    m_state.PosX = 0;
    m_state.PosY = 0;
}

void Form1::updateActions() {
    const bool hasCode = m_codeState == CodeState::Converted;
    m_Command1->setEnabled(hasCode);
    m_Command3->setEnabled(hasCode || m_codeState == CodeState::Saved);
    m_nextFrame->setEnabled(!m_frames.empty());
    m_previousFrame->setEnabled(!m_frames.empty());
    // What the form has no use for is disabled, keeping its setting for the forms that do; the
    // language stays enabled, as choosing one goes back to the tables, unless the core refuses
    // those tables for the display.
    const CodeForm form = chosenForm().form;
    const DisplayDescription &display = chosenDisplay();
    const Mounting &mounting = chosenMounting();
    ConversionRequest otherValues = request();
    otherValues.imageOnly = !otherValues.imageOnly;
    m_Check4->setEnabled(form == CodeForm::Tables && !CheckRequest(otherValues));
    m_Option3->setEnabled(FormIsText(form));
    m_Option4->setEnabled(FormTakesDecimal(form));
    m_Option1->setEnabled(
        !CheckRequest(requestFor(ChoiceOf(CodeForm::Tables, Language::C), display, mounting)));
    m_Option2->setEnabled(!CheckRequest(
        requestFor(ChoiceOf(CodeForm::Tables, Language::Assembler), display, mounting)));

    // Every other entry of the three choices is weighed with the two it leaves as they are, so
    // that whatever is chosen is always a request the core converts.
    for (const FormChoice &choice : kFormChoices)
        AllowEntry(*m_Combo1, ChoiceIndex(choice), entryProblem(choice, display, mounting));
    for (std::size_t i = 0; i < kDisplays.size(); ++i)
        AllowEntry(*m_Combo2, static_cast<int>(i),
                   entryProblem(chosenForm(), kDisplays[i], mounting), DisplayTip(kDisplays[i]));
    for (std::size_t i = 0; i < kMountingChoices.size(); ++i)
        AllowEntry(*m_Combo3, static_cast<int>(i),
                   entryProblem(chosenForm(), display, kMountingChoices[i].mounting),
                   QString::fromUtf8(kMountingChoices[i].description));
}

std::optional<QString> Form1::entryProblem(const FormChoice &choice,
                                           const DisplayDescription &display,
                                           const Mounting &mounting) const {
    if (const auto problem = CheckRequest(requestFor(choice, display, mounting)))
        return ConflictReason(*problem);
    // The text was placed on the glass chosen; another may be too small for it.
    if (m_text)
        return GlassPlacementProblem(m_textFont, m_text->placement, UprightSize(display, mounting));
    return std::nullopt;
}

const FormChoice &Form1::chosenForm() const {
    const int index = m_Combo1->currentIndex();
    return index >= 0 ? kFormChoices[static_cast<std::size_t>(index)] : kFormChoices.front();
}

const DisplayDescription &Form1::chosenDisplay() const {
    const int index = m_Combo2->currentIndex();
    return index >= 0 ? kDisplays[static_cast<std::size_t>(index)] : kDisplays.front();
}

const Mounting &Form1::chosenMounting() const {
    const int index = m_Combo3->currentIndex();
    return (index >= 0 ? kMountingChoices[static_cast<std::size_t>(index)]
                       : kMountingChoices.front())
        .mounting;
}

// From the controls that apply to the form.
ConversionRequest Form1::requestFor(const FormChoice &choice, const DisplayDescription &display,
                                    const Mounting &mounting) const {
    ConversionRequest request;
    request.form = choice.form;
    request.language = choice.language;
    request.invert = m_Check1->isChecked();
    if (m_Option4->isChecked() && FormTakesDecimal(request.form))
        request.base = NumberBase::Decimal;
    request.imageOnly = choice.form == CodeForm::Tables && m_Check4->isChecked();
    request.display = display;
    request.mounting = mounting;
    return request;
}

ConversionRequest Form1::request() const {
    return requestFor(chosenForm(), chosenDisplay(), chosenMounting());
}

void Form1::Combo1_Click(int index) {
    if (index < 0)
        return;
    const FormChoice &choice = kFormChoices[static_cast<std::size_t>(index)];
    if (choice.form == CodeForm::Tables) {
        (choice.language == Language::Assembler ? m_Option2 : m_Option1)->setChecked(true);
    } else if (QAbstractButton *checked = m_language->checkedButton()) {
        // The language is the tables' alone; neither option stands for another form.
        m_language->setExclusive(false);
        checked->setChecked(false);
        m_language->setExclusive(true);
    }
    updateActions();
}

void Form1::languageChosen(Language language) {
    m_Combo1->setCurrentIndex(ChoiceIndex(ChoiceOf(CodeForm::Tables, language)));
}

void Form1::displayChosen() {
    keepReadingCorner();
    updateActions();
}

// The surface is what a conversion for the chosen display reads. A picture decoded for a smaller
// one kept too little of itself, and is read again.
void Form1::keepReadingCorner() {
    const CornerSize corner = ReadingCorner(chosenDisplay(), chosenMounting());
    m_surface.setSize(corner);
    const std::optional<Picture> &picture = m_surface.picture();
    if (picture && (picture->keptWidth() < std::min(picture->width(), corner.width) ||
                    picture->keptHeight() < std::min(picture->height(), corner.height))) {
        if (const auto reason = readAgain(corner))
            warn(
                QStringLiteral("Não foi possível ler de novo a imagem %1 para este display: %2. "
                               "Só a parte lida antes aparece; escolha a imagem outra vez.")
                    .arg(QDir::toNativeSeparators(m_picturePath), QString::fromStdString(*reason)));
    }
    showFrame(m_frame);
}

std::optional<std::string> Form1::readAgain(CornerSize corner) {
    if (!m_frames.empty()) {
        std::vector<AnimationFrame> frames;
        if (auto failure = ReadAnimationFrames(ToFilesystemPath(m_picturePath), corner, frames))
            return failure->reason;
        if (!frames.empty()) {
            // A file rewritten since may hold fewer frames.
            m_frame = std::min(m_frame, frames.size() - 1);
            m_frames = std::move(frames);
            return std::nullopt;
        }
        m_frames.clear();
        m_frame = 0;
    }
    LoadResult result =
        m_picturePath.isEmpty()
            ? SampleKeeping(corner)
            : LoadBitmapFile(ToFilesystemPath(m_picturePath), PictureExtent::SurfaceCorner, corner);
    if (!result)
        return result.reason();
    m_surface.SetPicture(result.takePicture());
    return std::nullopt;
}

// The text goes over the glass of the display chosen, turned with it: it is drawn again whenever
// the picture, the display or the background changes.
void Form1::surfaceChanged() {
    if (m_text)
        m_textSurface =
            SurfaceWithText(m_surface, chosenDisplay(), chosenMounting(), m_textFont, *m_text);
    m_Picture1->showSurface(convertedSurface());
}

void Form1::Command4_Click() {
    const ConversionRequest request = this->request();
    // The entries the core refuses are disabled; should its rules ever outgrow that, the user
    // is told why rather than shown code it would not write.
    if (const auto problem = CheckRequest(request)) {
        warn(ConflictReason(*problem));
        return;
    }
    if (request.form == CodeForm::Raw) {
        saveRawBytes(request);
        return;
    }
    if (request.form != CodeForm::Tables || !IsLayoutConversion(request)) {
        // The core's forms, and the tables of other displays, convert with a state of their own;
        // the program's state is the LCD's tables', and what they leave in it no later conversion
        // reads before setting it.
        const std::string code = Convert(request, convertedSurface()).code;
        showCode(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())),
                 CodeState::Converted);
        return;
    }
    // The whole text is built first and shown once: appending to the box piece by piece
    // would lay it out again for every value.
    StringCodeText text;
    const WindowCodeOptions options(*this);
    Generator generator(m_state, convertedSurface(), options, text);
    generator.ConvertImage();
    showCode(QString::fromLatin1(text.text().data(), static_cast<qsizetype>(text.text().size())),
             CodeState::Converted);
}

void Form1::showCode(const QString &code, CodeState state) {
    m_Text2->setPlainText(code);
    m_codeState = state;
    updateActions();
    m_Text2->setFocus();
}

// Bytes are no text for the box: they go to a file, and the box says where.
void Form1::saveRawBytes(const ConversionRequest &request) {
    const QString suggested = JoinedPath(
        m_Dir1->folder(), QStringLiteral("imagem") + QString::fromUtf8(chosenForm().extension));
    const QString path = m_savePathAsker(suggested);
    if (path.isEmpty())
        return;
    const std::string bytes = Convert(request, convertedSurface()).code;
    if (auto failure = WriteOutputFile(ToFilesystemPath(path), bytes)) {
        warn(QStringLiteral("Não foi possível gravar %1: %2.")
                 .arg(QDir::toNativeSeparators(path), QString::fromStdString(failure->reason)));
        return;
    }
    showCode(QStringLiteral("%1 bytes da imagem gravados em %2.")
                 .arg(QString::number(bytes.size()), QDir::toNativeSeparators(path)),
             CodeState::Saved);
}

void Form1::Command1_Click() {
    m_Text2->setFocus();
    m_Text2->selectAll();
    if (!m_clipboardWriter(codeText()))
        warn(QStringLiteral("Não foi possível usar a área de transferência: outro programa a "
                            "está usando. O código continua na caixa de texto; tente copiar "
                            "de novo."));
}

void Form1::Command3_Click() {
    m_Text2->setPlainText(QString::fromUtf8(kWarning));
    m_codeState = CodeState::Cleared;
    updateActions();
}

QString Form1::codeText() const {
    // The box keeps lines as blocks; the raw text keeps every character the user typed,
    // where the plain text would turn non-breaking spaces into spaces.
    QString text = m_Text2->document()->toRawText();
    QString result;
    result.reserve(text.size() + text.size() / 16);
    for (const QChar c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            result += QLatin1String("\r\n");
        else
            result += c;
    }
    return result;
}

bool Form1::openFolder(const QString &folder, std::error_code &error) {
    FolderContents contents;
    if (!ReadFolder(folder, contents, error))
        return false;
    m_Dir1->showFolder(folder, contents.folders);
    m_File1->showFiles(folder, contents.bitmaps);
    m_Drive1->showDriveOf(folder);
    if (const Drive *drive = m_Drive1->currentDrive())
        m_driveFolders.insert(drive->root, folder);
    m_shownContents = contents;
    if (m_watching)
        watchFolder(folder);
    return true;
}

void Form1::startWatching() {
    // The first watch on a folder has the kernel mark every name of it, and of the folder above,
    // that it holds in memory: milliseconds in a folder of thousands of names, which the first
    // frame does not wait for. What changed between the reading and the watch is read now.
    m_watching = true;
    watchFolder(m_Dir1->folder());
    refreshFolder();
}

void Form1::watchFolder(const QString &folder) {
    // The folder above as well: a folder taken away while something still holds it open (this
    // program's current folder, a file manager's) tells nothing itself until it is let go.
    QStringList wanted{folder};
    const QStringList chain = FolderChain(folder);
    if (chain.size() > 1)
        wanted.append(chain[chain.size() - 2]);
    const QStringList watched = m_folderWatcher->directories();
    if (!watched.isEmpty())
        m_folderWatcher->removePaths(watched);
    m_folderWatcher->addPaths(wanted);
}

void Form1::refreshFolder() {
    const QString folder = m_Dir1->folder();
    FolderContents contents;
    std::error_code error;
    if (ReadFolder(folder, contents, error)) {
        if (contents != m_shownContents) {
            m_Dir1->refreshSubfolders(contents.folders);
            m_File1->refreshFiles(contents.bitmaps);
            m_shownContents = contents;
        }
        return;
    }
    // The folder itself was taken away: the nearest folder above it that is still there.
    const QStringList chain = FolderChain(folder);
    for (qsizetype level = chain.size() - 2; level >= 0; --level)
        if (openFolder(chain[level], error))
            return;
}

void Form1::Drive1_Change(const Drive &drive) {
    std::error_code error;
    const QString remembered = m_driveFolders.value(drive.root);
    if ((!remembered.isEmpty() && openFolder(remembered, error)) || openFolder(drive.root, error))
        return;
    warn(QStringLiteral("Não foi possível abrir a unidade %1: %2.")
             .arg(QDir::toNativeSeparators(drive.root),
                  FolderErrorReason(error, FolderKind::Drive)));
    m_Drive1->showDriveOf(m_Dir1->folder());
}

void Form1::Dir1_Change(const QString &folder) {
    // Opening the folder already shown reads it again, which shows files saved since.
    std::error_code error;
    if (openFolder(folder, error))
        return;
    warn(QStringLiteral("Não foi possível abrir a pasta %1: %2.")
             .arg(QDir::toNativeSeparators(folder), FolderErrorReason(error)));
}

void Form1::File1_Click(const QString &name) {
    loadPicture(JoinedPath(m_File1->folder(), name));
}

bool Form1::loadPicture(const QString &path) {
    const std::filesystem::path file = ToFilesystemPath(path);
    std::vector<AnimationFrame> frames;
    const std::optional<LoadFailure> framesFailure =
        ReadAnimationFrames(file, m_surface.size(), frames);
    if (frames.empty()) {
        LoadResult result = LoadBitmapFile(file, PictureExtent::SurfaceCorner, m_surface.size());
        if (!result) {
            warn(QStringLiteral("Não foi possível carregar a imagem %1: %2.")
                     .arg(QDir::toNativeSeparators(path), QString::fromStdString(result.reason())));
            return false;
        }
        m_surface.SetPicture(result.takePicture());
    }
    m_frames = std::move(frames);
    m_picturePath = path;
    showFrame(0);
    updateActions();
    if (framesFailure)
        warn(QStringLiteral("A imagem %1 aparece só no primeiro quadro: %2.")
                 .arg(QDir::toNativeSeparators(path),
                      QString::fromStdString(framesFailure->reason)));
    return true;
}

void Form1::stepFrame(bool forward) {
    if (m_frames.empty())
        return;
    const std::size_t count = m_frames.size();
    showFrame(forward ? (m_frame + 1) % count : (m_frame + count - 1) % count);
}

// The frame shown is the picture: the preview, the text over it and the conversion all read it.
void Form1::showFrame(std::size_t index) {
    m_frame = index;
    QString description;
    if (!m_frames.empty()) {
        const AnimationFrame &frame = m_frames[index];
        m_surface.SetPicture(frame.picture);
        description = QStringLiteral("quadro %1 de %2 · %3 ms")
                          .arg(index + 1)
                          .arg(m_frames.size())
                          .arg(frame.delayMs);
    }
    m_Picture1->setToolTip(description);
    m_Picture1->setAccessibleDescription(description);
    surfaceChanged();
}

// The text has no control of its own, the window having no room left: it is reached from the
// preview it is drawn on.
void Form1::showPictureMenu(const QPoint &globalPosition) {
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Escrever &texto…"), this, &Form1::askForText);
    if (m_text)
        menu->addAction(QStringLiteral("&Remover o texto"), this, &Form1::removeText);
    menu->addSeparator();
    menu->addAction(m_nextFrame);
    menu->addAction(m_previousFrame);
    menu->popup(globalPosition);
}

void Form1::askForText() {
    auto *dialog = new TextDialog(m_text.value_or(WindowText{}),
                                  UprightSize(chosenDisplay(), chosenMounting()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setText(dialog->text()); });
    dialog->open();
}

void Form1::setText(const WindowText &text) {
    m_text = text;
    m_textFont = FontOf(text);
    surfaceChanged();
    updateActions();
}

void Form1::removeText() {
    m_text.reset();
    m_textFont = {};
    surfaceChanged();
    updateActions();
}

void Form1::warn(const QString &text) {
    m_messageSink(text);
}

void Form1::updateSurfaceBackground() {
    // The desktop's window-background colour, which Qt calls the base colour.
    m_surface.setBackground(ToPixelColor(QApplication::palette().color(QPalette::Base)));
    if (m_Picture1)
        surfaceChanged();
}

void Form1::applyMenuColour() {
    if (!m_Check1)
        return;
    // Painted in the menu bar's colour, and so written in the menu's text colour.
    m_Check1->setPalette(InMenuColours(m_Check1->palette(), QApplication::palette("QMenu"),
                                       QPalette::Window, QPalette::WindowText));
}

void Form1::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const Qt::WindowStates freeStates =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(windowState() & freeStates) && size() != QSize(kClientWidth, kClientHeight))
        resize(kClientWidth, kClientHeight);
}

void Form1::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Once the frame is real, centre again with its true size.
    if (!m_centred && frameGeometry().size() != size()) {
        m_centred = true;
        centreOnScreen();
    }
}

void Form1::centreOnScreen() {
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize outer = size().grownBy(FrameMargins(windowHandle()));
    const QRect area = screen->availableGeometry();
    // On a screen smaller than the window, the title bar stays on the screen.
    move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
         area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

void Form1::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::PaletteChange) {
        updateSurfaceBackground();
        applyMenuColour();
    }
}

void Form1::dragEnterEvent(QDragEnterEvent *event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event) {
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    loadPicture(file);
}

void Form1::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // Queued, so that it runs once this frame has gone to the screen.
    if (!m_watchRequested) {
        m_watchRequested = true;
        QTimer::singleShot(0, this, &Form1::startWatching);
    }
    if (!m_Picture1 || !m_Picture1->hasFocus())
        return;
    QPainter painter(this);
    // Some styles fill the mark's inside as well; where the preview's edge blends with what lies
    // beneath it on a scaled screen, that would tint it.
    painter.setClipRegion(QRegion(m_Picture1->focusMarkRect()) - QRegion(m_Picture1->geometry()));
    QStyleOptionFocusRect option;
    option.initFrom(m_Picture1);
    option.rect = m_Picture1->focusMarkRect();
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

bool Form1::eventFilter(QObject *watched, QEvent *event) {
    // The preview's focus mark is drawn around it, on the window.
    if (watched == m_Picture1 &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update(m_Picture1->focusMarkRect());
    // A file dropped on the code box is a picture to load, not a name to type into the code.
    if (m_Text2 && watched == m_Text2->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (!DroppedFile(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!DroppedFile(drop->mimeData()).isEmpty()) {
                dropEvent(drop);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velabrin
