#pragma once
// The header probe: one listed file becomes the three texts of its catalogue row.
#include <QString>
#include <string>

struct TCatalogueRow {
    QString FileNameText;
    QString GameNameText;
    QString BitsText;
};

// ListedName: the file's real name as listed (raw bytes, no directory).
// DirectoryPrefix: the directory ending in exactly one '/'. Never throws for I/O errors:
// they show in the row.
TCatalogueRow ProbeImageFile(const std::string& ListedName, const std::string& DirectoryPrefix);
