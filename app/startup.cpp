// SPDX-License-Identifier: MIT
#include "startup.h"

#include "base/escape.h"
#include "device/simoptiontable.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

std::string Synopsis()
{
    std::string Text = "Usage: skarvello ";
    Text += SimOptionsSynopsis();
    Text += "\n"
            "       skarvello --help | --version\n";
    return Text;
}

std::string HelpText()
{
    std::string Text = "Usage: skarvello [OPTION]...\n"
                       "Catalogues the cartridge images of a directory and delivers one to a Doctor V64 unit\n"
                       "on the printer port.\n"
                       "\n";
    Text += SimOptionsHelp();
    Text += "  -platform NAME     Qt's platform plug-in, such as xcb or wayland\n"
            "  -display DISPLAY   the X display to show the windows on\n"
            "  -h, --help         show this help and end\n"
            "  --version          show the version and end\n";
    return Text;
}

// A name from the environment goes into the message as text, not as terminal controls, with
// the one escaping every printed name gets.
std::string Shown(const std::string& Name)
{
    std::string Quoted = "\"";
    Quoted += EscapeName(Name, "\"");
    Quoted += '"';
    return Quoted;
}

// Whether every plug-in a platform setting ("xcb", "xcb:option", "wayland;xcb") names is
// the X11 one: then nothing but an X server can show the windows.
bool OnlyX11(const std::string& Platform)
{
    std::size_t Start = 0;
    while (Start <= Platform.size()) {
        std::size_t End = Platform.find(';', Start);
        if (End == std::string::npos) End = Platform.size();
        const std::string Entry = Platform.substr(Start, End - Start);
        if (Entry.substr(0, Entry.find(':')) != "xcb") return false;
        Start = End + 1;
    }
    return true;
}

const char* const WithoutADisplay = "or use skarvello-cli for work without a display";

} // namespace

const TCommandLine& SkarvelloCommandLine()
{
    static const TCommandLine Parser = [] {
        std::vector<TOptionSpec> Options{{"version"}};
        for (TOptionSpec& Spec : SimOptionSpecs()) Options.push_back(std::move(Spec));
        Options.push_back({"platform", 0, TArgKind::Text, UINT64_MAX, true});
        Options.push_back({"style", 0, TArgKind::Text, UINT64_MAX, true});
        Options.push_back({"display", 0, TArgKind::Text, UINT64_MAX, true});
        return TCommandLine("skarvello", std::move(Options), Synopsis(), HelpText());
    }();
    return Parser;
}

TStartPlan PlanStart(const TParsedArgs& Args)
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
    const std::optional<std::string> SimError = ReadSimOptions(Args, Plan);
    if (!Args.Operands.empty())
        Plan.Error = "unexpected argument " + Args.Operands.front();
    else
        Plan.Error = SimError.value_or("");
    if (!Plan.Error.empty()) {
        Plan.Action = TStartAction::UsageError;
        return Plan;
    }
    if (Args.Has("version")) {
        Plan.Action = TStartAction::Version;
        return Plan;
    }
    return Plan;
}

TDisplayEnv DisplayEnvironment()
{
    const auto Get = [](const char* Name) {
        const char* Value = std::getenv(Name);
        return std::string(Value ? Value : "");
    };
    return {Get("DISPLAY"), Get("WAYLAND_DISPLAY"), Get("XDG_SESSION_TYPE"), Get("QT_QPA_PLATFORM")};
}

TDisplayPlan PlanDisplay(const TParsedArgs& Args, const TDisplayEnv& Env,
                         const std::function<bool(const std::string& Display)>& XServerAnswers)
{
    TDisplayPlan Plan;
    std::string Platform = Args.Text("platform").value_or("");
    if (Platform.empty()) Platform = Env.Platform;
    std::string XDisplay = Args.Text("display").value_or("");
    if (XDisplay.empty()) XDisplay = Env.Display;
    const bool Wayland = !Env.WaylandDisplay.empty() || Env.SessionType == "wayland";

    if (!Platform.empty() && !OnlyX11(Platform)) return Plan;
    if (Platform.empty() && Wayland) {
        // A Wayland compositor places every top-level window itself, so the command menu
        // would not open beside "DD" and nothing would be centred: the windows go to the
        // session's X server (XWayland).
        if (XDisplay.empty()) {
            Plan.Refusal = std::string("this Wayland session has no X server (DISPLAY is not set), and the "
                                       "program places its own windows, which Wayland does not allow; start "
                                       "XWayland or name an X display with -display, run with -platform "
                                       "wayland to let the compositor place the windows, ") +
                           WithoutADisplay;
            return Plan;
        }
        Plan.Platform = "xcb";
    }
    if (XDisplay.empty()) {
        Plan.Refusal = std::string("no display to show the windows on (") +
                       (Platform.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                                         : "DISPLAY is not set") +
                       "); name an X display with -display, " + WithoutADisplay;
        return Plan;
    }
    if (!XServerAnswers(XDisplay))
        Plan.Refusal = "cannot open the X display " + Shown(XDisplay) +
                       ": no X server answers there, or it refused the connection; name another with "
                       "-display, " +
                       WithoutADisplay;
    return Plan;
}

bool XServerAnswers(const std::string& Display)
{
    // The X11 plug-in connects with libxcb as well, with the same reading of the name and the
    // same authorisation, so a display that answers here answers there.
    // The connection is kept open for the life of the process: an X server that has no other
    // client resets when its last one leaves, and refuses connections meanwhile, so closing it
    // here could fail the plug-in's own connection a moment later.
    static xcb_connection_t* Connection = nullptr;
    if (Connection != nullptr) xcb_disconnect(Connection);
    Connection = xcb_connect(Display.c_str(), nullptr);
    return xcb_connection_has_error(Connection) == 0;
}

std::optional<std::string> PrepareDisplay(const TParsedArgs& Args)
{
    const TDisplayPlan Plan = PlanDisplay(Args, DisplayEnvironment(), XServerAnswers);
    if (!Plan.Refusal.empty()) return Plan.Refusal;
    if (!Plan.Platform.empty()) ::setenv("QT_QPA_PLATFORM", Plan.Platform.c_str(), 1);
    return std::nullopt;
}
