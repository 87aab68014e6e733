// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <fcntl.h>
#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/escape.h"
#include "base/portaddress.h"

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

void ReportError(const std::string& Message)
{
    const bool Ended =
        !Message.empty() && (Message.back() == '.' || Message.back() == '?' || Message.back() == '!');
    std::fprintf(stderr, "%s%s\n", Message.c_str(), Ended ? "" : ".");
}

void HoldStandardDescriptors()
{
    for (int Fd = 0; Fd <= 2; ++Fd)
        if (::fcntl(Fd, F_GETFD) == -1 && ::open("/dev/null", O_RDONLY) != Fd) std::_Exit(1);
}

std::string PortsLine(const TFoundPort& Port, const std::string& State)
{
    return FormatPortAddress(Port.Base) + '\t' + EscapeName(Port.Source) + '\t' + State + '\n';
}

int WritePortsLines(const std::vector<std::string>& Lines)
{
    TOutput Out(stdout);
    for (const std::string& Line : Lines) Out.Text(Line);
    Out.Flush();
    if (Out.Failed()) {
        std::fprintf(stderr, "Cannot write the list of ports: %s.\n", std::strerror(Out.Error()));
        return 1;
    }
    return 0;
}
