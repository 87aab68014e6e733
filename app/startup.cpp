// SPDX-License-Identifier: MIT
#include "startup.h"

#include <algorithm>

#include "device/gdsend.h"
#include "frontend/prefs.h"

namespace {

const char* const Synopsis =
    "Usage: skarvello [--simulate [--absent | --no-port | --stall-after=N] [--pace=NS]]\n"
    "       skarvello --help | --version\n";

const char* const HelpText =
    "Usage: skarvello [OPTION]...\n"
    "Catalogues the cartridge images of a directory and delivers one to a Doctor V64 unit\n"
    "on the printer port.\n"
    "\n"
    "  --simulate         talk to a simulated unit instead of the printer port, and print\n"
    "                     what it received after each delivery\n"
    "  --absent           with --simulate: a port with no unit on its cable\n"
    "  --no-port          with --simulate: no port at all at the address\n"
    "  --stall-after=N    with --simulate: the unit stops after taking N bytes\n"
    "  --pace=NS          with --simulate: every register access takes NS nanoseconds,\n"
    "                     1000 for the pace of a real port\n"
    "  -platform NAME, -style NAME, -display DISPLAY\n"
    "                     passed on to Qt\n"
    "  -h, --help         show this help and end\n"
    "  --version          show the version and end\n";

} // namespace

const TCommandLine& SkarvelloCommandLine()
{
    static const TCommandLine Parser("skarvello",
                                     {{"version"},
                                      {"simulate"},
                                      {"absent"},
                                      {"no-port"},
                                      {"stall-after", 0, TArgKind::Number},
                                      {"pace", 0, TArgKind::Number},
                                      {"platform", 0, TArgKind::Text, UINT64_MAX, true},
                                      {"style", 0, TArgKind::Text, UINT64_MAX, true},
                                      {"display", 0, TArgKind::Text, UINT64_MAX, true}},
                                     Synopsis, HelpText);
    return Parser;
}

// The stored port is read with QSettings, the window's own reader, before any window exists:
// QtCore is loaded and initialised before main in any case, so this adds no code to what runs
// with the capability, and two readers could not disagree about the file's place or syntax.
TPortSources ProgramPortSources()
{
    return {[] { return LoadPrefs().PortBase; }, [] { return FindPorts(); }};
}

TStartPlan PlanStart(const TParsedArgs& Args, const TPortSources& Sources)
{
    TStartPlan Plan;
    if (!Args.Error.empty()) {
        Plan.Action = TStartAction::UsageError;
        Plan.Error = Args.Error;
        return Plan;
    }
    if (Args.Help) {
        Plan.Action = TStartAction::Help;
        return Plan;
    }
    Plan.Simulate = Args.Has("simulate");
    const int Modes = int(Args.Has("absent")) + int(Args.Has("no-port")) + int(Args.Has("stall-after"));
    if (Args.Has("absent")) Plan.Mode = TSimMode::Absent;
    if (Args.Has("no-port")) Plan.Mode = TSimMode::NoPort;
    if (Args.Has("stall-after")) Plan.Mode = TSimMode::StallAfter;
    Plan.StallAfter = Args.Number("stall-after").value_or(0);
    Plan.Pace = Args.Number("pace");
    if (!Args.Operands.empty())
        Plan.Error = "unexpected argument " + Args.Operands.front();
    else if ((Modes > 0 || Plan.Pace) && !Plan.Simulate)
        Plan.Error = "--absent, --no-port, --stall-after and --pace need --simulate";
    else if (Modes > 1)
        Plan.Error = "--absent, --no-port and --stall-after exclude each other";
    if (!Plan.Error.empty()) {
        Plan.Action = TStartAction::UsageError;
        return Plan;
    }
    if (Args.Has("version")) {
        Plan.Action = TStartAction::Version;
        return Plan;
    }
    if (Plan.Simulate) return Plan;

    // A port typed in later than this cannot be reached, so every one a delivery may go to:
    // both legacy ports, the stored one and every port this machine has.
    Plan.Ports = {LPT1Base, LPT2Base, Sources.StoredPort()};
    for (const TFoundPort& Found : Sources.FoundPorts()) Plan.Ports.push_back(Found.Base);
    std::sort(Plan.Ports.begin(), Plan.Ports.end());
    Plan.Ports.erase(std::unique(Plan.Ports.begin(), Plan.Ports.end()), Plan.Ports.end());
    return Plan;
}
