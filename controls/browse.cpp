// SPDX-License-Identifier: MIT
#include "browse.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>
#include <sys/stat.h>

#include "base/exceptions.h"
#include "base/readonlyfile.h"
#include "catalogue/filelist.h"
#include "catalogue/probe.h"
#include "controls/browseaccessible.h"
#include "controls/fieldstyle.h"
#include "framework/application.h"

namespace {

// True when Path is Dir or lies below it. The '/' after the prefix is required, so that "/runner"
// is not under "/run": the first four characters match, but Path[4] is 'n'. Dir must have no
// trailing slash, except the root.
bool Under(const std::string& Path, const std::string& Dir)
{
    // The general test fails for the root, because in "/home" the character after the prefix "/"
    // is 'h'.
    if (Dir == "/") return true;
    return Path == Dir ||
           (Path.size() > Dir.size() && Path.compare(0, Dir.size(), Dir) == 0 && Path[Dir.size()] == '/');
}

// Works on the text alone, without following symbolic links: "/a/b/../c/" becomes "/a/c/" and then
// "/a/c", and an empty path becomes "/". Directories are compared as strings here, so each must
// have one spelling.
std::string Normalise(const std::string& Path)
{
    std::string P = std::filesystem::path(Path).lexically_normal().string();
    while (P.size() > 1 && P.back() == '/') P.pop_back();
    return P.empty() ? "/" : P;
}

std::string Join(const std::string& Dir, const std::string& Name)
{
    return Dir == "/" ? "/" + Name : Dir + "/" + Name;
}

// PathRole keeps the path's raw bytes as a QByteArray, so opening an item does not depend on
// turning its display text back into a file name.
enum { PathRole = Qt::UserRole, LevelRole, OpenRole };

// A folder picture in the classic yellow, open or closed.
QPixmap FolderPicture(bool Open)
{
    QPixmap P(16, 13);
    P.fill(Qt::transparent);
    QPainter G(&P);
    const QColor Outline(0x80, 0x80, 0x00), Face(0xFF, 0xFF, 0x00);
    G.setPen(Outline);
    G.setBrush(Face);
    G.drawRect(1, 3, 12, 8);
    G.drawLine(2, 2, 5, 2);
    if (Open) {
        QPolygon Flap{{1, 11}, {4, 6}, {15, 6}, {12, 11}};
        G.setBrush(Face.darker(115));
        G.drawPolygon(Flap);
    }
    return P;
}

class TDirectoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width is left at 0 because paint() measures the text itself and the list has no
    // horizontal scroll bar.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 16}; }
    void paint(QPainter* G, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // Made at the first paint rather than at start-up, since a QPixmap needs the application
        // object to exist.
        static const QPixmap Open = FolderPicture(true), Closed = FolderPicture(false);
        // Ten pixels a level: at level 2 the picture starts at 22 and the text cell at 41, three
        // pixels past the 16-pixel picture.
        const int Indent = 2 + Index.data(LevelRole).toInt() * 10;
        const QRect R = Option.rect;
        G->drawPixmap(R.left() + Indent, R.top() + (R.height() - 13) / 2,
                      Index.data(OpenRole).toBool() ? Open : Closed);
        const QString Text = Index.data(Qt::DisplayRole).toString();
        QRect TextRect(R.left() + Indent + 19, R.top(), G->fontMetrics().horizontalAdvance(Text) + 4,
                       R.height());
        const bool Selected = Option.state & QStyle::State_Selected;
        if (Selected) G->fillRect(TextRect, Option.palette.brush(QPalette::Highlight));
        G->setPen(Option.palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
        G->drawText(TextRect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, Text);
        if (Option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect F;
            F.rect = TextRect;
            F.palette = Option.palette;
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &F, G);
        }
    }
};

} // namespace

// The root is put in first, so the result holds it even when Mounts is empty or the root itself is
// mounted from an image.
std::vector<std::string> DrivesOf(const std::vector<TMount>& Mounts)
{
    // Qt has left out the kernel's own file systems. Of the rest, a read-only mount that is no
    // disk or optical medium is a packaged image or a system layer, and /run holds the
    // system's runtime state except for the media mounted under /run/media.
    static const char* const ImageTypes[] = {"squashfs", "erofs", "cramfs"};
    auto IsImage = [](const TMount& M) {
        // rfind with position 0 is a starts-with test. A read-only /dev/sr0 stays a drive, while a
        // read-only /dev/loop3 or a read-only mount whose device is "overlay" does not; a writable
        // loop device stays unless its type is listed.
        return std::find(std::begin(ImageTypes), std::end(ImageTypes), M.Type) != std::end(ImageTypes) ||
               (M.ReadOnly && (M.Device.rfind("/dev/", 0) != 0 || M.Device.rfind("/dev/loop", 0) == 0));
    };
    std::vector<std::string> Drives{"/"};
    for (const TMount& M : Mounts) {
        if (M.Point.empty() || M.Point[0] != '/' || IsImage(M)) continue;
        if (Under(M.Point, "/run") && !Under(M.Point, "/run/media")) continue;
        // A mount point can be listed more than once when one volume is mounted over another; it
        // makes one drive.
        if (std::find(Drives.begin(), Drives.end(), M.Point) == Drives.end()) Drives.push_back(M.Point);
    }
    std::sort(Drives.begin() + 1, Drives.end());
    return Drives;
}

std::vector<std::string> MountedDrives()
{
    std::vector<TMount> Mounts;
    for (const QStorageInfo& V : QStorageInfo::mountedVolumes()) {
        const QByteArray Point = QFile::encodeName(V.rootPath());
        // Bind mounts of single files (common in containers) are no drives.
        if (!V.isValid() || !IsDirectory(Point.toStdString())) continue;
        Mounts.push_back({Point.toStdString(), V.device().toStdString(), V.fileSystemType().toStdString(),
                          V.isReadOnly()});
    }
    return DrivesOf(Mounts);
}

// Falls back to "/" even when Drives lacks it. With "/", "/media" and "/media/usb", the path
// "/media/usb/a" lies under all three and gets "/media/usb".
std::string DriveOf(const std::vector<std::string>& Drives, const std::string& Path)
{
    std::string Best = "/";
    for (const std::string& D : Drives)
        if (Under(Path, D) && D.size() > Best.size()) Best = D;
    return Best;
}

// ---- directory list

TDirectoryListBox::TDirectoryListBox(QWidget* Parent) : QListWidget(Parent)
{
    InstallDirectoryTreeAccessible();
    setItemDelegate(new TDirectoryDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Opening can throw, and Qt does not support exceptions leaving a slot, hence Guarded.
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* Item) { Guarded([&] { OpenItem(Item); }); });
}

void TDirectoryListBox::OpenItem(QListWidgetItem* Item)
{
    if (!Item) return;
    // Copied out before the move, because ShowDirectory clears the list and that deletes Item.
    const QByteArray Path = Item->data(PathRole).toByteArray();
    SetDirectory(std::string(Path.constData(), std::size_t(Path.size())));
}

// The reading and the file list's move come before ShowDirectory, so a failure there leaves
// FDirectory, the rows and the remembered drive directories as they were.
void TDirectoryListBox::SetDirectory(const std::string& Directory, bool Link)
{
    const std::string Dir = Normalise(Directory);
    std::vector<std::string> Subdirs;
    try {
        // One read serves both lists when the file list is elsewhere; when it already holds Dir,
        // the subdirectories suffice. The names are offered before the file list is pointed at
        // Dir, and also when Link is false.
        if (FileList && Dir != FileList->Directory()) {
            TDirectoryListing Listing = ListDirectory(Dir, FileList->Mask());
            Subdirs = std::move(Listing.Subdirectories);
            FileList->Offer(Dir, std::move(Listing.Files));
        } else {
            Subdirs = ListSubdirectories(Dir);
        }
        if (Link && FileList) FileList->SetDirectory(Dir);
    } catch (...) {
        // The list still shows the directory in force; so does its highlight.
        if (FDirectoryRow >= 0 && FDirectoryRow < count()) setCurrentRow(FDirectoryRow);
        // Passed on so that SetDrive can fall back to the drive's root and the selector can
        // restore its entry.
        throw;
    }

    ShowDirectory(Dir, std::move(Subdirs));
}

// The read comes first, so a failure changes nothing. The directory stays the same, so
// ShowDirectory does not raise OnChange.
void TDirectoryListBox::Reread()
{
    if (!FileList) return SetDirectory(FDirectory, false);
    TDirectoryListing Listing = ListDirectory(FDirectory, FileList->Mask());
    ShowDirectory(FDirectory, std::move(Listing.Subdirectories));
    FileList->Offer(FDirectory, std::move(Listing.Files));
    FileList->Reread();
}

void TDirectoryListBox::ShowDirectory(const std::string& Directory, std::vector<std::string> Subdirs)
{
    // Must be a copy: Reread passes FDirectory itself, which is overwritten below.
    const std::string Dir = Normalise(Directory);
    const bool Changed = Dir != FDirectory;
    FDirectory = Dir;
    FSubdirectories = std::move(Subdirs);
    // Drive() works from FDirectory, so this has to follow its assignment; otherwise the new
    // directory would be filed under the old drive.
    FDriveDirectories[Drive()] = Dir;
    clear();
    auto Add = [this](const std::string& Path, const QString& Text, int Level, bool Open) {
        auto* Item = new QListWidgetItem(Text, this);
        Item->setData(PathRole, QByteArray(Path.data(), qsizetype(Path.size())));
        Item->setData(LevelRole, Level);
        Item->setData(OpenRole, Open);
        return Item;
    };
    int Level = 0;
    Add("/", "/", Level++, true);
    std::string Path;
    QListWidgetItem* Current = item(0);
    std::istringstream Parts(Dir);
    std::string Part;
    // For "/home/docs" the rows are "/" at level 0, "/home" at 1 and "/home/docs" at 2, with the
    // subdirectories after them at 3. The leading slash yields an empty first part, which is
    // skipped.
    while (std::getline(Parts, Part, '/')) {
        if (Part.empty()) continue;
        Path += "/" + Part;
        Current = Add(Path, DisplayFileName(Part), Level++, true);
    }
    for (const std::string& Name : FSubdirectories) Add(Join(Dir, Name), DisplayFileName(Name), Level, false);
    setCurrentItem(Current);
    // Kept so that SetDirectory can move the highlight back after a failed read.
    FDirectoryRow = row(Current);
    scrollToItem(Current);
    // Raised last, when the rows, FDirectory and the drive's remembered directory already agree.
    if (Changed && OnChange) OnChange();
}

// A row out of range gives an empty path, as item() returns null for it.
std::string TDirectoryListBox::ItemPath(int Row) const
{
    const QListWidgetItem* I = item(Row);
    const QByteArray Path = I ? I->data(PathRole).toByteArray() : QByteArray();
    return std::string(Path.constData(), std::size_t(Path.size()));
}

int TDirectoryListBox::ItemLevel(int Row) const
{
    const QListWidgetItem* I = item(Row);
    return I ? I->data(LevelRole).toInt() : 0;
}

bool TDirectoryListBox::ItemOpen(int Row) const
{
    const QListWidgetItem* I = item(Row);
    return I && I->data(OpenRole).toBool();
}

// Worked out afresh at each call, so the answer can change when the selector rereads its drives
// although the directory has not moved.
std::string TDirectoryListBox::Drive() const
{
    static const std::vector<std::string> RootOnly{"/"};
    return DriveOf(DriveList != nullptr ? DriveList->Drives() : RootOnly, FDirectory);
}

void TDirectoryListBox::SetDrive(const std::string& Drive)
{
    // Before the first directory is shown, Drive() already answers "/", so without the empty test
    // choosing the root would do nothing.
    if (!FDirectory.empty() && this->Drive() == Drive) return;
    auto It = FDriveDirectories.find(Drive);
    // A remembered directory that is the drive's root needs no attempt of its own; the last line
    // reads it.
    if (It != FDriveDirectories.end() && It->second != Drive) {
        try {
            return SetDirectory(It->second);
        } catch (const EInOutError&) {
            // Gone or unreadable since it was shown (a medium changed, say): the root then.
        }
    }
    SetDirectory(Drive);
}

// ---- drive selector

TDriveComboBox::TDriveComboBox(QWidget* Parent, std::vector<std::string> Drives)
    : TDriveComboBox(Parent, [Drives] { return Drives; })
{
}

TDriveComboBox::TDriveComboBox(QWidget* Parent, std::function<std::vector<std::string>()> ReadDrives)
    : QComboBox(Parent), FReadDrives(std::move(ReadDrives))
{
    InstallComboBoxAccessible();
    UseFieldStyle(this);
    Refresh();
    // Qt emits activated for a user's choice and not for setCurrentIndex, so Refresh and
    // ShowDriveOf do not come back here.
    connect(this, &QComboBox::activated, this, [this](int) {
        Guarded([&] {
            try {
                if (DirList) DirList->SetDrive(Drive());
            } catch (...) {
                // The selector names the drive the tree and the grid still show.
                if (DirList) ShowDriveOf(DirList->Directory());
                throw;
            }
            // Also raised when the user picks the drive already in force, where SetDrive returns
            // without moving.
            if (OnChange) OnChange();
        });
    });
}

void TDriveComboBox::Refresh()
{
    // Taken before FDrives and the entries are replaced, since Drive() needs both. If "/media/usb"
    // has been unmounted while "/media/usb/a" is shown, the selector goes to the nearest remaining
    // mount point, such as "/".
    const std::string Shown = DirList && !DirList->Directory().empty() ? DirList->Directory() : Drive();
    // Read before clear(), so a reader that throws leaves the old drives and entries in place.
    FDrives = FReadDrives();
    clear();
    for (const std::string& D : FDrives) addItem(DisplayFileName(D));
    ShowDriveOf(Shown);
}

void TDriveComboBox::showPopup()
{
    // A medium mounted or taken out since the last look shows up or goes.
    Refresh();
    QComboBox::showPopup();
}

const std::vector<std::string>& TDriveComboBox::Drives() const { return FDrives; }

std::string TDriveComboBox::Drive() const
{
    // The index is -1 while the box is empty, as in the constructor's first Refresh; the root
    // stands in then.
    int I = currentIndex();
    return I >= 0 && std::size_t(I) < FDrives.size() ? FDrives[std::size_t(I)] : std::string("/");
}

void TDriveComboBox::ShowDriveOf(const std::string& Directory)
{
    auto It = std::find(FDrives.begin(), FDrives.end(), DriveOf(FDrives, Directory));
    // DriveOf can answer "/" for a fixed set without it; the selection is then left alone.
    if (It != FDrives.end()) setCurrentIndex(int(It - FDrives.begin()));
}

// ---- filter selector

TFilterComboBox::TFilterComboBox(QWidget* Parent) : QComboBox(Parent)
{
    InstallComboBoxAccessible();
    UseFieldStyle(this);
    for (const auto& [Description, Mask] : Entries()) addItem(Description);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, [this](int Index) {
        Guarded([&] {
            try {
                // The box has already switched to the new entry, so Mask() gives the mask just
                // chosen.
                if (FileList) FileList->SetMask(Mask());
            } catch (...) {
                // The file list keeps its listing, so the selector names its mask again.
                setCurrentIndex(FInForce);
                throw;
            }
            // Reached only once the file list has taken the mask, so a failure can return to the
            // previous entry.
            FInForce = Index;
        });
    });
}

// FilterText alternates descriptions and masks between bars: "A|*.x|B|*.y" gives two pairs. A last
// part without a partner is dropped, as I + 1 must still be an index.
std::vector<std::pair<QString, std::string>> TFilterComboBox::Entries()
{
    std::vector<std::pair<QString, std::string>> Out;
    const QStringList Parts = QString::fromLatin1(FilterText).split('|');
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
        Out.emplace_back(Parts[I], Parts[I + 1].toStdString());
    return Out;
}

std::string TFilterComboBox::Mask() const
{
    // The entries were added to the box in this order, so its index selects the matching mask; no
    // selection gives an empty one.
    const auto E = Entries();
    const int I = currentIndex();
    return I >= 0 && std::size_t(I) < E.size() ? E[std::size_t(I)].second : std::string();
}
