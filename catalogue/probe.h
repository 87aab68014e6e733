// SPDX-License-Identifier: MIT
#pragma once
// The header probe as the window shows it: one listed file becomes the three texts of its
// catalogue row, made from what catalogue/imagefacts.h finds.
#include "base/byteorder.h"
#include "catalogue/imagefacts.h"

#include <QString>
#include <string>
#include <string_view>

struct TCatalogueRow {
    QString FileNameText;
    QString GameNameText;
    QString BitsText;
    // From the first four bytes; Other for a file too short for them and for an error row.
    TByteOrder Order = TByteOrder::Other;
};

// ListedName: the file's real name as listed (raw bytes, no directory).
// DirectoryPrefix: the directory ending in exactly one '/'. Never throws for I/O errors:
// they show in the row.
TCatalogueRow ProbeImageFile(const std::string& ListedName, const std::string& DirectoryPrefix);
// The same with ListedName opened relative to the open directory DirFd.
TCatalogueRow ProbeImageFile(int DirFd, const std::string& ListedName, TNameOrders Orders = TNameOrders::UnitOnly);

// The row of a file that could not be probed, for the system's error code Code.
TCatalogueRow ErrorRow(const std::string& ListedName, int Code);

// The one way a raw file name is shown: valid UTF-8 decoded, every byte that is not part of a
// valid sequence, and every format character (Unicode's general category Cf), as U+FFFD.
QString DisplayFileName(const std::string& Raw);

// A listed name as the grid's first column shows it: DisplayFileName in capitals.
QString ListedNameText(const std::string& ListedName);

// Single-byte text of the Western Windows code page, in that code page's capitals, as Unicode.
// Every byte gives exactly one character; NUL stays NUL.
QString Cp1252UpperText(std::string_view Bytes);

