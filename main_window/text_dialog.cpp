/*
 * Builds the form for a text written over the picture, fills it from a starting WindowText and
 * turns the controls back into one on request. The constructor and text() mirror each other: the
 * row numbers of the combo boxes stand for the font, the factor less one and the alignment, so a
 * change to how one fills them has to be matched in the other. updateAcceptance() works on the
 * value text() returns and sets the problem label and the OK button from it.
 */
#include "text_dialog.h"

#include "builtin_fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace velabrin {

namespace {

// In the order of TextAlignment.
constexpr const char *kAlignmentTitles[] = {"Esquerda", "Centro", "Direita"};

// The parent given here owns the widget, so nothing in the dialog deletes it.
template <typename Widget> Widget *Named(QWidget *parent, const char *name) {
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TextDialog::TextDialog(const WindowText &start, PictureSize glass, QWidget *parent)
    : QDialog(parent), m_glass(glass) {
    setObjectName(QStringLiteral("TextDialog"));
    setWindowTitle(QStringLiteral("Escrever texto"));

    m_text = Named<QPlainTextEdit>(this, "texto");
    m_text->setPlainText(QString::fromStdU32String(start.text));
    // A tab is no character our fonts draw; the key moves on, as in the window's code box.
    m_text->setTabChangesFocus(true);
    m_text->setToolTip(QStringLiteral("Cada linha da caixa é uma linha do texto no display."));

    m_font = Named<QComboBox>(this, "fonte");
    for (const BuiltinFontChoice &choice : kBuiltinFonts)
        m_font->addItem(QString::fromUtf8(choice.title));
    // Rows were added in the order of kBuiltinFonts, so the row number is the index WindowText
    // keeps.
    m_font->setCurrentIndex(static_cast<int>(start.font));

    m_size = Named<QComboBox>(this, "tamanho");
    for (int factor = 1; factor <= kLargestTextFactor; ++factor)
        m_size->addItem(QStringLiteral("%1×").arg(factor));
    // Row 0 is factor 1, so factor 3 is row 2; text() adds the one back.
    m_size->setCurrentIndex(start.factor - 1);

    m_x = Named<QSpinBox>(this, "x");
    // The last pixel is the size less one: on glass 128 wide, x runs from 0 to 127. The range is
    // set before the value, since a spin box clamps a value to the range it has at that moment.
    m_x->setRange(0, glass.width - 1);
    m_x->setValue(start.placement.x);
    m_y = Named<QSpinBox>(this, "y");
    m_y->setRange(0, glass.height - 1);
    m_y->setValue(start.placement.y);
    const QString from = QStringLiteral("Pixels a partir do canto de cima à esquerda do display, "
                                        "de %1 × %2 como é visto.")
                             .arg(glass.width)
                             .arg(glass.height);
    m_x->setToolTip(from);
    m_y->setToolTip(from);

    m_alignment = Named<QComboBox>(this, "alinhamento");
    for (const char *title : kAlignmentTitles)
        m_alignment->addItem(QString::fromUtf8(title));
    m_alignment->setCurrentIndex(static_cast<int>(start.placement.alignment));

    m_wrap = Named<QCheckBox>(this, "quebrar");
    m_wrap->setText(QStringLiteral("&Quebrar as linhas longas"));
    m_wrap->setChecked(start.placement.wrap);

    m_problem = Named<QLabel>(this, "motivo");
    // The reason quotes the user's own characters, which may look like markup.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));

    // Each text label becomes the buddy of its field, which is what makes the & shortcuts move the
    // focus there. The check box carries its own title and shortcut, so its row has an empty
    // label.
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Texto:"), m_text);
    fields->addRow(QStringLiteral("&Fonte:"), m_font);
    fields->addRow(QStringLiteral("T&amanho:"), m_size);
    fields->addRow(QStringLiteral("&X:"), m_x);
    fields->addRow(QStringLiteral("&Y:"), m_y);
    fields->addRow(QStringLiteral("A&linhamento:"), m_alignment);
    fields->addRow(QString(), m_wrap);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_text, &QPlainTextEdit::textChanged, this, &TextDialog::updateAcceptance);
    connect(m_font, &QComboBox::currentIndexChanged, this, &TextDialog::updateAcceptance);
    connect(m_size, &QComboBox::currentIndexChanged, this, &TextDialog::updateAcceptance);
    // Nothing has signalled yet, as the signals were connected after the fields were filled; this
    // call sets the first state of the label and of OK.
    updateAcceptance();
}

WindowText TextDialog::text() const {
    WindowText text;
    // The raw text keeps every character typed, where the plain text would make a non-breaking
    // space a space the font would then be said to have.
    QString typed = m_text->document()->toRawText();
    // Raw text parts paragraphs with U+2029 and breaks inside a paragraph with U+2028; both become
    // the newline that ends a line of the text.
    typed.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    text.text = typed.toStdU32String();
    // A combo box without a current row reports -1, which would turn into a huge index in the
    // unsigned type.
    text.font = static_cast<std::size_t>(std::max(0, m_font->currentIndex()));
    text.factor = m_size->currentIndex() + 1;
    text.placement.x = m_x->value();
    text.placement.y = m_y->value();
    text.placement.alignment = static_cast<TextAlignment>(m_alignment->currentIndex());
    text.placement.wrap = m_wrap->isChecked();
    return text;
}

void TextDialog::updateAcceptance() {
    const WindowText text = this->text();
    const GlyphFont font = FontOf(text);
    // Only one reason is shown at a time: the placement is looked at once the font has every
    // character.
    std::optional<QString> problem = MissingCharactersProblem(text, font);
    if (!problem)
        problem = GlassPlacementProblem(font, text.placement, m_glass);
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    // An empty text disables OK too, but without a reason in the label.
    m_ok->setEnabled(!text.text.empty() && !problem);
}

} // namespace velabrin
