#include "folder_paths.h"

#include "utf8.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace velabrin {

#ifndef _WIN32
namespace {

// A byte that is not part of valid UTF-8 travels as the lone surrogate U+DC80..U+DCFF, so that
// a name written in another encoding (archives and sticks from old Windows machines) still
// names its file when it comes back; Qt's own conversion would turn it into U+FFFD for good.
constexpr char16_t kEscapeBase = 0xDC00;

} // namespace
#endif

std::filesystem::path ToFilesystemPath(const QString &path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    // Runs between escaped bytes are plain UTF-16 and convert as a whole.
    std::string bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const char16_t unit = i < path.size() ? path.at(i).unicode() : 0;
        const bool escaped = unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
        if (i < path.size() && !escaped)
            continue;
        bytes += QStringView(path).mid(run, i - run).toUtf8().toStdString();
        if (escaped)
            bytes += static_cast<char>(unit - kEscapeBase);
        run = i + 1;
    }
    return std::filesystem::path(bytes);
#endif
}

QString FromFilesystemPath(const std::filesystem::path &path) {
#ifdef _WIN32
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
#else
    const std::string_view bytes = path.native();
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t value = 0;
        if (const std::size_t length = Utf8SequenceLength(bytes.substr(at), value)) {
            const char32_t one[] = {value};
            text += QString::fromUcs4(one, 1);
            at += length;
        } else {
            text +=
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
        }
    }
    return text;
#endif
}

static bool EndsInSeparator(const QString &folder) {
#ifdef _WIN32
    return folder.endsWith(u'/') || folder.endsWith(u'\\');
#else
    return folder.endsWith(u'/');
#endif
}

QString JoinedPath(const QString &folder, const QString &name) {
    if (folder.isEmpty() || EndsInSeparator(folder))
        return folder + name;
    return folder + u'/' + name;
}

QStringList FolderChain(const QString &folder) {
    // Worked out on the names alone: asking the file system would fail for a folder whose name
    // it cannot take back from Qt.
    std::filesystem::path path = ToFilesystemPath(folder).lexically_normal();
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path(); // "/usr/share/" is "/usr/share"
    QStringList chain;
    for (;;) {
        chain.prepend(QDir::fromNativeSeparators(FromFilesystemPath(path)));
        if (!path.has_relative_path())
            break;
        path = path.parent_path();
    }
    return chain;
}

bool MatchesBitmapPattern(const QString &fileName) {
    return fileName.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
}

void SortNames(QStringList &names) {
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

static bool IsHidden(const QString &folder, const QString &name) {
#ifdef _WIN32
    return QFileInfo(JoinedPath(folder, name)).isHidden();
#else
    // A leading dot is all that hides a name here; asking QFileInfo would cost a stat per file.
    Q_UNUSED(folder);
    return name.startsWith(u'.');
#endif
}

bool ReadFolder(const QString &folder, FolderContents &contents, std::error_code &error) {
    namespace fs = std::filesystem;
    contents = {};
    error.clear();
    fs::directory_iterator it(ToFilesystemPath(folder), error);
    if (error)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return false;
        const QString name = FromFilesystemPath(it->path().filename());
        if (IsHidden(folder, name))
            continue;
        // Follows links, as a file manager does: a link to a folder is a folder to open.
        std::error_code kindError;
        if (it->is_directory(kindError))
            contents.folders.append(name);
        else if (MatchesBitmapPattern(name) && it->is_regular_file(kindError))
            contents.bitmaps.append(name);
    }
    SortNames(contents.folders);
    SortNames(contents.bitmaps);
    return true;
}

QString FolderErrorReason(const std::error_code &error, FolderKind kind) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return QStringLiteral("acesso negado");
    // A drive's top folder that is gone is a card or stick taken out.
    if (error == std::errc::no_such_file_or_directory)
        return kind == FolderKind::Drive ? QStringLiteral("a unidade não está disponível")
                                         : QStringLiteral("a pasta não existe mais");
    if (error == std::errc::not_a_directory)
        return QStringLiteral("não é uma pasta");
    if (error == std::errc::no_such_device || error == std::errc::no_such_device_or_address)
        return QStringLiteral("a unidade não está disponível");
    if (error == std::errc::io_error)
        return QStringLiteral("erro de leitura na unidade");
#ifdef ENOMEDIUM
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        if (error.value() == ENOMEDIUM)
            return QStringLiteral("não há mídia na unidade");
#endif
#ifdef _WIN32
    // ERROR_NOT_READY: a card reader or optical drive with nothing in it.
    if (error.category() == std::system_category() && error.value() == 21)
        return QStringLiteral("não há mídia na unidade");
#endif
    return QStringLiteral("a pasta não pôde ser lida (erro %1)").arg(error.value());
}

static Drive MakeDrive(const QString &root, const QString &name) {
    Drive drive;
    drive.root = EndsInSeparator(root) ? root : root + u'/';
#ifdef _WIN32
    // The desktop's own drive lists show "c: [LABEL]".
    drive.label = drive.root.left(2).toLower();
#else
    drive.label = drive.root.size() > 1 ? drive.root.chopped(1) : drive.root;
#endif
    if (!name.isEmpty())
        drive.label += QStringLiteral(" [%1]").arg(name);
    return drive;
}

std::vector<Drive> ListDrives() {
    std::vector<Drive> drives;
#ifdef _WIN32
    for (const QFileInfo &info : QDir::drives())
        drives.push_back(
            MakeDrive(info.absoluteFilePath(), QStorageInfo(info.absoluteFilePath()).name()));
#else
    drives.push_back(MakeDrive(QStringLiteral("/"), QString()));
    std::vector<Drive> media;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // Where desktops and people mount memory cards, sticks and extra disks.
        if (root.startsWith(QLatin1String("/media/")) ||
            root.startsWith(QLatin1String("/run/media/")) ||
            root.startsWith(QLatin1String("/mnt/")))
            media.push_back(MakeDrive(root, volume.name()));
    }
    std::sort(media.begin(), media.end(),
              [](const Drive &a, const Drive &b) { return a.root < b.root; });
    drives.insert(drives.end(), media.begin(), media.end());
#endif
    return drives;
}

int DriveIndexFor(const std::vector<Drive> &drives, const QString &path) {
    const QString folder = EndsInSeparator(path) ? path : path + u'/';
#ifdef _WIN32
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    int best = -1;
    for (int i = 0; i < static_cast<int>(drives.size()); ++i) {
        if (folder.startsWith(drives[i].root, cs) &&
            (best < 0 || drives[i].root.size() > drives[best].root.size()))
            best = i;
    }
    return best;
}

} // namespace velabrin
