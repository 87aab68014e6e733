// SPDX-License-Identifier: MIT
#pragma once
// Names put in the file list's order, as the listing puts them.
#include <string>
#include <vector>

#include "catalogue/filelist.h"

inline void SortFileNames(std::vector<std::string>& Names)
{
    TFileNames Store;
    for (const std::string& Name : Names) Store.Add(Name);
    Store.Sort();
    for (std::size_t K = 0; K < Names.size(); ++K) Names[K] = Store[K];
}
