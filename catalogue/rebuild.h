// SPDX-License-Identifier: MIT
#pragma once
// The catalogue rebuild, written against the few view operations it needs, so that the main
// window supplies the real view and the tests a recording one.
#include <QString>
#include <cstdint>
#include <string>

class TCatalogueView {
public:
    virtual ~TCatalogueView() = default;
    // Status bar: panel texts (0 to 4) and an immediate repaint.
    virtual void SetPanelText(int Index, const QString& Text) = 0;
    virtual void UpdateStatusBar() = 0;
    // Progress bar, 16-bit values.
    virtual void SetProgressMax(std::uint16_t Value) = 0;
    virtual void SetProgressPosition(std::uint16_t Value) = 0;
    virtual std::uint16_t ProgressPosition() const = 0;
    // Grid. A row count below 1 counts as 1.
    virtual void SetRowCount(int Rows) = 0;
    virtual void SetFixedRows(int Rows) = 0;
    virtual void SetCell(int Col, int Row, const QString& Text) = 0;
    // The real name (raw bytes) of the file that a row shows; empty for no file.
    virtual void SetRowFileName(int Row, const std::string& RealName) = 0;
    // Whether the row's file could not be read (its texts are the error row's).
    virtual void SetRowError(int Row, bool Error) = 0;
    // File list: its items (raw names, in list order) and its directory.
    virtual int FileCount() const = 0;
    virtual std::string FileItem(int Index) const = 0;
    virtual std::string FileListDirectory() const = 0;
    // The local wall-clock time's seconds field, 0 to 59.
    virtual int ClockSeconds() = 0;
    // Whether images in the cartridge's and the 32-bit little-endian order show their names,
    // read in their own order, instead of "ILLEGAL NAME".
    virtual bool ReadsConvertedNames() const = 0;
};

// The directory as a prefix for a listed name: exactly one '/' between them.
std::string DirectoryPrefix(const std::string& Directory);

void ReadFileInformation(TCatalogueView& View);

// The seconds field of the local wall-clock time.
int LocalClockSeconds();
