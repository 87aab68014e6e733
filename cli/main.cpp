// SPDX-License-Identifier: MIT
// skarvello-cli: the catalogue and the sender without windows.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/nocapabilities.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/porthelper.h"
#include "version.h"

namespace {

// A set-user-ID or set-group-ID copy (an override left from when this program held the port)
// would write captures and copies and read directories with its owner's rights. It needs none.
bool IdentityChanged()
{
    if (::getuid() == ::geteuid() && ::getgid() == ::getegid()) return false;
    std::fputs("skarvello-cli refuses to run as a set-user-ID or set-group-ID program (its real and "
               "effective user or group differ): it would read and write files with that user's or "
               "group's rights, and it needs no privilege.\n",
               stderr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (IdentityChanged()) return 1;
    // A capability set on this file by mistake (it was this program's once) must not reach what
    // it reads, nor the helper, which gets its own from its file. Root keeps root's powers.
    if (::getuid() != 0) GiveUpEveryCapability("skarvello-cli");
    HoldStandardDescriptors();
    const TCommandLine Top = TopParser();
    const TParsedArgs Parsed = Top.Parse(std::vector<std::string>(argv + 1, argv + argc));
    const std::string Command = Parsed.Operands.empty() ? std::string() : Parsed.Operands.front();
    const std::vector<std::string> Args(
        Parsed.Operands.empty() ? Parsed.Operands.end() : Parsed.Operands.begin() + 1, Parsed.Operands.end());

    TPreparedCommand Prepared;
    if (!Parsed.Error.empty() || Parsed.Help || Command == "help") {
        Prepared = {{}, [&] {
                        TParsedArgs Help = Parsed;
                        Help.Help = Help.Error.empty();
                        return *Top.Conclude(Help);
                    }};
    } else if (Parsed.Has("version")) {
        Prepared = {{}, [] {
                        std::printf("skarvello-cli (%s) %s\n", ProductName, VersionText);
                        if (std::fflush(stdout) == 0) return 0;
                        std::fprintf(stderr, "skarvello-cli: cannot write the version: %s\n", std::strerror(errno));
                        return 1;
                    }};
    } else if (Command == "send") {
        Prepared = PrepareSend(Args);
    } else if (Command == "list") {
        Prepared = PrepareList(Args);
    } else if (Command == "ports") {
        Prepared = PreparePorts(Args);
    } else if (Command == "check") {
        Prepared = PrepareCheck(Args);
    } else if (Command == "fix") {
        Prepared = PrepareFix(Args);
    } else {
        Prepared = {{}, [&] {
                        return Top.UsageError(Command.empty() ? "no command given"
                                                              : "unknown command " + Command);
                    }};
    }

    int Status = 1;
    try {
        Status = Prepared.Run();
    } catch (const std::exception& E) {
        std::fflush(stdout);
        ReportError(E.what());
        return 1;
    }
    return Status == 0 && !Prepared.Helper.empty() ? RunPortHelper(Prepared.Helper, Prepared.WithoutHelper) : Status;
}
