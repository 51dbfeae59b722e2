/*
 * Three lists let the user walk from a drive to a folder to a picture file. They never call each
 * other: each reports the user's choice through a signal, and the names to show are handed in from
 * outside through the show and refresh methods. Every refill runs with the list's own signals
 * blocked, so replacing rows is not mistaken for a choice. The refresh methods carry the highlight
 * and the scroll position over by path or name, since row numbers may shift between two fillings.
 */
#include "image_browser.h"

#include "program_images.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace velabrin {

namespace {

constexpr int kLevelRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 8;

// Each row of the folder list is drawn one indent step per level in from the left.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The option is const and belongs to the view, so the indent goes into a copy. Only the
        // left edge moves; the right edge stays where the view put it.
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Adds back the width that paint() takes away on the left.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex &index) {
        // A row at level 3 starts 3 * 8 = 24 pixels in. A row without a level reads as 0 and is
        // not indented.
        return index.data(kLevelRole).toInt() * kIndentPixels;
    }
};

} // namespace

DriveList::DriveList(QWidget *parent) : QComboBox(parent) {
    // This calls m_lister, which must therefore be callable before the constructor's body runs.
    refreshDrives();
    connect(this, &QComboBox::activated, this, &DriveList::onActivated);
}

// The pointer goes into m_drives, so it is good only until the next refreshDrives(). It is null
// when no drive is selected.
const Drive *DriveList::currentDrive() const {
    const int index = currentIndex();
    return index >= 0 && index < static_cast<int>(m_drives.size()) ? &m_drives[index] : nullptr;
}

void DriveList::setDriveLister(DriveLister lister) {
    m_lister = std::move(lister);
    refreshDrives();
}

void DriveList::refreshDrives() {
    // The root is copied out before m_drives is replaced, because the old drive goes with it. The
    // root, not the index, identifies the drive: one listed at 1 may be at 2 once another appears
    // before it.
    const QString shownRoot = currentDrive() ? currentDrive()->root : QString();
    m_drives = m_lister();
    const QSignalBlocker blocker(this);
    clear();
    for (const Drive &drive : m_drives)
        addItem(drive.label);
    m_shownIndex = -1;
    for (int i = 0; i < static_cast<int>(m_drives.size()); ++i)
        if (m_drives[i].root == shownRoot)
            m_shownIndex = i;
    // Needed even for -1: adding the first entry to an empty combo box selects it, which would
    // show a drive nobody chose.
    setCurrentIndex(m_shownIndex);
}

void DriveList::showDriveOf(const QString &path) {
    int index = DriveIndexFor(m_drives, path);
    if (index < 0) {
        // A folder on a drive listed since the last refresh, such as a stick just plugged in.
        refreshDrives();
        index = DriveIndexFor(m_drives, path);
    }
    const QSignalBlocker blocker(this);
    // Recorded here too, so that picking this same drive in the list afterwards counts as no
    // change. If the second search also fails, the box shows no drive.
    m_shownIndex = index;
    setCurrentIndex(index);
}

void DriveList::showPopup() {
    // Done before the list opens, so the row picked in it indexes the same m_drives that
    // onActivated() reads.
    refreshDrives();
    QComboBox::showPopup();
}

void DriveList::onActivated(int index) {
    // The activated signal also comes when the user picks the entry already shown; that must not
    // open the drive again.
    if (index == m_shownIndex || index < 0 || index >= static_cast<int>(m_drives.size()))
        return;
    m_shownIndex = index;
    emit driveChosen(m_drives[index]);
}

// The folders are the program's own drawings: the style's would first look through the desktop's
// icon theme, reading and parsing its index files, before the window could show.
FolderList::FolderList(QWidget *parent)
    : QListWidget(parent), m_openIcon(OpenFolderIcon()), m_closedIcon(ClosedFolderIcon()) {
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::openRow);
}

// Lists the chain of folders leading to the given one, then its subfolders one level deeper. With
// a chain of three, the chain takes levels 0 to 2 and every subfolder gets level 3.
void FolderList::showFolder(const QString &folder, const QStringList &subfolders) {
    m_folder = folder;
    const QSignalBlocker blocker(this);
    clear();
    const QStringList chain = FolderChain(folder);
    QListWidgetItem *current = nullptr;
    for (int level = 0; level < chain.size(); ++level) {
        const QString &path = chain[level];
        // A root directory has an empty dirName(), so the top row shows its whole path instead.
        const QString name = level == 0 ? QDir::toNativeSeparators(path) : QDir(path).dirName();
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto *item = new QListWidgetItem(m_openIcon, name, this);
        item->setData(kLevelRole, level);
        item->setData(kPathRole, path);
        current = item;
    }
    for (const QString &name : subfolders) {
        auto *item = new QListWidgetItem(m_closedIcon, name, this);
        item->setData(kLevelRole, static_cast<int>(chain.size()));
        item->setData(kPathRole, JoinedPath(folder, name));
    }
    // The last row of the chain, the open folder itself, becomes the current one.
    setCurrentItem(current);
    scrollToItem(current, QAbstractItemView::PositionAtTop);
}

void FolderList::refreshSubfolders(const QStringList &subfolders) {
    const QString highlighted =
        currentItem() ? currentItem()->data(kPathRole).toString() : QString();
    const int scroll = verticalScrollBar()->value();
    // Leaves the open folder highlighted, which stands as the fallback when the row highlighted
    // before is gone.
    showFolder(m_folder, subfolders);
    const QSignalBlocker blocker(this);
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(kPathRole).toString() == highlighted)
            setCurrentRow(row);
    // Comes last, because both showFolder() and setCurrentRow() can scroll the list.
    verticalScrollBar()->setValue(scroll);
}

void FolderList::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openRow(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::openRow(QListWidgetItem *item) {
    if (!item)
        return;
    // The path is passed as its own string and the item is not touched afterwards: a receiver that
    // calls showFolder() deletes the item during this call.
    emit folderOpened(item->data(kPathRole).toString());
}

FileList::FileList(QWidget *parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &FileList::onSelectionChanged);
}

QString FileList::fileName() const {
    const QList<QListWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void FileList::showFiles(const QString &folder, const QStringList &names) {
    m_folder = folder;
    const QSignalBlocker blocker(this);
    clear();
    addItems(names);
}

void FileList::refreshFiles(const QStringList &names) {
    // The chosen file and the current row are kept apart, since a row can have the focus without
    // being selected. A chosen file that has disappeared leaves the list with no selection, and no
    // signal tells of it.
    const QString chosen = fileName();
    const QString current = currentItem() ? currentItem()->text() : QString();
    const int scroll = verticalScrollBar()->value();
    const QSignalBlocker blocker(this);
    clear();
    addItems(names);
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *entry = item(row);
        // NoUpdate moves the focus to the row without selecting it; setCurrentItem() would choose
        // the file as well.
        if (entry->text() == current)
            selectionModel()->setCurrentIndex(indexFromItem(entry), QItemSelectionModel::NoUpdate);
        if (entry->text() == chosen)
            entry->setSelected(true);
    }
    verticalScrollBar()->setValue(scroll);
}

void FileList::keyPressEvent(QKeyEvent *event) {
    // The focus rests on the first file without choosing it; the first arrow key chooses that
    // file rather than skipping to the next.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && event->modifiers() == Qt::NoModifier && selectedItems().isEmpty() &&
        currentItem()) {
        // Selecting the row reaches onSelectionChanged(), which announces the file.
        currentItem()->setSelected(true);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FileList::mousePressEvent(QMouseEvent *event) {
    QListWidgetItem *item = itemAt(event->position().toPoint());
    // Read before the base class handles the press, which may select the row. A click on a file
    // already chosen changes no selection, so it is announced here; a click on another file is
    // announced by onSelectionChanged(), and neither is announced twice.
    const bool wasChosen = item && item->isSelected();
    QListWidget::mousePressEvent(event);
    if (wasChosen && event->button() == Qt::LeftButton)
        emit fileChosen(item->text());
}

void FileList::onSelectionChanged() {
    const QString name = fileName();
    // The selection also changes when it becomes empty, and then there is no file to announce.
    if (!name.isEmpty())
        emit fileChosen(name);
}

} // namespace velabrin
