// SPDX-License-Identifier: MIT
// skarvello-port: the one program that may carry CAP_SYS_RAWIO (permitted only, on its file).
// It does the part of skarvello-cli's work that needs the port grant and nothing else.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/output.h"
#include "device/lptaccess.h"
#include "device/portpermit.h"
#include "port/commands.h"
#include "port/identity.h"

namespace {

int Refuse(const std::string& Why)
{
    ReportError(Why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is read: a set-user-ID copy has its owner's powers whatever it gives up.
    if (const std::optional<std::string> Refused = ChangedIdentityRefusal()) return Refuse(*Refused);
    HoldCapabilitiesBack();
    HoldStandardDescriptors();
    const std::vector<std::string> Args(argv + (argc > 1 ? 2 : argc), argv + argc);
    const std::string Command = argc > 1 ? argv[1] : "";
    if (const std::optional<TNamespaceRefusal> Refused = NamespaceRefusal()) {
        // As for a user who cannot run the helper: the ports are still where they are.
        if (Command == "ports" && Args.empty()) {
            ReportError(Refused->Message);
            return RunPortListUnreachable(Refused->Reason);
        }
        return Refuse(Refused->Message);
    }
    try {
        TIoPermAccess Access(ThisProcessPortPermission());
        if (Command == "send") return RunPortSend(Access, Args);
        if (Command == "ports" && Args.empty()) return RunPortList(Access);
    } catch (const std::exception& E) {
        std::fflush(stdout);
        ReportError(E.what());
        return 1;
    }
    std::fputs("usage: skarvello-port send ... | skarvello-port ports\n"
               "(the printer port helper of skarvello-cli; not meant to be run by hand)\n",
               stderr);
    return 2;
}
