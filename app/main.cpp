// SPDX-License-Identifier: MIT
// skarvello: the windowed program.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "catalogue/mainform.h"
#include "device/lptaccess.h"
#include "device/pacedport.h"
#include "device/simunit.h"
#include "frontend/application.h"
#include "frontend/liveport.h"
#include "frontend/theme.h"
#include "frontend/windowset.h"
#include "version.h"

namespace {

// Qt's X11 plug-in talks to the session bus (accessibility), and libdbus, finding none, starts
// one with dbus-launch: that daemon and every service it starts would hold the port grant. A
// bus address that leads nowhere keeps libdbus from starting one; a session bus that exists
// (named in the environment or at its usual place) is used as before.
void KeepDBusFromStartingABus()
{
    const char* Known = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (Known != nullptr && *Known != '\0') return;
    if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR"); Runtime != nullptr && *Runtime == '/') {
        struct stat St;
        const std::string Bus = std::string(Runtime) + "/bus";
        if (::stat(Bus.c_str(), &St) == 0 && S_ISSOCK(St.st_mode)) return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus", 1);
}

} // namespace

int main(int argc, char** argv)
{
    const TCommandLine& Parser = SkarvelloCommandLine();
    const TParsedArgs Args = Parser.Parse(std::vector<std::string>(argv + 1, argv + argc));
    const TStartPlan Plan = PlanStart(Args, ProgramPortSources());

    // Before any other work, even the help's output: the grant needs the capabilities that it
    // then drops.
    GrantPortAccess(Plan.Ports);
    switch (Plan.Action) {
    case TStartAction::Help: return Parser.Conclude(Args).value_or(0);
    case TStartAction::UsageError: return Parser.UsageError(Plan.Error);
    case TStartAction::Version:
        std::printf("skarvello (%s) %s\n", ProductName, VersionText);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case TStartAction::Run: break;
    }
    const bool Simulate = Plan.Simulate;
    if (!Simulate) KeepDBusFromStartingABus();

    if (const std::optional<std::string> Refused = PrepareDisplay(Args)) {
        std::fprintf(stderr, "skarvello: %s\n", Refused->c_str());
        return 1;
    }

    // Declared before the application, so that they outlive the windows. The simulated unit
    // follows the port chosen in the window by itself.
    TRealPort RealPort;
    TSimulatedUnit Unit(LPT1Base, Plan.Mode, Plan.StallAfter);
    Unit.OnTransferEnd = [&Unit] { std::cout << Unit.Summary() << std::flush; };
    TPacedPort Paced(Unit, Plan.Pace.value_or(0));
    TPortIO& Port = !Simulate   ? static_cast<TPortIO&>(RealPort)
                    : Plan.Pace ? static_cast<TPortIO&>(Paced)
                                : static_cast<TPortIO&>(Unit);

    // Qt sees only its own options, and only now that the capabilities are gone.
    std::vector<std::string> QtWords{argv[0]};
    QtWords.insert(QtWords.end(), Args.PassOn.begin(), Args.PassOn.end());
    std::vector<char*> QtArgv;
    for (std::string& W : QtWords) QtArgv.push_back(W.data());
    QtArgv.push_back(nullptr);
    int QtArgc = int(QtWords.size());
    TApplication App(QtArgc, QtArgv.data());
    ApplyTheme();

    TLivePort Live(Port);
    CreateWindowSet(Live);
    FMain->Show();
    const int Status = App.exec();
    DestroyWindowSet();
    return Status;
}
