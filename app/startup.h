// SPDX-License-Identifier: MIT
#pragma once
// What skarvello makes of its command line before anything else runs: whether it goes on, and
// against which simulated unit its deliveries go.
#include <functional>
#include <optional>
#include <string>

#include "base/cmdline.h"
#include "device/simoptions.h"

// The program's options, Qt's -platform, -style and -display among them.
const TCommandLine& SkarvelloCommandLine();

enum class TStartAction { Run, Help, Version, UsageError };

// With the simulation options every delivery takes.
struct TStartPlan : TSimOptions {
    TStartAction Action = TStartAction::Run;
    std::string Error; // for UsageError: the message after the program's name
};

TStartPlan PlanStart(const TParsedArgs& Args);

// Where the windows are to be shown, from the session's variables.
struct TDisplayEnv {
    std::string Display;        // DISPLAY
    std::string WaylandDisplay; // WAYLAND_DISPLAY
    std::string SessionType;    // XDG_SESSION_TYPE
    std::string Platform;       // QT_QPA_PLATFORM
};
TDisplayEnv DisplayEnvironment();

struct TDisplayPlan {
    // Empty when the program goes on; otherwise the one line that says why it cannot.
    std::string Refusal;
    // The platform plug-in Qt is to use (QT_QPA_PLATFORM); empty: Qt's own choice.
    std::string Platform;
};

struct TDisplayProbes {
    std::function<bool(const std::string& XDisplay)> XServer;
    std::function<bool(const std::string& WaylandDisplay)> Compositor; // empty: libwayland's default
};

// Qt aborts when its platform plug-in finds no display, so that is found out first: whether
// the X display (-display, else DISPLAY) or the Wayland compositor (WAYLAND_DISPLAY) that the
// platform's plug-ins (-platform, else QT_QPA_PLATFORM, else X11) would use answers.
TDisplayPlan PlanDisplay(const TParsedArgs& Args, const TDisplayEnv& Env, const TDisplayProbes& Probes);

// Whether an X server takes a connection at Display, as Qt's X11 plug-in would open it.
bool XServerAnswers(const std::string& Display);
// Whether a Wayland compositor takes a connection at WaylandDisplay, as Qt's plug-in would.
bool CompositorAnswers(const std::string& WaylandDisplay);

// PlanDisplay on this session: sets the platform it chose, and gives the refusal, if any.
std::optional<std::string> PrepareDisplay(const TParsedArgs& Args);

// The scale to use instead of Asked when windows of Needed size (the program's own pixels)
// would not fit Available (the screen's area free for windows, in device pixels): the largest
// of 1, 1.25, 1.5, 1.75 and 2, below Asked, that fits, else 1. Nothing when Asked fits, or is
// 1 or less, which is never made smaller.
struct TPixelSize {
    int Width = 0, Height = 0;
};
std::optional<double> FittingScale(double Asked, TPixelSize Needed, TPixelSize Available);
