// SPDX-License-Identifier: MIT
#pragma once
// The progress line of a delivery on a terminal: redrawn in place on standard error, and ended
// with a newline whatever ends the delivery, so the shell's prompt never lands on it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/gdsend.h"

struct TProgressState {
    std::string Name; // raw, without the directory
    std::size_t FileNumber = 1, FileCount = 1;
    unsigned Percent = 0;
    std::uint64_t Sent = 0, Size = 0;       // of this file
    std::uint64_t TotalSent = 0, Total = 0; // of the whole transfer
    double Seconds = 0;                     // since the synchronisation
};

// "2/3 racer.v64  52%  4358144 of 8388608 bytes  118.2 KiB/s  0:35 left", the name escaped and
// the whole within Width - 1 terminal columns (the last stays free so no terminal wraps the
// line): a long name is cut between its printed characters and ends in "...".
std::string ProgressText(const TProgressState& State, std::size_t Width);

class TProgressLine {
public:
    // Files: the transfer's files, whose sizes give the bytes and the time left.
    TProgressLine(std::FILE* To, const std::vector<TTransferFile>& Files, std::string WaitingText);
    ~TProgressLine() { End(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Show(TGameDoctorAction Action, std::uint8_t FileNumber, std::uint8_t Progress);
    void End();

private:
    void Draw(const std::string& Line);

    std::FILE* FTo;
    std::vector<std::string> FNames;
    std::vector<std::uint64_t> FSizes, FBlocks;
    std::uint64_t FTotal = 0;
    std::string FWaitingText;
    std::chrono::steady_clock::time_point FStart, FLastDraw;
    std::size_t FLastFile = 0;
    unsigned FLastPercent = 101;
    std::size_t FDrawnWidth = 0;
    bool FDrawn = false;
};
