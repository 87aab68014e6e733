// SPDX-License-Identifier: MIT
#pragma once
// The linked browsing controls of the main window: drive selector, directory list and filter
// selector, which drive the file list (catalogue/filelistbox.h). Directories are read with
// their names' raw bytes.
#include <QComboBox>
#include <QListWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/filelist.h"
#include "catalogue/filelistbox.h"

// A mounted volume as the system lists it.
struct TMount {
    std::string Point; // raw bytes
    std::string Device;
    std::string Type;
    bool ReadOnly = false;
};

// The volumes that are drives, as mount points: "/" first, then the others in order. Read-only
// images (snap packages, live-system layers) and runtime state are no drives.
std::vector<std::string> DrivesOf(const std::vector<TMount>& Mounts);
// The drives mounted now.
std::vector<std::string> MountedDrives();

class TDriveComboBox;

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* Parent);

    // The drive selector whose mount points tell which drive a directory lies on (not owned);
    // without one, the root is the only drive.
    const TDriveComboBox* DriveList = nullptr;
    // The file list that follows the directory (not owned).
    TFileListBox* FileList = nullptr;
    // Raised after every change of directory, once the file list follows it.
    std::function<void()> OnChange;

    const std::string& Directory() const { return FDirectory; }
    // Reads the directory's subdirectories; raises and stays put when it cannot be read. A
    // file list that is to follow to a new directory gets its names from the same read.
    // Link: whether the file list is pointed at the new directory before OnChange.
    void SetDirectory(const std::string& Directory, bool Link = true);
    // Reads the directory in force again: its subdirectories, and the file list's names, from
    // one read. Raises and stays put when it cannot be read.
    void Reread();
    // Shows Directory with subdirectories another list has just read, without reading it.
    void ShowDirectory(const std::string& Directory, std::vector<std::string> Subdirectories);
    // The subdirectories shown below the directory.
    const std::vector<std::string>& Subdirectories() const { return FSubdirectories; }
    // The directory that item Row opens.
    std::string ItemPath(int Row) const;
    // Item Row's depth below the root (0), and whether it is open: on the path to the
    // directory shown, or the directory itself.
    int ItemLevel(int Row) const;
    bool ItemOpen(int Row) const;
    // The mount point that holds the directory.
    std::string Drive() const;
    // Moves to the drive's current directory (the last one shown on it); to its root when
    // that one can no longer be read.
    void SetDrive(const std::string& Drive);

private:
    std::string FDirectory;
    std::vector<std::string> FSubdirectories;
    int FDirectoryRow = -1;
    std::map<std::string, std::string> FDriveDirectories;
    void OpenItem(QListWidgetItem* Item);
};

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // ReadDrives is asked for the drives now and each time the list opens.
    explicit TDriveComboBox(QWidget* Parent,
                            std::function<std::vector<std::string>()> ReadDrives = MountedDrives);
    // A fixed set of drives.
    TDriveComboBox(QWidget* Parent, std::vector<std::string> Drives);

    TDirectoryListBox* DirList = nullptr;
    std::function<void()> OnChange;

    std::string Drive() const;
    const std::vector<std::string>& Drives() const;
    // Shows the drive holding Directory, without raising a change.
    void ShowDriveOf(const std::string& Directory);
    // Reads the drives again, keeping the one shown.
    void Refresh();

    void showPopup() override;

private:
    std::function<std::vector<std::string>()> FReadDrives;
    std::vector<std::string> FDrives;
};

class TFilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget* Parent);

    TFileListBox* FileList = nullptr;

    std::string Mask() const;
    static std::vector<std::pair<QString, std::string>> Entries();

private:
    int FInForce = 0; // the entry whose mask the file list holds
};

// The mount point among Drives that holds Path (the longest prefix).
std::string DriveOf(const std::vector<std::string>& Drives, const std::string& Path);
