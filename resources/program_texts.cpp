#include "program_texts.h"

#include <QFile>

namespace velabrin {

namespace {

// The files are compiled in, so a failed read is a broken build, not a user's problem; an
// empty text then shows rather than a crash.
QString ReadText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString HelpText() {
    return ReadText(QStringLiteral(":/velabrin/help_text.txt"));
}

QString DescriptionText() {
    return ReadText(QStringLiteral(":/velabrin/description_text.txt"));
}

QString ContactText() {
    return ReadText(QStringLiteral(":/velabrin/contact_text.txt"));
}

} // namespace velabrin
