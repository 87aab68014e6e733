// skarvello: the windowed program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "catalogue/mainform.h"
#include "device/lptaccess.h"
#include "device/portscan.h"
#include "device/simunit.h"
#include "frontend/application.h"
#include "frontend/liveport.h"
#include "frontend/prefs.h"
#include "frontend/theme.h"
#include "frontend/windowset.h"
#include "version.h"

namespace {

const char* const Synopsis = "Usage: skarvello [--simulate]\n"
                             "       skarvello --help | --version\n";

const char* const HelpText =
    "Usage: skarvello [OPTION]...\n"
    "Catalogues the cartridge images of a directory and delivers one to a Doctor V64 unit\n"
    "on the printer port.\n"
    "\n"
    "  --simulate         talk to a simulated unit instead of the printer port, and print\n"
    "                     what it received after each delivery\n"
    "  -platform NAME, -style NAME, -display DISPLAY\n"
    "                     passed on to Qt\n"
    "  -h, --help         show this help and end\n"
    "  --version          show the version and end\n";

// Every port a delivery may go to: both legacy ports, the one stored in the preferences and
// every port this machine has; a port typed in later than this cannot be reached.
std::vector<std::uint16_t> PortsToGrant()
{
    std::vector<std::uint16_t> Bases{LPT1Base, LPT2Base, LoadPrefs().PortBase};
    for (const TFoundPort& Found : FindPorts()) Bases.push_back(Found.Base);
    std::sort(Bases.begin(), Bases.end());
    Bases.erase(std::unique(Bases.begin(), Bases.end()), Bases.end());
    return Bases;
}

} // namespace

int main(int argc, char** argv)
{
    const TCommandLine Parser("skarvello",
                              {{"version"},
                               {"simulate"},
                               {"platform", 0, TArgKind::Text, UINT64_MAX, true},
                               {"style", 0, TArgKind::Text, UINT64_MAX, true},
                               {"display", 0, TArgKind::Text, UINT64_MAX, true}},
                              Synopsis, HelpText);
    const TParsedArgs Args = Parser.Parse(std::vector<std::string>(argv + 1, argv + argc));
    // No port access, no capability for anything that ends here.
    if (const std::optional<int> Status = Parser.Conclude(Args)) {
        GrantPortAccess({});
        return *Status;
    }
    const bool Simulate = Args.Has("simulate");
    if (!Args.Operands.empty()) {
        GrantPortAccess({});
        return Parser.UsageError("unexpected argument " + Args.Operands.front());
    }
    if (Args.Has("version")) {
        GrantPortAccess({});
        std::printf("skarvello (%s) %s\n", ProductName, VersionText);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Before any other work: the grant needs the capabilities that it then drops. The simulated
    // unit needs no port at all.
    GrantPortAccess(Simulate ? std::vector<std::uint16_t>{} : PortsToGrant());

    // Declared before the application, so that it outlives the windows.
    std::unique_ptr<TPortIO> Port;
    TFollowingSimulatedUnit* Sim = nullptr;
    if (Simulate) {
        auto Following = std::make_unique<TFollowingSimulatedUnit>();
        Sim = Following.get();
        Port = std::move(Following);
    } else {
        Port = std::make_unique<TRealPort>();
    }

    // Qt sees only its own options, and only now that the capabilities are gone.
    std::vector<std::string> QtWords{argv[0]};
    QtWords.insert(QtWords.end(), Args.PassOn.begin(), Args.PassOn.end());
    std::vector<char*> QtArgv;
    for (std::string& W : QtWords) QtArgv.push_back(W.data());
    QtArgv.push_back(nullptr);
    int QtArgc = int(QtWords.size());
    TApplication App(QtArgc, QtArgv.data());
    ApplyTheme();

    TLivePort Live(*Port);
    CreateWindowSet(Live);
    if (Sim) {
        Sim->Follow(FMain->GameDoctor1);
        // A delivery refused before it reached the port must not repeat the previous lines.
        FMain->OnDelivered = [Sim] {
            if (Sim->TakeUsed()) std::cout << Sim->Unit.Summary() << std::flush;
        };
    }
    FMain->Show();
    const int Status = App.exec();
    DestroyWindowSet();
    return Status;
}
