// skarvello: the windowed program.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <utility>

#include "catalogue/mainform.h"
#include "device/lptaccess.h"
#include "device/simunit.h"
#include "frontend/application.h"
#include "frontend/theme.h"
#include "frontend/windowset.h"

namespace {

// With --simulate the unit hangs on whichever port the program is set to, so that choosing
// LPT2 in the preferences does not leave the simulated unit behind on LPT1.
class TFollowingSimulatedPort : public TPortIO {
public:
    TSimulatedUnit Unit{LPT1Base};
    const TGameDoctor* Link = nullptr;
    // Whether the port was used since the last report: a delivery refused before it reached
    // the port must not repeat the previous delivery's lines.
    bool Used = false;

    std::uint8_t In(std::uint16_t Address) override
    {
        Follow();
        return Unit.In(Address);
    }
    void Out(std::uint16_t Address, std::uint8_t Value) override
    {
        Follow();
        Unit.Out(Address, Value);
    }

private:
    void Follow()
    {
        Used = true;
        if (Link && Link->BaseAddress() != Unit.Base()) Unit.AttachTo(Link->BaseAddress());
    }
};

} // namespace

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
    TFollowingSimulatedPort* Sim = nullptr;
    if (Simulate) {
        auto Following = std::make_unique<TFollowingSimulatedPort>();
        Sim = Following.get();
        Port = std::move(Following);
    } else {
        Port = std::make_unique<TRealPort>();
    }

    // Qt would read options of its own (-style, -platform ...); the program takes none.
    int QtArgc = 1;
    TApplication App(QtArgc, argv);
    ApplyTheme();

    CreateWindowSet(*Port);
    if (Sim) {
        Sim->Link = &FMain->GameDoctor1;
        FMain->OnDelivered = [Sim] {
            if (!std::exchange(Sim->Used, false)) return;
            std::cout << Sim->Unit.Summary() << std::flush;
        };
    }
    FMain->Show();
    const int Status = App.exec();
    DestroyWindowSet();
    return Status;
}
