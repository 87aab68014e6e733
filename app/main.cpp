// skarvello: the windowed program.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "catalogue/mainform.h"
#include "device/lptaccess.h"
#include "device/simunit.h"
#include "frontend/application.h"
#include "frontend/liveport.h"
#include "frontend/theme.h"
#include "frontend/windowset.h"

int main(int argc, char** argv)
{
    // Before anything else starts: the grant needs the capabilities that it then drops.
    GrantPortAccess({LPT1Base, LPT2Base});

    bool Simulate = false;
    if (argc == 2 && std::strcmp(argv[1], "--simulate") == 0) {
        Simulate = true;
    } else if (argc != 1) {
        std::cerr << "Usage: skarvello [--simulate]\n"
                     "  --simulate  talk to a simulated unit instead of the printer port and print\n"
                     "              what it received after each delivery\n";
        return 2;
    }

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

    // Qt would read options of its own (-style, -platform ...); the program takes none.
    int QtArgc = 1;
    TApplication App(QtArgc, argv);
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
