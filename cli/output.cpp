// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <cerrno>

void TOutput::Line(const std::string& Text)
{
    this->Text(Text);
    std::fputc('\n', FTo);
    Flush();
}

void TOutput::Text(const std::string& Text)
{
    if (std::fwrite(Text.data(), 1, Text.size(), FTo) != Text.size()) Note();
}

void TOutput::Flush()
{
    if (std::fflush(FTo) != 0) Note();
}

void TOutput::Note()
{
    // Only the first failure is kept. An errno of 0 is stored as EIO, since Failed() takes 0 to
    // mean success.
    if (FError == 0) FError = errno != 0 ? errno : EIO;
}
