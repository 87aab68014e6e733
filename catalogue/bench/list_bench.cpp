// SPDX-License-Identifier: MIT
// skarvello-cli list beside a plain C loop of the same system calls (list_floor), on 1,000,
// 10,000 and 100,000 images, each a whole process, the two in turn in one run. Each row gives
// list's time, and beside it the loop's time, the median of list/loop pair by pair, and both
// peaks of resident memory.
#include "catalogue/bench/imagedirectory.h"
#include "catalogue/bench/wholeprocess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const TImageDirectory& Images(int Count)
{
    static std::map<int, std::unique_ptr<TImageDirectory>> Made;
    std::unique_ptr<TImageDirectory>& Dir = Made[Count];
    if (!Dir) Dir = std::make_unique<TImageDirectory>(Count);
    return *Dir;
}

void BM_ListBesideLoop(benchmark::State& State)
{
    const TImageDirectory& Dir = Images(static_cast<int>(State.range(0)));
    const std::vector<std::string> List = {SKARVELLO_CLI, "list", Dir.Path}, Loop = {LIST_FLOOR, Dir.Path};
    if (Output(List) != Output(Loop)) {
        State.SkipWithError("list and the loop print different rows");
        return;
    }
    std::vector<double> Ratios;
    double LoopSeconds = 0;
    long ListPeak = 0, LoopPeak = 0;
    bool LoopFirst = false;
    for (auto _ : State) {
        // Each goes first in every other pair, so a drift of the machine weighs on both alike.
        TMeasured A, B;
        if (LoopFirst) B = Measure(Loop);
        A = Measure(List);
        if (!LoopFirst) B = Measure(Loop);
        LoopFirst = !LoopFirst;
        if (A.Status != 0 || B.Status != 0) {
            State.SkipWithError("a run failed");
            break;
        }
        State.SetIterationTime(A.Seconds);
        Ratios.push_back(A.Seconds / B.Seconds);
        LoopSeconds += B.Seconds;
        ListPeak = std::max(ListPeak, A.PeakKiB);
        LoopPeak = std::max(LoopPeak, B.PeakKiB);
    }
    if (Ratios.empty()) return;
    std::sort(Ratios.begin(), Ratios.end());
    State.counters["loop_ms"] = 1000 * LoopSeconds / static_cast<double>(Ratios.size());
    State.counters["ratio"] = Ratios[Ratios.size() / 2];
    State.counters["list_MiB"] = static_cast<double>(ListPeak) / 1024;
    State.counters["loop_MiB"] = static_cast<double>(LoopPeak) / 1024;
}

BENCHMARK(BM_ListBesideLoop)->Arg(1000)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBesideLoop)->Arg(10000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBesideLoop)->Arg(100000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
