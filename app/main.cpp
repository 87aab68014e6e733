// skarvello: the windowed program.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "catalogue/mainform.h"
#include "device/lptaccess.h"
#include "device/simunit.h"
#include "frontend/application.h"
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
    TSimulatedUnit* Unit = nullptr;
    if (Simulate) {
        auto Sim = std::make_unique<TSimulatedUnit>(LPT1Base);
        Unit = Sim.get();
        Port = std::move(Sim);
    } else {
        Port = std::make_unique<TRealPort>();
    }

    // Qt would read options of its own (-style, -platform ...); the program takes none.
    int QtArgc = 1;
    TApplication App(QtArgc, argv);
    ApplyTheme();

    CreateWindowSet(*Port);
    if (Unit)
        FMain->OnDelivered = [Unit] {
            std::cout << Unit->Summary() << std::flush;
        };
    FMain->Show();
    const int Status = App.exec();
    DestroyWindowSet();
    return Status;
}
