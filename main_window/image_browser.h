#pragma once

#include "folder_paths.h"

#include <QComboBox>
#include <QIcon>
#include <QListWidget>

#include <functional>
#include <vector>

namespace velabrin {

// The drive list. Drives come and go (cards, sticks), so the list is read again whenever it
// opens.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget *parent = nullptr);

    // Where the drives come from; ListDrives unless replaced.
    using DriveLister = std::function<std::vector<Drive>()>;
    void setDriveLister(DriveLister lister);

    const std::vector<Drive> &drives() const { return m_drives; }
    const Drive *currentDrive() const;
    // Shows the drive that holds `path`.
    void showDriveOf(const QString &path);
    void refreshDrives();

signals:
    // The user picked another drive; the list already shows it.
    void driveChosen(const velabrin::Drive &drive);

protected:
    void showPopup() override;

private:
    void onActivated(int index);

    DriveLister m_lister = ListDrives;
    std::vector<Drive> m_drives;
    int m_shownIndex = -1;
};

// The folder list: the top folder, every folder down to the current one, then its subfolders,
// each indented one step deeper. A click only highlights; a double click or Enter opens.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    const QString &folder() const { return m_folder; }
    // Shows `folder` with its subfolders, already read and sorted.
    void showFolder(const QString &folder, const QStringList &subfolders);
    // The same folder's subfolders read again, keeping the highlighted row and the scroll
    // position.
    void refreshSubfolders(const QStringList &subfolders);

signals:
    void folderOpened(const QString &folder);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openRow(QListWidgetItem *item);

    QString m_folder;
    QIcon m_openIcon;
    QIcon m_closedIcon;
};

// The files of the current folder that match "*.bmp". Choosing one, by mouse or keyboard, asks
// for it to be loaded; a click on the file already chosen loads it again.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget *parent = nullptr);

    const QString &folder() const { return m_folder; }
    QString fileName() const;
    void showFiles(const QString &folder, const QStringList &names);
    // The same folder's files read again, keeping the chosen file and the scroll position,
    // without choosing anything anew.
    void refreshFiles(const QStringList &names);

signals:
    void fileChosen(const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void onSelectionChanged();

    QString m_folder;
};

} // namespace velabrin
