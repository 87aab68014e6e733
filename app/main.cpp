// SPDX-License-Identifier: MIT
// skarvello: the windowed program.
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/nocapabilities.h"
#include "forms/about.h"
#include "forms/mainform.h"
#include "forms/prefs.h"
#include "framework/application.h"
#include "forms/delivery.h"
#include "controls/theme.h"
#include "forms/windowset.h"
#include "version.h"

namespace {

// At a scale that would put part of a window off the screen, the program starts again at the
// largest that fits: Qt takes its scale once, when the application is made.
void FitTheScreen(char** argv)
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (!Screen) return;
    const double Asked = Screen->devicePixelRatio();
    const QSize Free = Screen->availableGeometry().size() * Asked;
    QSize Needed;
    for (const QWidget* W : {static_cast<QWidget*>(FMain), static_cast<QWidget*>(FAbout), static_cast<QWidget*>(FPrefs)})
        Needed = Needed.expandedTo(W->size());
    const std::optional<double> Scale =
        FittingScale(Asked, {Needed.width(), Needed.height()}, {Free.width(), Free.height()});
    if (!Scale) return;
    // Qt's scale is the screen's own times QT_SCALE_FACTOR.
    const char* Kept = std::getenv("QT_SCALE_FACTOR");
    const std::optional<std::string> Factor = Kept ? std::optional<std::string>(Kept) : std::nullopt;
    const double Global = Factor && std::atof(Factor->c_str()) > 0 ? std::atof(Factor->c_str()) : 1.0;
    const std::string NewFactor = std::to_string(Global * *Scale / Asked);
    std::fprintf(stderr, "skarvello: at scale %g the windows (%dx%d) do not fit the screen's %dx%d free pixels; using scale %g\n",
                 Asked, int(Needed.width() * Asked + 0.5), int(Needed.height() * Asked + 0.5), Free.width(),
                 Free.height(), *Scale);
    std::fflush(stderr);
    ::setenv("QT_SCALE_FACTOR", NewFactor.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    // Not started again: the windows stay at the scale asked for.
    if (Factor)
        ::setenv("QT_SCALE_FACTOR", Factor->c_str(), 1);
    else
        ::unsetenv("QT_SCALE_FACTOR");
}

} // namespace

int main(int argc, char** argv)
{
    // The window program holds no privilege: whatever a user's environment makes Qt load
    // (plug-ins, input methods, a bus launcher) runs with nothing.
    GiveUpEveryCapability("skarvello");
    const TCommandLine& Parser = SkarvelloCommandLine();
    const TParsedArgs Args = Parser.Parse(std::vector<std::string>(argv + 1, argv + argc));
    const TStartPlan Plan = PlanStart(Args);
    switch (Plan.Action) {
    case TStartAction::Help: return Parser.Conclude(Args).value_or(0);
    case TStartAction::UsageError: return Parser.UsageError(Plan.Error);
    case TStartAction::Version:
        std::printf("skarvello (%s) %s\n", ProductName, VersionText);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case TStartAction::Run: break;
    }
    if (const std::optional<std::string> Refused = PrepareDisplay(Args)) {
        std::fprintf(stderr, "skarvello: %s\n", Refused->c_str());
        return 1;
    }

    // Declared before the application, so that it outlives the windows. Every delivery, to the
    // port or to the simulated unit, runs in the helper.
    TDelivery Delivery(TDelivery::FindHelper(), Plan);

    // Qt sees only its own options.
    std::vector<std::string> QtWords{argv[0]};
    QtWords.insert(QtWords.end(), Args.PassOn.begin(), Args.PassOn.end());
    std::vector<char*> QtArgv;
    for (std::string& W : QtWords) QtArgv.push_back(W.data());
    QtArgv.push_back(nullptr);
    int QtArgc = int(QtWords.size());
    TApplication App(QtArgc, QtArgv.data());
    ApplyTheme();

    CreateWindowSet(Delivery);
    FitTheScreen(argv);
    FMain->Show();
    const int Status = App.exec();
    DestroyWindowSet();
    return Status;
}
