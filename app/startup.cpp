// SPDX-License-Identifier: MIT
#include "startup.h"

#include "base/escape.h"
#include "device/simoptiontable.h"

#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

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

enum class TPlugin { X11, Wayland, Other };

// The plug-ins a platform setting names ("xcb", "xcb:option", "wayland;xcb"), in the order Qt
// tries them.
std::vector<TPlugin> PluginsOf(const std::string& Platform)
{
    std::vector<TPlugin> Plugins;
    std::size_t Start = 0;
    while (Start <= Platform.size()) {
        std::size_t End = Platform.find(';', Start);
        if (End == std::string::npos) End = Platform.size();
        const std::string Entry = Platform.substr(Start, End - Start);
        const std::string Name = Entry.substr(0, Entry.find(':'));
        Plugins.push_back(Name == "xcb"                       ? TPlugin::X11
                          : Name.compare(0, 7, "wayland") == 0 ? TPlugin::Wayland
                                                                : TPlugin::Other);
        Start = End + 1;
    }
    return Plugins;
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

namespace {

std::string NoXServer(const std::string& XDisplay, bool PlatformAsked)
{
    if (XDisplay.empty())
        return std::string("no display to show the windows on (") +
               (PlatformAsked ? "DISPLAY is not set" : "neither DISPLAY nor WAYLAND_DISPLAY is set") +
               "); name an X display with -display, " + WithoutADisplay;
    return "cannot open the X display " + Shown(XDisplay) +
           ": no X server answers there, or it refused the connection; name another with -display, " +
           WithoutADisplay;
}

std::string NoCompositor(const std::string& WaylandDisplay, bool XTried, const std::string& XDisplay)
{
    // libwayland's own default, which Qt's plug-in takes too.
    const std::string Name = WaylandDisplay.empty() ? "wayland-0" : WaylandDisplay;
    std::string Line = "no Wayland compositor answers at " + Shown(Name);
    if (XTried)
        Line += XDisplay.empty() ? " and DISPLAY is not set" : " and no X server at " + Shown(XDisplay);
    return Line + "; start a compositor, or run with -platform xcb and name an X display with -display, " +
           WithoutADisplay;
}

} // namespace

TDisplayPlan PlanDisplay(const TParsedArgs& Args, const TDisplayEnv& Env, const TDisplayProbes& Probes)
{
    TDisplayPlan Plan;
    std::string Platform = Args.Text("platform").value_or("");
    if (Platform.empty()) Platform = Env.Platform;
    std::string XDisplay = Args.Text("display").value_or("");
    if (XDisplay.empty()) XDisplay = Env.Display;
    const bool Wayland = !Env.WaylandDisplay.empty() || Env.SessionType == "wayland";

    if (Platform.empty()) {
        if (Wayland) {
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
        if (XDisplay.empty() || !Probes.XServer(XDisplay)) Plan.Refusal = NoXServer(XDisplay, false);
        return Plan;
    }

    // Qt tries the plug-ins in turn and aborts when none starts. One that needs no display
    // server (offscreen, vnc, a framebuffer) is taken at its word.
    const std::vector<TPlugin> Plugins = PluginsOf(Platform);
    if (std::find(Plugins.begin(), Plugins.end(), TPlugin::Other) != Plugins.end()) return Plan;
    bool XTried = false, WaylandTried = false;
    for (const TPlugin Plugin : Plugins) {
        if (Plugin == TPlugin::X11 && !std::exchange(XTried, true) && !XDisplay.empty() && Probes.XServer(XDisplay))
            return Plan;
        if (Plugin == TPlugin::Wayland && !std::exchange(WaylandTried, true) &&
            Probes.Compositor(Env.WaylandDisplay))
            return Plan;
    }
    Plan.Refusal = WaylandTried ? NoCompositor(Env.WaylandDisplay, XTried, XDisplay) : NoXServer(XDisplay, true);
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

bool CompositorAnswers(const std::string& WaylandDisplay)
{
    // A socket handed down in WAYLAND_SOCKET is for Qt's plug-in alone: libwayland would take
    // it over here and leave the plug-in none.
    if (std::getenv("WAYLAND_SOCKET") != nullptr) return true;
    wl_display* Display = wl_display_connect(WaylandDisplay.empty() ? nullptr : WaylandDisplay.c_str());
    if (Display == nullptr) return false;
    wl_display_disconnect(Display);
    return true;
}

std::optional<std::string> PrepareDisplay(const TParsedArgs& Args)
{
    const TDisplayPlan Plan = PlanDisplay(Args, DisplayEnvironment(), {XServerAnswers, CompositorAnswers});
    if (!Plan.Refusal.empty()) return Plan.Refusal;
    if (!Plan.Platform.empty()) ::setenv("QT_QPA_PLATFORM", Plan.Platform.c_str(), 1);
    return std::nullopt;
}

std::optional<double> FittingScale(double Asked, TPixelSize Needed, TPixelSize Available)
{
    const auto Fits = [&](double Scale) {
        // A hundredth of a pixel's leeway for the rounding of the area Qt reports.
        return Needed.Width * Scale <= Available.Width + 0.01 && Needed.Height * Scale <= Available.Height + 0.01;
    };
    if (Asked <= 1 || Fits(Asked)) return std::nullopt;
    for (const double Scale : {2.0, 1.75, 1.5, 1.25})
        if (Scale < Asked && Fits(Scale)) return Scale;
    return 1.0;
}
