#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <system_error>
#include <vector>

namespace velabrin {

// Paths travel through the window as QStrings with '/' separators; the file system wants its
// native form, which on Linux is whatever bytes the name has (not always valid UTF-8). The two
// conversions give back exactly what they were given.
std::filesystem::path ToFilesystemPath(const QString &path);
QString FromFilesystemPath(const std::filesystem::path &path);

// Folder and file name joined by exactly one separator, also when the folder is a top folder
// ("/", "C:/") that already ends in one.
QString JoinedPath(const QString &folder, const QString &name);

// From the top folder down to `folder` itself, for the folder list's ancestor rows.
QStringList FolderChain(const QString &folder);

// The pattern the file list always uses, "*.bmp", matched in any letter case as on the desktop
// the pictures come from.
bool MatchesBitmapPattern(const QString &fileName);

// Case-insensitive name order, ties broken by the exact spelling so the order never varies.
void SortNames(QStringList &names);

struct FolderContents {
    QStringList folders;
    QStringList bitmaps;

    bool operator==(const FolderContents &other) const {
        return folders == other.folders && bitmaps == other.bitmaps;
    }
    bool operator!=(const FolderContents &other) const { return !(*this == other); }
};

// Lists a folder's visible subfolders and its visible "*.bmp" files, both sorted. Fails with the
// system's error when the folder cannot be read (no medium, no access, gone).
bool ReadFolder(const QString &folder, FolderContents &contents, std::error_code &error);

// A Portuguese phrase for why a folder, or a drive's top folder, could not be read.
enum class FolderKind { Folder, Drive };
QString FolderErrorReason(const std::error_code &error, FolderKind kind = FolderKind::Folder);

// Where pictures can be reached from. With drive letters, the drives; without, the root file
// system first, then removable and user media.
struct Drive {
    QString root;  // '/' separators, ending in one
    QString label; // what the drive list shows
};
std::vector<Drive> ListDrives();

// The drive among `drives` that holds `path`: the longest root that is a prefix of it.
int DriveIndexFor(const std::vector<Drive> &drives, const QString &path);

} // namespace velabrin
