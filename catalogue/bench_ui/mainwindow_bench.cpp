// Cataloguing a directory of 10,000 image files in the real main window, with the status bar
// repainted after every file.
#include <benchmark/benchmark.h>

#include <QTest>
#include <filesystem>
#include <unistd.h>

#include "catalogue/mainform.h"
#include "catalogue/tests/scratchdir.h"
#include "device/simunit.h"
#include "frontend/application.h"
#include "frontend/theme.h"

namespace {

TFMain* Window = nullptr;

void BM_CatalogueTenThousandFiles(benchmark::State& State)
{
    int Entry = 0;
    for (auto _ : State) {
        // Entries 0 and 1 both list every .v64 file but differ in mask, so each choice re-reads.
        Entry = 1 - Entry;
        Window->FilterComboBox1->setCurrentIndex(Entry);
        emit Window->FilterComboBox1->activated(Entry);
        if (Window->StringGrid1->rowCount() != 10001)
            State.SkipWithError("the catalogue does not hold 10,000 rows");
    }
    State.counters["files"] = 10000;
}
BENCHMARK(BM_CatalogueTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int QtArgc = 1;
    TApplication App(QtArgc, argv);
    ApplyTheme();

    TScratchDir Dir;
    const std::string Image = SwappedImage("BENCHMARK GAME      ");
    for (int I = 0; I < 10000; ++I) Dir.Write("game" + std::to_string(I) + ".v64", Image);
    if (::chdir(Dir.Path.c_str()) != 0) return 1;

    TSimulatedUnit Unit;
    TFMain W(Unit);
    Window = &W;
    W.Show();
    if (!QTest::qWaitForWindowExposed(&W) || !QTest::qWaitFor([&] { return W.Settled(); })) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
