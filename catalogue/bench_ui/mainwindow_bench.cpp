// SPDX-License-Identifier: MIT
// The main window at work, as a user sees it: cataloguing a directory of 10,000 image files
// (beside skarvello-cli list on the same directory), and a delivery at a real port's pace.
// Offscreen unless QT_QPA_PLATFORM says otherwise; visible.sh runs it under a real X server.
#include <benchmark/benchmark.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/mainform.h"
#include "device/pacedport.h"
#include "device/simunit.h"
#include "frontend/application.h"
#include "frontend/delivery.h"
#include "frontend/menu.h"
#include "frontend/theme.h"
#include "frontend/windowset.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

constexpr int Files = 10000;
constexpr std::uint64_t PaceNanoseconds = 1000;
constexpr std::size_t DeliverySize = 4 << 20;

std::string CatalogueDir, DeliveryDir;

// Counts the register accesses on their way to the paced port.
class TCountingPort : public TPortIO {
public:
    explicit TCountingPort(TPortIO& Inner) : FInner(Inner) {}
    std::uint64_t Accesses = 0;
    std::uint8_t In(std::uint16_t Address) override
    {
        ++Accesses;
        return FInner.In(Address);
    }
    void Out(std::uint16_t Address, std::uint8_t Value) override
    {
        ++Accesses;
        FInner.Out(Address, Value);
    }
    void BaseChanged(std::uint16_t Base) override { FInner.BaseChanged(Base); }

private:
    TPortIO& FInner;
};

TCountingPort* Counting = nullptr;

double Seconds(TClock::duration D) { return std::chrono::duration<double>(D).count(); }

// One rebuild of the whole catalogue: entries 0 and 1 both list every .v64 file but differ in
// mask, so each choice re-reads.
bool Rebuild()
{
    static int Entry = 0;
    Entry = 1 - Entry;
    FMain->FilterComboBox1->setCurrentIndex(Entry);
    emit FMain->FilterComboBox1->activated(Entry);
    // What the rebuild held back reaches the screen, as it does when the handler returns.
    QCoreApplication::processEvents();
    return FMain->StringGrid1->rowCount() == Files + 1;
}

bool List()
{
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* Argv[] = {const_cast<char*>(SKARVELLO_CLI), const_cast<char*>("list"), CatalogueDir.data(),
                    nullptr};
    pid_t Pid = 0;
    const int Error = posix_spawn(&Pid, SKARVELLO_CLI, &Actions, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Actions);
    int Status = 0;
    return Error == 0 && waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

void BM_CatalogueTenThousandFiles(benchmark::State& State)
{
    for (auto _ : State)
        if (!Rebuild()) State.SkipWithError("the catalogue does not hold 10,000 rows");
    State.counters["files"] = Files;
}
BENCHMARK(BM_CatalogueTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

// The two take turns in every iteration, so that both see the same machine.
void BM_RebuildBesideList(benchmark::State& State)
{
    double RebuildSeconds = 0, ListSeconds = 0;
    for (auto _ : State) {
        const TClock::time_point Start = TClock::now();
        if (!List()) State.SkipWithError("skarvello-cli list failed");
        const TClock::time_point Listed = TClock::now();
        if (!Rebuild()) State.SkipWithError("the catalogue does not hold 10,000 rows");
        const TClock::time_point Rebuilt = TClock::now();
        ListSeconds += Seconds(Listed - Start);
        RebuildSeconds += Seconds(Rebuilt - Listed);
    }
    State.counters["list_ms"] = benchmark::Counter(ListSeconds * 1000, benchmark::Counter::kAvgIterations);
    State.counters["rebuild_ms"] =
        benchmark::Counter(RebuildSeconds * 1000, benchmark::Counter::kAvgIterations);
    State.counters["rebuild_per_list"] = RebuildSeconds / ListSeconds;
}
BENCHMARK(BM_RebuildBesideList)->Unit(benchmark::kMillisecond)->Iterations(7);

// The port's own time is accesses × pace; what the wall time has beyond it is the software's.
void ReportPacedDelivery(benchmark::State& State, double Wall, double Accesses)
{
    const double PortSeconds = Accesses * double(PaceNanoseconds) * 1e-9;
    State.counters["accesses_per_byte"] = Accesses / double(State.iterations()) / double(DeliverySize);
    State.counters["port_s"] = PortSeconds / double(State.iterations());
    State.counters["overhead_%"] = (Wall / PortSeconds - 1) * 100;
}

// The register accesses of one delivery of the image, counted once without a pace: the
// helper the window runs makes the same ones.
std::uint64_t DeliveryAccesses()
{
    TSimulatedUnit Unit;
    TCountingPort Count(Unit);
    TGameDoctor Link(Count);
    Link.SetPort(ppLPT1);
    Link.SendFile(DeliveryDir + "/big.v64");
    return Count.Accesses;
}

// Deliver Image on a 4 MiB image, through the helper as every delivery from the window goes.
void BM_PacedDeliveryThroughTheWindow(benchmark::State& State)
{
    FMain->DirectoryListBox1->SetDirectory(DeliveryDir);
    const double PerDelivery = double(DeliveryAccesses());
    double Wall = 0, Accesses = 0;
    for (auto _ : State) {
        FMain->StringGrid1->selectRow(1);
        const TClock::time_point Start = TClock::now();
        FMenu->DeliverImage();
        Wall += Seconds(TClock::now() - Start);
        Accesses += PerDelivery;
    }
    ReportPacedDelivery(State, Wall, Accesses);
    FMain->DirectoryListBox1->SetDirectory(CatalogueDir);
}
BENCHMARK(BM_PacedDeliveryThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same delivery through the device link alone, without the window: what the window adds
// is the difference.
void BM_PacedDeliveryLinkAlone(benchmark::State& State)
{
    TGameDoctor Link(*Counting);
    Link.SetPort(ppLPT1);
    double Wall = 0, Accesses = 0;
    for (auto _ : State) {
        Counting->Accesses = 0;
        const TClock::time_point Start = TClock::now();
        Link.SendFile(DeliveryDir + "/big.v64");
        Wall += Seconds(TClock::now() - Start);
        Accesses += double(Counting->Accesses);
    }
    ReportPacedDelivery(State, Wall, Accesses);
}
BENCHMARK(BM_PacedDeliveryLinkAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    int QtArgc = 1;
    TApplication App(QtArgc, argv);
    ApplyTheme();

    TScratchDir Dir;
    // Kept preferences of its own: a stored start directory would move the window set.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(Dir.File(".config")));
    std::filesystem::create_directories(Dir.File("catalogue"));
    std::filesystem::create_directories(Dir.File("delivery"));
    CatalogueDir = Dir.File("catalogue");
    DeliveryDir = Dir.File("delivery");
    const std::vector<std::uint8_t> Image = MakeImage(TByteOrder::Unit, "BENCHMARK GAME      ", 68);
    for (int I = 0; I < Files; ++I) Dir.Write("catalogue/game" + std::to_string(I) + ".v64", Image);
    Dir.Write("delivery/big.v64", MakeImage(TByteOrder::Unit, "PACED DELIVERY      ", DeliverySize));
    if (std::filesystem::file_size(Dir.File("delivery/big.v64")) != DeliverySize) return 1;
    if (::chdir(CatalogueDir.c_str()) != 0) return 1;

    TSimulatedUnit Unit;
    TPacedPort Paced(Unit, PaceNanoseconds);
    TCountingPort Count(Paced);
    Counting = &Count;
    TDeliveryOptions Simulated;
    Simulated.Simulate = true;
    Simulated.Pace = PaceNanoseconds;
    TDelivery Delivery(SKARVELLO_CLI, Simulated);
    Delivery.OnOutputLine = [](const std::string&) {};
    CreateWindowSet(Delivery);
    FMain->Show();
    if (!QTest::qWaitForWindowExposed(FMain) || !QTest::qWaitFor([] { return FMain->Settled(); })) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyWindowSet();
    return 0;
}
