// SPDX-License-Identifier: MIT
// skarvello: the windowed program.
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/nocapabilities.h"
#include "forms/mainform.h"
#include "framework/application.h"
#include "forms/delivery.h"
#include "controls/theme.h"
#include "forms/windowset.h"
#include "version.h"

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
    FMain->Show();
    const int Status = App.exec();
    DestroyWindowSet();
    return Status;
}
