#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace velabrin::testing {

// The visible one-line texts of `window` that its controls' fixed sizes cut off in the font
// the window resolved, as "name: text". What a user reads, whatever fonts are installed.
inline QStringList CutTexts(const QWidget *window) {
    QStringList cut;
    const auto note = [&cut](const QWidget *widget, const QString &text) {
        cut << widget->objectName() + ": " + text;
    };
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            // Spaces at the end take room but show nothing.
            const QString text = label->text().trimmed();
            if (label->wordWrap() || text.isEmpty() || text.contains('\n') ||
                label->textFormat() == Qt::RichText)
                continue;
            if (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
                note(label, text);
        } else if (qobject_cast<const QCheckBox *>(widget) ||
                   qobject_cast<const QRadioButton *>(widget)) {
            // The text goes where the style leaves room beside the indicator.
            const auto *button = static_cast<const QAbstractButton *>(widget);
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool check = qobject_cast<const QCheckBox *>(widget);
            const QRect room = button->style()->subElementRect(
                check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option,
                button);
            QString text = button->text();
            text.remove('&');
            if (button->fontMetrics().horizontalAdvance(text) > room.width())
                note(widget, button->text());
        } else if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
            QString text = button->text();
            text.remove('&');
            // The style's bevel takes a few pixels on each side.
            if (button->fontMetrics().horizontalAdvance(text) > button->width() - 6)
                note(button, button->text());
        }
    }
    return cut;
}

} // namespace velabrin::testing
