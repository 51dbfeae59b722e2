#pragma once

#include "display_mounting.h"
#include "window_text.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace velabrin {

// Asks for the text the window writes over its picture: the text, our font and its size, where it
// starts on the glass (of the size given, as it is seen) and how its lines run. OK stays disabled,
// and the dialog says why, while the text cannot be drawn.
class TextDialog : public QDialog {
    Q_OBJECT
public:
    TextDialog(const WindowText &start, PictureSize glass, QWidget *parent = nullptr);

    WindowText text() const;

private:
    void updateAcceptance();

    PictureSize m_glass;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_font = nullptr;
    QComboBox *m_size = nullptr;
    QSpinBox *m_x = nullptr;
    QSpinBox *m_y = nullptr;
    QComboBox *m_alignment = nullptr;
    QCheckBox *m_wrap = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace velabrin
