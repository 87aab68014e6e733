// SPDX-License-Identifier: MIT
// skarvello-cli check beside check_floor, a plain read of the same bytes of the same files (the
// first 0x101000 of each), on directories of 8 and 32 images of 64 MiB in the page cache, each
// a whole process, the two in turn in one run. The row gives check's time, and beside it the
// read's time and the median of check/read pair by pair.
#include "catalogue/bench/wholeprocess.h"
#include "testsupport/bootsamples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ImageSize = std::size_t(64) << 20;

// Each image in one of the three byte orders and of one of the chips, its words right, the rest
// after the checked megabyte pattern bytes.
struct TBigImages {
    explicit TBigImages(int Count)
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "skarvello-bench-XXXXXX").string();
        if (!::mkdtemp(Pattern.data())) std::abort();
        Path = Pattern;
        const TByteOrder Orders[] = {TByteOrder::Unit, TByteOrder::Big, TByteOrder::Little};
        const std::vector<std::uint8_t> Filler = ::Pattern(std::size_t(1) << 20, 5);
        for (int N = 0; N < Count; ++N) {
            const std::vector<std::uint8_t> Head =
                BootSampleImage(Orders[N % 3], BootSamples[N % std::size(BootSamples)], true);
            Files.push_back(Path + "/image" + std::to_string(N) + "." + ByteOrderName(Orders[N % 3]));
            const int Fd = ::open(Files.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (Fd < 0 || ::write(Fd, Head.data(), Head.size()) != static_cast<ssize_t>(Head.size()))
                std::abort();
            for (std::size_t Done = Head.size(); Done < ImageSize; Done += Filler.size()) {
                const std::size_t Count = std::min(Filler.size(), ImageSize - Done);
                if (::write(Fd, Filler.data(), Count) != static_cast<ssize_t>(Count)) std::abort();
            }
            ::close(Fd);
        }
    }
    ~TBigImages() { std::filesystem::remove_all(Path); }
    TBigImages(const TBigImages&) = delete;
    TBigImages& operator=(const TBigImages&) = delete;
    std::string Path;
    std::vector<std::string> Files;
};

void BM_CheckBesideRead(benchmark::State& State)
{
    const TBigImages Images(static_cast<int>(State.range(0)));
    std::vector<std::string> Check = {SKARVELLO_CLI, "check"}, Read = {CHECK_FLOOR};
    Check.insert(Check.end(), Images.Files.begin(), Images.Files.end());
    Read.insert(Read.end(), Images.Files.begin(), Images.Files.end());
    // Also the first reads, which bring the checked bytes into the page cache.
    const std::string Lines = Output(Check);
    if (std::count(Lines.begin(), Lines.end(), '\n') != State.range(0) ||
        Lines.find("\twrong\t") != Lines.npos || Lines.find("\tunchecked\t") != Lines.npos) {
        State.SkipWithError("check does not find every image right");
        return;
    }
    Output(Read);
    std::vector<double> Ratios;
    double ReadSeconds = 0;
    bool ReadFirst = false;
    for (auto _ : State) {
        // Each goes first in every other pair, so a drift of the machine weighs on both alike.
        TMeasured A, B;
        if (ReadFirst) B = Measure(Read);
        A = Measure(Check);
        if (!ReadFirst) B = Measure(Read);
        ReadFirst = !ReadFirst;
        if (A.Status != 0 || B.Status != 0) {
            State.SkipWithError("a run failed");
            break;
        }
        State.SetIterationTime(A.Seconds);
        Ratios.push_back(A.Seconds / B.Seconds);
        ReadSeconds += B.Seconds;
    }
    if (Ratios.empty()) return;
    std::sort(Ratios.begin(), Ratios.end());
    State.counters["read_ms"] = 1000 * ReadSeconds / static_cast<double>(Ratios.size());
    State.counters["ratio"] = Ratios[Ratios.size() / 2];
}

BENCHMARK(BM_CheckBesideRead)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(31)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
