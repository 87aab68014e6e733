// SPDX-License-Identifier: MIT
#include "catalogue/filelistbox.h"

#include <utility>

// Holds the names in one directory that match a mask, taking them from disk unless a listing
// offered beforehand fits both directory and mask. Every change goes through one read, which calls
// the listener last, once the new state is in place.
void TFileListBox::Offer(const std::string& Directory, std::vector<std::string> Items)
{
    FOfferedDirectory = Directory;
    FOfferedMask = FMask;
    FOffered = std::move(Items);
    FHasOffer = true;
}

void TFileListBox::Read(const std::string& Directory, const std::string& Mask)
{
    // The exchange stands first so that any read uses up the offer, even one for another
    // directory.
    const bool Offered =
        std::exchange(FHasOffer, false) && FOfferedDirectory == Directory && FOfferedMask == Mask;
    // Listing can throw, so it comes before the first assignment to directory, mask and names.
    std::vector<std::string> Items = Offered ? std::move(FOffered) : ListFiles(Directory, Mask);
    FOffered.clear();
    FDirectory = Directory;
    FMask = Mask;
    FItems = std::move(Items);
    if (OnChange) OnChange();
}

void TFileListBox::SetDirectory(const std::string& Directory)
{
    if (Directory != FDirectory) Read(Directory, FMask);
}

void TFileListBox::Reread()
{
    if (!FDirectory.empty()) Read(FDirectory, FMask);
}

void TFileListBox::SetMask(const std::string& Mask)
{
    if (Mask == FMask) return;
    // With no directory yet, the mask is only stored for the first read, and OnChange is not
    // called.
    if (FDirectory.empty())
        FMask = Mask;
    else
        Read(FDirectory, Mask);
}
