// SPDX-License-Identifier: MIT
#pragma once
// Standard output that remembers its first failure (a full disk, a closed pipe, a closed
// descriptor, a write interrupted by a signal) and writes nothing after it, so a command can
// finish its work and then say why its output is incomplete.
#include <cstdio>
#include <string>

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
