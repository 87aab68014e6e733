// SPDX-License-Identifier: MIT
// The rebuild of 10,000 listed images through a view that does nothing, beside a bare loop of
// the same system calls on the same files; the ratio of the two is printed at the end.
#include "catalogue/bench/imagedirectory.h"
#include "catalogue/rebuild.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Both timed loops walk the same directory and name list, which is made on first use and shared,
// so they differ only in the work done per file. The reporter prints the usual table and also
// collects the times under each benchmark's function name. Once both have run, main averages those
// times and divides one mean by the other, so the names it looks up must stay equal to the
// function names.
constexpr int FileCount = 10000;

const TImageDirectory& Images()
{
    // Built by the first call, which each benchmark makes before its loop, so making the directory
    // is never timed.
    static TImageDirectory Dir(FileCount);
    return Dir;
}

class TNullView : public TCatalogueView {
public:
    void SetPanelText(int, const QString&) override {}
    void UpdateStatusBar() override {}
    void SetProgressMax(std::uint16_t) override {}
    // Kept so that a caller reading the position back gets the value it last set.
    void SetProgressPosition(std::uint16_t Value) override { Position = Value; }
    std::uint16_t ProgressPosition() const override { return Position; }
    void SetRowCount(int) override {}
    void SetFixedRows(int) override {}
    void SetCell(int, int, const QString&) override {}
    void SetRowFileName(int, const std::string&) override {}
    int ClockSeconds() override { return LocalClockSeconds(); }

private:
    std::uint16_t Position = 0;
};

void BM_Rebuild(benchmark::State& State)
{
    const TImageDirectory& Dir = Images();
    for (auto _ : State) {
        // A fresh view for each pass, so the position starts at 0 every time.
        TNullView View;
        ReadFileInformation(View, Dir.Path, Dir.Names);
    }
    State.SetItemsProcessed(State.iterations() * FileCount);
}

void BM_BareSystemCalls(benchmark::State& State)
{
    const TImageDirectory& Dir = Images();
    // Sized for the larger read below, 20 bytes at offset 32.
    unsigned char Buffer[20];
    for (auto _ : State) {
        // As the rebuild does: the directory once, each file relative to it.
        const int DirFd = ::open(Dir.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& Name : Dir.Names) {
            int Fd = ::openat(DirFd, Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            struct stat St;
            ::fstat(Fd, &St);
            // Reading at an explicit offset needs no seek between the two reads.
            benchmark::DoNotOptimize(::pread(Fd, Buffer, 4, 0));
            benchmark::DoNotOptimize(::pread(Fd, Buffer, 20, 32));
            ::close(Fd);
            benchmark::DoNotOptimize(St.st_size);
        }
        ::close(DirFd);
    }
    State.SetItemsProcessed(State.iterations() * FileCount);
}

// The closing line prints its figures as ms, which holds only while both registrations use this
// unit.
BENCHMARK(BM_BareSystemCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean real time per iteration for the closing ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        // With repetitions the library also reports aggregates such as the mean and median; only
        // measured runs are kept, so none is counted twice.
        for (const Run& R : Runs)
            if (R.run_type == Run::RT_Iteration)
                Times[R.run_name.function_name].push_back(R.GetAdjustedRealTime());
    }
    std::map<std::string, std::vector<double>> Times;
};

double Mean(const std::vector<double>& Values)
{
    double Sum = 0;
    for (double V : Values) Sum += V;
    return Values.empty() ? 0 : Sum / static_cast<double>(Values.size());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const auto& Times = Reporter.Times;
    // A filter on the command line can leave one benchmark out, and then no ratio is printed.
    if (Times.count("BM_Rebuild") && Times.count("BM_BareSystemCalls")) {
        double Rebuild = Mean(Times.at("BM_Rebuild")), Bare = Mean(Times.at("BM_BareSystemCalls"));
        std::printf("rebuild %.3f ms, bare system calls %.3f ms, ratio %.3f (target at most 1.5)\n", Rebuild,
                    Bare, Rebuild / Bare);
    }
    benchmark::Shutdown();
    return 0;
}
