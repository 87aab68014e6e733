// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <stdio_ext.h>

#include <cerrno>

void TOutput::Line(const std::string& Text)
{
    this->Text(Text);
    if (FError == 0) std::fputc('\n', FTo);
    Flush();
}

void TOutput::Text(const std::string& Text)
{
    if (FError == 0 && std::fwrite(Text.data(), 1, Text.size(), FTo) != Text.size()) Note();
}

void TOutput::Flush()
{
    if (FError == 0 && std::fflush(FTo) != 0) Note();
}

// What is still buffered is dropped with the rest: a write that was interrupted while a reader
// did not read would otherwise be tried again, by the next line or at exit, and wait as long.
void TOutput::Note()
{
    FError = errno != 0 ? errno : EIO;
    __fpurge(FTo);
}
