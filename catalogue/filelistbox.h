// SPDX-License-Identifier: MIT
#pragma once
// TFileListBox: the names of the image files of one directory that match a mask, read again
// when either changes; what the main window's hidden file list holds. No widget.
#include <functional>
#include <string>
#include <vector>

#include "catalogue/filelist.h"

class TFileListBox {
public:
    // Raised after every re-read.
    std::function<void()> OnChange;

    const std::string& Directory() const { return FDirectory; }
    const std::string& Mask() const { return FMask; }
    const std::vector<std::string>& Items() const { return FItems; }
    // Each re-reads when the value differs; a failed read raises and keeps the previous listing.
    void SetDirectory(const std::string& Directory);
    void SetMask(const std::string& Mask);
    // Reads the directory in force again, whether or not anything seems to have changed.
    void Reread();
    // Names of Directory just read with the mask in force, by whoever read the directory for
    // another reason: the next SetDirectory to it takes them instead of reading it again.
    void Offer(const std::string& Directory, std::vector<std::string> Items);

private:
    std::string FDirectory;
    std::string FMask = DoctorFilesMask;
    std::vector<std::string> FItems;
    std::string FOfferedDirectory, FOfferedMask;
    std::vector<std::string> FOffered;
    bool FHasOffer = false;
    void Read(const std::string& Directory, const std::string& Mask);
};
