// skarvello: the windowed program.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "catalogue/mainform.h"
#include "device/lptaccess.h"
#include "device/pacedport.h"
#include "device/portscan.h"
#include "device/simunit.h"
#include "frontend/application.h"
#include "frontend/liveport.h"
#include "frontend/prefs.h"
#include "frontend/theme.h"
#include "frontend/windowset.h"
#include "version.h"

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

// Every port a delivery may go to: both legacy ports, the one stored in the preferences and
// every port this machine has; a port typed in later than this cannot be reached. The stored
// port is read with QSettings, the window's own reader, before any window exists: QtCore is
// loaded and initialised before main in any case, so this adds no code to what runs with the
// capability, and two readers could not disagree about the file's place or syntax.
std::vector<std::uint16_t> PortsToGrant()
{
    std::vector<std::uint16_t> Bases{LPT1Base, LPT2Base, LoadPrefs().PortBase};
    for (const TFoundPort& Found : FindPorts()) Bases.push_back(Found.Base);
    std::sort(Bases.begin(), Bases.end());
    Bases.erase(std::unique(Bases.begin(), Bases.end()), Bases.end());
    return Bases;
}

// A Wayland compositor places every top-level window itself, so the command menu would not open
// beside "DD" and nothing would be centred. Where an X server is at hand (XWayland), the program
// runs on it; the user's own choice of platform always wins. Without one the program would only
// fail inside Qt, so it says why and ends. The reason, or nothing when the program can go on.
std::optional<std::string> WaylandWithoutX(const std::vector<std::string>& QtOptions)
{
    const auto Set = [](const char* Name) {
        const char* Value = std::getenv(Name);
        return Value != nullptr && *Value != '\0';
    };
    const bool Wayland =
        Set("WAYLAND_DISPLAY") || (std::getenv("XDG_SESSION_TYPE") != nullptr &&
                                   std::string(std::getenv("XDG_SESSION_TYPE")) == "wayland");
    if (!Wayland || Set("QT_QPA_PLATFORM") ||
        std::find(QtOptions.begin(), QtOptions.end(), "-platform") != QtOptions.end())
        return std::nullopt;
    if (!Set("DISPLAY"))
        return std::string("this Wayland session has no X server (DISPLAY is not set). The program places "
                           "its own windows, which Wayland does not allow; start XWayland, or set "
                           "QT_QPA_PLATFORM=wayland to run with the windows where the compositor puts them.");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return std::nullopt;
}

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
    const TCommandLine Parser("skarvello",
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
    const TParsedArgs Args = Parser.Parse(std::vector<std::string>(argv + 1, argv + argc));
    // No port access, no capability for anything that ends here, not even the help's output.
    if (Args.Help || !Args.Error.empty()) {
        GrantPortAccess({});
        return Parser.Conclude(Args).value_or(0);
    }
    const bool Simulate = Args.Has("simulate");
    TSimMode Mode = TSimMode::Unit;
    const int Modes = int(Args.Has("absent")) + int(Args.Has("no-port")) + int(Args.Has("stall-after"));
    if (Args.Has("absent")) Mode = TSimMode::Absent;
    if (Args.Has("no-port")) Mode = TSimMode::NoPort;
    if (Args.Has("stall-after")) Mode = TSimMode::StallAfter;
    std::string Wrong;
    if (!Args.Operands.empty())
        Wrong = "unexpected argument " + Args.Operands.front();
    else if ((Modes > 0 || Args.Has("pace")) && !Simulate)
        Wrong = "--absent, --no-port, --stall-after and --pace need --simulate";
    else if (Modes > 1)
        Wrong = "--absent, --no-port and --stall-after exclude each other";
    if (!Wrong.empty()) {
        GrantPortAccess({});
        return Parser.UsageError(Wrong);
    }
    if (Args.Has("version")) {
        GrantPortAccess({});
        std::printf("skarvello (%s) %s\n", ProductName, VersionText);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Before any other work: the grant needs the capabilities that it then drops. The simulated
    // unit needs no port at all.
    GrantPortAccess(Simulate ? std::vector<std::uint16_t>{} : PortsToGrant());
    if (!Simulate) KeepDBusFromStartingABus();

    if (const std::optional<std::string> Refused = WaylandWithoutX(Args.PassOn)) {
        std::fprintf(stderr, "skarvello: %s\n", Refused->c_str());
        return 1;
    }

    // Declared before the application, so that they outlive the windows. The simulated unit
    // follows the port chosen in the window by itself.
    TRealPort RealPort;
    TSimulatedUnit Unit(LPT1Base, Mode, Args.Number("stall-after").value_or(0));
    Unit.OnTransferEnd = [&Unit] { std::cout << Unit.Summary() << std::flush; };
    TPacedPort Paced(Unit, Args.Number("pace").value_or(0));
    TPortIO& Port = !Simulate          ? static_cast<TPortIO&>(RealPort)
                    : Args.Has("pace") ? static_cast<TPortIO&>(Paced)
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
