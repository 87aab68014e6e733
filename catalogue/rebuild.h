// SPDX-License-Identifier: MIT
#pragma once
// The catalogue rebuild: given a directory and the names its file list holds, it reports the
// rows, their texts and its progress through the few view operations below, so that the main
// window supplies the real view and the tests a recording one.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/probe.h"

class TCatalogueView {
public:
    virtual ~TCatalogueView() = default;
    // Status bar: panel texts (0 to 4) and an immediate repaint.
    virtual void SetPanelText(int Index, const QString& Text) = 0;
    virtual void UpdateStatusBar() = 0;
    // Takes the status bar's next frame when one is due, so that the next UpdateStatusBar
    // reaches the screen; whether it did. A file's texts are made only for an update that
    // does; the last file's always.
    virtual bool TakeStatusBarFrame() { return true; }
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
    // The local wall-clock time's seconds field, 0 to 59.
    virtual int ClockSeconds() = 0;
};

// The directory as a prefix for a listed name: exactly one '/' between them.
std::string DirectoryPrefix(const std::string& Directory);

// Builds the catalogue of Names (raw names, in the file list's order) in Directory (empty: the
// current directory). The grid gets the header row, then row N the texts of name N as the
// probe finds them (an error row for a file that cannot be read) and its real name; with no
// name, one empty row. The status bar shows " Reading file information...", then per file the
// percent done (panel 2), "T: ELAPSED / ESTIMATE " in seconds for the whole listing (panel 3)
// and the files read so far (panel 4), each file's when its update is due, and " Done..." at
// the end; the progress bar runs from 0 to the last index and ends at 0. Raises only what is
// no input/output error of a file.
// Orders: with Converted, images in the cartridge's and the 32-bit little-endian order show
// their names, read in their own order, instead of "ILLEGAL NAME".
void ReadFileInformation(TCatalogueView& View, const std::string& Directory,
                         const std::vector<std::string>& Names, TNameOrders Orders = TNameOrders::UnitOnly);

// The seconds field of the local wall-clock time.
int LocalClockSeconds();
