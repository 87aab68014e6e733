// SPDX-License-Identifier: MIT
// The main window at work, as a user sees it: its start, a directory change and a filter change
// to its catalogue of 10,000 and 100,000 image files, each beside skarvello-cli list of the
// same directory in the same run; the memory a catalogue row holds; and a delivery at a real
// port's pace.
// Offscreen unless QT_QPA_PLATFORM says otherwise; visible.sh runs it under a real X server.
#include <benchmark/benchmark.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "forms/mainform.h"
#include "device/pacedport.h"
#include "device/simunit.h"
#include "framework/application.h"
#include "forms/delivery.h"
#include "forms/menu.h"
#include "controls/theme.h"
#include "forms/windowset.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"
#include "testsupport/sendfiles.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

constexpr int SmallCatalogue = 10000, LargeCatalogue = 100000;
constexpr std::uint64_t PaceNanoseconds = 1000;
constexpr std::size_t DeliverySize = 4 << 20;

// The catalogues by their number of files, an empty directory and the delivery's.
std::map<int, std::string> CatalogueDirs;
std::string EmptyDir, DeliveryDir;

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
TDelivery* WindowDelivery = nullptr;

double Seconds(TClock::duration D) { return std::chrono::duration<double>(D).count(); }

// One rebuild of the whole catalogue: entries 0 and 1 both list every .v64 file but differ in
// mask, so each choice re-reads.
bool Rebuild(int Files)
{
    static int Entry = 0;
    Entry = 1 - Entry;
    FMain->FilterComboBox1->setCurrentIndex(Entry);
    emit FMain->FilterComboBox1->activated(Entry);
    // What the rebuild held back reaches the screen, as it does when the handler returns.
    QCoreApplication::processEvents();
    return FMain->StringGrid1->rowCount() == Files + 1;
}

bool List(const std::string& Directory)
{
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* Argv[] = {const_cast<char*>(SKARVELLO_CLI), const_cast<char*>("list"),
                    const_cast<char*>(Directory.c_str()), nullptr};
    pid_t Pid = 0;
    const int Error = posix_spawn(&Pid, SKARVELLO_CLI, &Actions, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Actions);
    int Status = 0;
    return Error == 0 && waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

double ListSeconds(const std::string& Directory, benchmark::State& State)
{
    const TClock::time_point Start = TClock::now();
    if (!List(Directory)) State.SkipWithError("skarvello-cli list failed");
    return Seconds(TClock::now() - Start);
}

// The window set made anew in Directory, shown, and its grid painted once the start-up
// catalogue is in: the seconds from the start to that paint.
double StartSeconds(const std::string& Directory)
{
    DestroyWindowSet();
    if (::chdir(Directory.c_str()) != 0) return -1;
    struct TShown : QObject {
        TClock::time_point At{};
        bool eventFilter(QObject*, QEvent* E) override
        {
            if (E->type() == QEvent::Paint && FMain->Settled() && At == TClock::time_point{})
                At = TClock::now();
            return false;
        }
    } Shown;
    const TClock::time_point Start = TClock::now();
    CreateWindowSet(*WindowDelivery);
    FMain->StringGrid1->viewport()->installEventFilter(&Shown);
    FMain->Show();
    if (!QTest::qWaitFor([&] { return Shown.At != TClock::time_point{}; }, 60000)) return -1;
    FMain->StringGrid1->viewport()->removeEventFilter(&Shown);
    return Seconds(Shown.At - Start);
}

// The heap in use, small and large blocks alike.
double HeapBytes()
{
    const struct mallinfo2 M = mallinfo2();
    return double(M.uordblks) + double(M.hblkhd);
}

// Start to catalogue shown, beside list of the same directory plus the start in an empty
// directory (the window's first paint); the three take turns in every iteration.
void BM_StartBesideList(benchmark::State& State)
{
    const std::string& Directory = CatalogueDirs.at(int(State.range(0)));
    double Start = 0, List = 0, Empty = 0;
    for (auto _ : State) {
        List += ListSeconds(Directory, State);
        Empty += StartSeconds(EmptyDir);
        const double S = StartSeconds(Directory);
        if (S < 0) State.SkipWithError("the window did not show its catalogue");
        Start += S;
    }
    State.counters["list_ms"] = benchmark::Counter(List * 1000, benchmark::Counter::kAvgIterations);
    State.counters["first_paint_ms"] = benchmark::Counter(Empty * 1000, benchmark::Counter::kAvgIterations);
    State.counters["start_ms"] = benchmark::Counter(Start * 1000, benchmark::Counter::kAvgIterations);
    State.counters["start_per_list_and_paint"] = Start / (List + Empty);
    StartSeconds(CatalogueDirs.at(SmallCatalogue));
}
BENCHMARK(BM_StartBesideList)
    ->Arg(SmallCatalogue)
    ->Arg(LargeCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The window's time and list's, each per iteration, as NAME_ms and list_ms, and their ratio.
void ReportBesideList(benchmark::State& State, const std::string& Name, double Window, double List)
{
    State.counters["list_ms"] = benchmark::Counter(List * 1000, benchmark::Counter::kAvgIterations);
    State.counters[Name + "_ms"] = benchmark::Counter(Window * 1000, benchmark::Counter::kAvgIterations);
    State.counters[Name + "_per_list"] = Window / List;
}

// A directory change as a double click in the tree makes it, from the empty directory to the
// catalogue (the tree, the file list and the rebuild, up to the grid's paint), beside list of
// the catalogue; the two take turns in every iteration.
void BM_DirectoryChangeBesideList(benchmark::State& State)
{
    const int Files = int(State.range(0));
    const std::string& Directory = CatalogueDirs.at(Files);
    double ChangeSeconds = 0, ListTime = 0;
    for (auto _ : State) {
        ListTime += ListSeconds(Directory, State);
        FMain->DirectoryListBox1->SetDirectory(EmptyDir);
        QCoreApplication::processEvents();
        const TClock::time_point Start = TClock::now();
        FMain->DirectoryListBox1->SetDirectory(Directory);
        QCoreApplication::processEvents();
        ChangeSeconds += Seconds(TClock::now() - Start);
        if (FMain->StringGrid1->rowCount() != Files + 1)
            State.SkipWithError("the catalogue does not hold every file");
    }
    ReportBesideList(State, "change", ChangeSeconds, ListTime);
}
BENCHMARK(BM_DirectoryChangeBesideList)
    ->Arg(SmallCatalogue)
    ->Arg(LargeCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// A change of the filter, which reads the directory again with the other mask, beside list;
// the two take turns in every iteration, so that both see the same machine.
void BM_RebuildBesideList(benchmark::State& State)
{
    const int Files = int(State.range(0));
    const std::string& Directory = CatalogueDirs.at(Files);
    FMain->DirectoryListBox1->SetDirectory(Directory);
    double RebuildSeconds = 0, ListTime = 0;
    for (auto _ : State) {
        ListTime += ListSeconds(Directory, State);
        const TClock::time_point Start = TClock::now();
        if (!Rebuild(Files)) State.SkipWithError("the catalogue does not hold every file");
        RebuildSeconds += Seconds(TClock::now() - Start);
    }
    ReportBesideList(State, "rebuild", RebuildSeconds, ListTime);
}
BENCHMARK(BM_RebuildBesideList)
    ->Arg(SmallCatalogue)
    ->Arg(LargeCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// What the window holds for each catalogue row: its heap with the large catalogue shown, less
// its heap with an empty directory shown.
void BM_MemoryPerRow(benchmark::State& State)
{
    double PerRow = 0;
    for (auto _ : State) {
        FMain->DirectoryListBox1->SetDirectory(EmptyDir);
        QCoreApplication::processEvents();
        const double Empty = HeapBytes();
        FMain->DirectoryListBox1->SetDirectory(CatalogueDirs.at(LargeCatalogue));
        QCoreApplication::processEvents();
        PerRow += (HeapBytes() - Empty) / LargeCatalogue;
    }
    State.counters["bytes_per_row"] = benchmark::Counter(PerRow, benchmark::Counter::kAvgIterations);
    FMain->DirectoryListBox1->SetDirectory(CatalogueDirs.at(SmallCatalogue));
}
BENCHMARK(BM_MemoryPerRow)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    Link.SetBaseAddress(LPT1Base);
    SendFile(Link, DeliveryDir + "/big.v64");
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
    FMain->DirectoryListBox1->SetDirectory(CatalogueDirs.at(SmallCatalogue));
}
BENCHMARK(BM_PacedDeliveryThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same delivery through the device link alone, without the window: what the window adds
// is the difference.
void BM_PacedDeliveryLinkAlone(benchmark::State& State)
{
    TGameDoctor Link(*Counting);
    Link.SetBaseAddress(LPT1Base);
    double Wall = 0, Accesses = 0;
    for (auto _ : State) {
        Counting->Accesses = 0;
        const TClock::time_point Start = TClock::now();
        SendFile(Link, DeliveryDir + "/big.v64");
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
    DeliveryDir = Dir.MakeDirectory("delivery");
    EmptyDir = Dir.MakeDirectory("empty");
    const std::vector<std::uint8_t> Image = MakeImage(TByteOrder::Unit, "BENCHMARK GAME      ", 68);
    for (const int Files : {SmallCatalogue, LargeCatalogue}) {
        const std::string Name = "catalogue" + std::to_string(Files);
        CatalogueDirs[Files] = Dir.MakeDirectory(Name);
        for (int I = 0; I < Files; ++I) Dir.Write(Name + "/game" + std::to_string(I) + ".v64", Image);
    }
    Dir.Write("delivery/big.v64", MakeImage(TByteOrder::Unit, "PACED DELIVERY      ", DeliverySize));
    if (std::filesystem::file_size(Dir.File("delivery/big.v64")) != DeliverySize) return 1;
    if (::chdir(CatalogueDirs[SmallCatalogue].c_str()) != 0) return 1;

    TSimulatedUnit Unit;
    TPacedPort Paced(Unit, PaceNanoseconds);
    TCountingPort Count(Paced);
    Counting = &Count;
    TDeliveryOptions Simulated;
    Simulated.Simulate = true;
    Simulated.Pace = PaceNanoseconds;
    TDelivery Delivery(SKARVELLO_CLI, Simulated);
    Delivery.OnOutputLine = [](const std::string&) {};
    WindowDelivery = &Delivery;
    CreateWindowSet(Delivery);
    FMain->Show();
    if (!QTest::qWaitForWindowExposed(FMain) || !QTest::qWaitFor([] { return FMain->Settled(); })) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyWindowSet();
    return 0;
}
