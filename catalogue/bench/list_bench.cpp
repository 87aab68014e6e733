// SPDX-License-Identifier: MIT
// skarvello-cli list beside a plain C loop of the same system calls (list_floor), on 1,000,
// 10,000 and 100,000 images, each a whole process, the two in turn in one run. Each row gives
// list's time, and beside it the loop's time, the median of list/loop pair by pair, and both
// peaks of resident memory.
#include "catalogue/bench/imagedirectory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const TImageDirectory& Images(int Count)
{
    static std::map<int, std::unique_ptr<TImageDirectory>> Made;
    std::unique_ptr<TImageDirectory>& Dir = Made[Count];
    if (!Dir) Dir = std::make_unique<TImageDirectory>(Count);
    return *Dir;
}

// Runs Args and returns what it printed.
std::string Output(const std::vector<std::string>& Args)
{
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    pid_t Pid;
    if (posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    std::string Text;
    char Buffer[65536];
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, std::size_t(N));
    ::close(Pipe[0]);
    int Status;
    ::waitpid(Pid, &Status, 0);
    return Text;
}

struct TMeasured {
    double Seconds = 0;
    long PeakKiB = 0;
    int Status = -1;
};

// One whole-process run of Args, its output thrown away, timed and measured by the small
// measure program so that neither figure includes this process.
TMeasured Measure(const std::vector<std::string>& Args)
{
    std::vector<std::string> Measured = {LIST_MEASURE, "/dev/null"};
    Measured.insert(Measured.end(), Args.begin(), Args.end());
    TMeasured M;
    long long Nanoseconds = 0;
    if (std::sscanf(Output(Measured).c_str(), "%lld %ld %d", &Nanoseconds, &M.PeakKiB, &M.Status) != 3)
        M.Status = -1;
    M.Seconds = static_cast<double>(Nanoseconds) / 1e9;
    return M;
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
