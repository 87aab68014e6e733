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

// Qt aborts when its platform plug-in finds no display, so that is found out first: with the
// X11 plug-in, whether the X display (-display, else DISPLAY) answers, asked through
// XServerAnswers. A platform of the user's own (-platform, QT_QPA_PLATFORM) is used as given.
TDisplayPlan PlanDisplay(const TParsedArgs& Args, const TDisplayEnv& Env,
                         const std::function<bool(const std::string& Display)>& XServerAnswers);

// Whether an X server takes a connection at Display, as Qt's X11 plug-in would open it.
bool XServerAnswers(const std::string& Display);

// PlanDisplay on this session: sets the platform it chose, and gives the refusal, if any.
std::optional<std::string> PrepareDisplay(const TParsedArgs& Args);
