// SPDX-License-Identifier: MIT
#pragma once
// Standard output that remembers its first failure (a full disk, a closed pipe, a closed
// descriptor, a write interrupted by a signal) and writes nothing after it, so a command can
// finish its work and then say why its output is incomplete.
#include <cstdio>
#include <string>
#include <vector>

#include "device/portscan.h"

class TOutput {
public:
    explicit TOutput(std::FILE* To) : FTo(To) {}
    // Text and a newline, flushed at once so that a reader of a pipe sees it as it happens.
    void Line(const std::string& Text);
    void Text(const std::string& Text);
    void Flush();
    bool Failed() const { return FError != 0; }
    int Error() const { return FError; }

private:
    void Note();
    std::FILE* FTo;
    int FError = 0;
};

// A failure's message on standard error as one sentence: with a full stop unless it already
// ends a sentence ("... waiting for a transfer?").
void ReportError(const std::string& Message);

// A descriptor 0, 1 or 2 that the caller left closed would be taken by the next file opened
// (the capture file), which would then receive what is meant for standard output. Each is held
// by /dev/null opened for reading, so writes to it fail as they would on the closed descriptor.
void HoldStandardDescriptors();

// One line of skarvello-cli ports: the address, where the port was found and its state,
// tab-separated and ended with a newline. The source comes from outside (a card's name in
// pci.ids): it is escaped as every name is.
std::string PortsLine(const TFoundPort& Port, const std::string& State);

// Writes the lines of skarvello-cli ports; a failed write is said on standard error. The exit
// status: 0, or 1 for the failed write.
int WritePortsLines(const std::vector<std::string>& Lines);
