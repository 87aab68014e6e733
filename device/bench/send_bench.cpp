// Cost of the sender's software per byte, against a simulated unit that answers at once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/gdsend.h"
#include "device/handshake.h"
#include "device/simunit.h"

namespace {

void SetNsPerByte(benchmark::State& State, std::int64_t BytesPerIteration)
{
    State.SetBytesProcessed(State.iterations() * BytesPerIteration);
    // Shown as seconds per byte: "12.3n" is 12.3 ns.
    State.counters["per_byte"] =
        benchmark::Counter(static_cast<double>(BytesPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The handshake loop and the unit's bookkeeping, one block per iteration.
void BM_SendBytes(benchmark::State& State)
{
    TSimulatedUnit Unit;
    THandshake HS(Unit, LPT1Base);
    std::vector<std::uint8_t> Block(BlockSize, 0x5A);
    // The command and a header announcing the largest file the unit takes.
    const std::string Start = std::string("GD6R\x01\xFF\xFF\xFF\x7F", 9) + "BENCH   V64";
    std::int64_t Left = 0;
    for (auto _ : State) {
        if (Left < BlockSize) {
            State.PauseTiming();
            HS.SyncDevice();
            HS.SendBytes(reinterpret_cast<const std::uint8_t*>(Start.data()),
                         static_cast<std::int32_t>(Start.size()));
            Left = 0x7FFFFFFF;
            State.ResumeTiming();
        }
        HS.SendBytes(Block.data(), BlockSize);
        Left -= BlockSize;
    }
    SetNsPerByte(State, BlockSize);
}
BENCHMARK(BM_SendBytes);

// A whole delivery of a 16 MiB image from a file: reads, events, digest and all.
void BM_SendFile(benchmark::State& State)
{
    const std::string Path =
        (std::filesystem::temp_directory_path() / ("skarvello-bench-" + std::to_string(::getpid()) + ".v64"))
            .string();
    const std::int64_t Size = 16 << 20;
    {
        std::vector<std::uint8_t> Content(Size);
        for (std::size_t I = 0; I < Content.size(); ++I)
            Content[I] = static_cast<std::uint8_t>(I * 2654435761u >> 24);
        const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool Written =
            Fd >= 0 && ::write(Fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
        if (Fd >= 0) ::close(Fd);
        if (!Written) {
            ::unlink(Path.c_str());
            State.SkipWithError("cannot write the image");
            return;
        }
    }
    TSimulatedUnit Unit;
    TGameDoctor GD(Unit);
    int Events = 0;
    GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) { ++Events; };
    for (auto _ : State) GD.SendFile(Path);
    benchmark::DoNotOptimize(Events);
    if (Unit.Files().empty() || Unit.Files()[0].Received != static_cast<std::uint64_t>(Size))
        State.SkipWithError("the unit did not receive the whole image");
    ::unlink(Path.c_str());
    SetNsPerByte(State, Size);
}
BENCHMARK(BM_SendFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
