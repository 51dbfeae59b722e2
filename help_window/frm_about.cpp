#include "frm_about.h"

#include "desktop_look.h"
#include "program_fonts.h"
#include "program_images.h"
#include "program_texts.h"
#include "velabrin_version.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace velabrin {

// Two lines laid one over the other: a white one two pixels wide with a gray one pixel wide on
// its upper half, which reads as a groove cut into the window.
class EtchedLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        // A white line would glare on a dark window: there the groove takes the palette's shadow
        // and light.
        const QPalette &colours = palette();
        const bool dark = IsDark(colours.color(QPalette::Window));
        QPainter painter(this);
        // The white line starts one pixel right of the gray one.
        painter.fillRect(1, 0, width() - 1, 2,
                         dark ? colours.color(QPalette::Light) : QColor(0xFF, 0xFF, 0xFF));
        painter.fillRect(0, 0, width(), 1,
                         dark ? colours.color(QPalette::Dark) : QColor(0x80, 0x80, 0x80));
    }
};

namespace {

QPointer<frmAbout> &OpenWindow() {
    static QPointer<frmAbout> window;
    return window;
}

// Twips to pixels at 15 twips per pixel.
constexpr int Px(int twips) {
    return twips / 15;
}

QRect Twips(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

constexpr Qt::Alignment kLabelAlignment = Qt::AlignLeft | Qt::AlignTop;

// Where `frame` goes to lie inside `area`, moved as little as it can be. A frame larger than the
// area keeps its top-left corner in the area, so that the title bar can still be reached.
QPoint FittedTopLeft(const QRect &frame, const QRect &area) {
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

QLabel *AutoSizedLabel(QWidget *parent, const char *name, const QString &text, int left, int top) {
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(kLabelAlignment);
    label->move(Px(left), Px(top));
    label->adjustSize();
    return label;
}

QLabel *PictureLabel(QWidget *parent, const char *name, const QImage &image, int left, int top) {
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(QPixmap::fromImage(image));
    label->setAlignment(kLabelAlignment);
    label->move(Px(left), Px(top));
    label->resize(image.size());
    // Picture boxes are Tab stops on the desktop this window comes from.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

QPlainTextEdit *ReadOnlyText(QWidget *parent, const char *name, const QString &text,
                             const QRect &place) {
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    box->setReadOnly(true);
    // Read-only, yet the keys still move through the text, as in a locked text box.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFocusPolicy(Qt::StrongFocus);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setPlainText(text);
    return box;
}

void ShowMessageBox(QWidget *owner, const std::string &text) {
    // A message without a title of its own carries the program's.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velabrin"), QString::fromStdString(text),
                    QMessageBox::Ok, owner);
    // The launcher's messages may carry a program's path from the registry, which is no markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

frmAbout::frmAbout()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt lets tool windows close without a say in when the program ends; this one is a window
    // of its own, which keeps the program running after the main window has closed.
    setAttribute(Qt::WA_QuitOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Ajuda"));
    setWindowIcon(ProgramIcon());
    setFont(DialogFont(font()));
    setFixedSize(kClientWidth, kClientHeight);
    placeOn(QGuiApplication::primaryScreen());

    createControls();
    setTabOrder();
    applyColours();
    setRegistry(SystemRegistry());
    setDesktop(std::make_unique<SystemDesktop>(
        [this](const std::string &text) { ShowMessageBox(this, text); }));
    Form_Load();
    m_cmdOK->setFocus();
}

frmAbout::~frmAbout() = default;

frmAbout *frmAbout::showHelp(const QWidget *mainWindow) {
    QPointer<frmAbout> &window = OpenWindow();
    if (window) {
        window->raise();
    } else {
        window = new frmAbout;
        if (mainWindow && mainWindow->screen())
            window->placeOn(mainWindow->screen());
        window->show();
    }
    window->activateWindow();
    return window;
}

frmAbout *frmAbout::current() {
    return OpenWindow();
}

void frmAbout::placeOn(QScreen *screen) {
    if (!screen)
        return;
    setScreen(screen);
    // Not centred: a fixed place from the screen's corner, as long as the whole window fits
    // there. On a small or highly scaled screen it moves in just far enough to show all of it,
    // and where even that is too little, its title bar stays on the screen.
    const QRect client(screen->geometry().topLeft() + QPoint(kClientLeft, kClientTop), size());
    const QRect outer = client.marginsAdded(FrameMargins(windowHandle()));
    setGeometry(
        client.translated(FittedTopLeft(outer, screen->availableGeometry()) - outer.topLeft()));
}

void frmAbout::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The frame is known once the window is shown; place it again with its true size.
    if (!m_placedWithFrame && frameGeometry().size() != size()) {
        m_placedWithFrame = true;
        placeOn(screen());
    }
}

void frmAbout::createControls() {
    // Slightly wider than the window, so that the right edge cuts the border off.
    m_Text2 = ReadOnlyText(this, "Text2", HelpText(), Twips(0, 0, 10335, 4215));
    m_Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_Text2->setToolTip(
        QStringLiteral("Saiba como criar uma imagem apropriada usando o Paint® ou o CorelDRAW®."));

    m_picIcon = PictureLabel(this, "picIcon", HelpIconDrawing(), 0, 4320);

    m_Label1 = AutoSizedLabel(this, "Label1", QStringLiteral("Velabrin"), 600, 4440);
    QFont title = DialogFont(font(), 16); // 12 points at 96 dots per inch
    title.setBold(true);
    m_Label1->setFont(title);
    m_Label1->adjustSize();

    m_lblVersion = AutoSizedLabel(this, "lblVersion", QStringLiteral("Versão: 1.0"), 9240, 4320);
    m_lblVersion->setToolTip(QStringLiteral("Versão 1.0"));
    m_Label2 = AutoSizedLabel(this, "Label2", QStringLiteral("Maio-2004"), 9240, 4560);

    m_Text3 = ReadOnlyText(this, "Text3", DescriptionText(), Twips(0, 4920, 10455, 1365));
    m_Text3->setFrameShape(QFrame::NoFrame);
    m_Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_Text3->setToolTip(QStringLiteral("Atenção"));

    // From (210, 6405) to (9960, 6405) in gray over (225, 6420) to (9960, 6420) in white.
    m_Line1 = new EtchedLine(this);
    m_Line1->setObjectName(QStringLiteral("Line1"));
    m_Line1->setGeometry(Px(210), Px(6405), Px(9960) - Px(210), 2);

    // Fixed size, so only the word of its 80 characters shows.
    m_lblDisclaimer = new QLabel(this);
    m_lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    m_lblDisclaimer->setTextFormat(Qt::PlainText);
    m_lblDisclaimer->setText(QStringLiteral("Contatos:") + QString(71, QLatin1Char(' ')));
    m_lblDisclaimer->setAlignment(kLabelAlignment);
    m_lblDisclaimer->setGeometry(Twips(120, 6840, 990, 225));

    m_Text1 = ReadOnlyText(this, "Text1", ContactText(), Twips(120, 7080, 2895, 975));
    m_Text1->setFrameShape(QFrame::NoFrame);
    m_Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_Picture1 = PictureLabel(this, "Picture1", HelpDecorationDrawing(), 6240, 6600);

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(Twips(8925, 6585, 1260, 345));
    m_cmdOK->setToolTip(QStringLiteral("Fechar"));
    // The default button for Enter; Esc closes the dialog through reject(), as this button does.
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::reject);

    m_cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    m_cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    m_cmdSysInfo->setGeometry(Twips(8940, 7035, 1245, 345));
    m_cmdSysInfo->setToolTip(QStringLiteral("Informações sobre o sistema operacional."));
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

void frmAbout::setTabOrder() {
    // Labels take no focus, so Tab skips lblDisclaimer, lblVersion, Label1 and Label2.
    QWidget *const order[] = {m_cmdOK, m_picIcon, m_cmdSysInfo, m_Text1,
                              m_Text2, m_Text3,   m_Picture1};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmAbout::applyColours() {
    if (!m_lblDisclaimer)
        return;
    // Black on a light window, as designed; a dark window's own text colour on a dark one.
    QPalette disclaimer = m_lblDisclaimer->palette();
    disclaimer.setColor(QPalette::WindowText, IsDark(palette().color(QPalette::Window))
                                                  ? palette().color(QPalette::WindowText)
                                                  : QColor(Qt::black));
    m_lblDisclaimer->setPalette(disclaimer);

    // Painted in the menu bar's colour, and so written in the menu's text colour.
    for (QPlainTextEdit *box : {m_Text3, m_Text1})
        box->setPalette(InMenuColours(box->palette(), QApplication::palette("QMenu"),
                                      QPalette::Base, QPalette::Text));
}

void frmAbout::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // The desktop's colours may change while the window is open.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyColours();
}

void frmAbout::Form_Load() {
    setWindowTitle(QStringLiteral("Ajuda sobre como criar imagens para serem convertidas"));
    m_lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                              .arg(kVelabrinVersionMajor)
                              .arg(kVelabrinVersionMinor)
                              .arg(kVelabrinVersionRevision));
    m_lblVersion->adjustSize();
}

void frmAbout::StartSysInfo() {
    velabrin::StartSysInfo(*m_registry, *m_desktop);
}

bool frmAbout::GetKeyValue(RegistryKey KeyRoot, const std::string &KeyName,
                           const std::string &SubKeyRef, std::string &KeyVal) {
    return velabrin::GetKeyValue(*m_registry, KeyRoot, KeyName, SubKeyRef, KeyVal);
}

} // namespace velabrin
