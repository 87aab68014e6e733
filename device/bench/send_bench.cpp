// SPDX-License-Identifier: MIT
// Cost of the sender's software per byte, against a simulated unit that answers at once, beside
// sha256sum of the same file: a delivery to the simulated unit reads the file and hashes all of it
// too, so that is its floor.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/gdsend.h"
#include "device/handshake.h"
#include "device/pacedport.h"
#include "device/simunit.h"
#include "testsupport/childprocess.h"
#include "testsupport/sendfiles.h"

namespace {

void SetNsPerByte(benchmark::State& State, std::int64_t BytesPerIteration)
{
    State.SetBytesProcessed(State.iterations() * BytesPerIteration);
    // Shown as seconds per byte: "12.3n" is 12.3 ns.
    State.counters["per_byte"] =
        benchmark::Counter(static_cast<double>(BytesPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An image file of Size bytes in the temporary directory, removed with this.
struct TBenchImage {
    explicit TBenchImage(std::int64_t Size)
        : Path((std::filesystem::temp_directory_path() /
                ("skarvello-bench-" + std::to_string(::getpid()) + "-" + std::to_string(Size) + ".v64"))
                   .string())
    {
        std::vector<std::uint8_t> Content(static_cast<std::size_t>(Size));
        for (std::size_t I = 0; I < Content.size(); ++I)
            Content[I] = static_cast<std::uint8_t>(I * 2654435761u >> 24);
        const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Written =
            Fd >= 0 && ::write(Fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
        if (Fd >= 0) ::close(Fd);
    }
    ~TBenchImage() { ::unlink(Path.c_str()); }
    TBenchImage(const TBenchImage&) = delete;
    TBenchImage& operator=(const TBenchImage&) = delete;

    std::string Path;
    bool Written = false;
};

double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// One whole run of sha256sum on Path; its digest goes to Digest. 0 when it failed.
double TimeSha256sum(const std::string& Path, std::string& Digest)
{
    const auto Start = std::chrono::steady_clock::now();
    const TRunResult R = RunProgram("sha256sum", {Path});
    const double Seconds = SecondsSince(Start);
    if (R.ExitStatus != 0 || R.Out.size() < 64) return 0;
    Digest = R.Out.substr(0, 64);
    return Seconds;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t N = Values.size();
    return N == 0 ? 0 : N % 2 == 1 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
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

// A whole delivery of a 16 MiB image from a file: reads, events, digest and all; after each, out
// of the timing, sha256sum of the same file, for the ratio to it.
void BM_SendFile(benchmark::State& State)
{
    const std::int64_t Size = 16 << 20;
    const TBenchImage Image(Size);
    if (!Image.Written) {
        State.SkipWithError("cannot write the image");
        return;
    }
    const std::string& Path = Image.Path;
    TSimulatedUnit Unit;
    TGameDoctor GD(Unit);
    int Events = 0;
    GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) { ++Events; };
    double Delivery = 0, Reference = 0;
    std::string Digest;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        SendFile(GD, Path);
        Delivery += SecondsSince(Start);
        State.PauseTiming();
        Reference += TimeSha256sum(Path, Digest);
        State.ResumeTiming();
    }
    benchmark::DoNotOptimize(Events);
    if (Unit.Files().empty() || Unit.Files()[0].Received != static_cast<std::uint64_t>(Size) ||
        Unit.Files()[0].Sha256 != Digest)
        State.SkipWithError("the unit did not receive the whole image, or sha256sum failed");
    SetNsPerByte(State, Size);
    const double Runs = static_cast<double>(State.iterations());
    State.counters["sha256sum_ms"] = Reference / Runs * 1e3;
    State.counters["vs_sha256sum"] = Reference > 0 ? Delivery / Reference : 0;
}
BENCHMARK(BM_SendFile)->Unit(benchmark::kMillisecond);

// The program as a user runs it: skarvello-cli send --simulate -q of a 64 MiB image and sha256sum
// of the same file, whole processes in turn, one pair an iteration. The time is the delivery's;
// the ratio is the median of the pairs' ratios, so a drift in the machine's speed cancels out.
void BM_CliBesideSha256sum(benchmark::State& State)
{
    const std::int64_t Size = 64 << 20;
    const TBenchImage Image(Size);
    if (!Image.Written) {
        State.SkipWithError("cannot write the image");
        return;
    }
    std::vector<double> Deliveries, References, Ratios;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const TRunResult Sent = RunProgram(SKARVELLO_CLI, {"send", "--simulate", "-q", Image.Path});
        const double Delivery = SecondsSince(Start);
        std::string Digest;
        const double Reference = TimeSha256sum(Image.Path, Digest);
        if (Sent.ExitStatus != 0 || Reference == 0 ||
            Sent.Out.find(" " + Digest + "\n") == std::string::npos) {
            State.SkipWithError("the delivery or sha256sum failed, or their digests differ");
            return;
        }
        State.SetIterationTime(Delivery);
        Deliveries.push_back(Delivery);
        References.push_back(Reference);
        Ratios.push_back(Delivery / Reference);
    }
    State.counters["sha256sum_ms"] = Median(References) * 1e3;
    State.counters["send_ms"] = Median(Deliveries) * 1e3;
    State.counters["vs_sha256sum"] = Median(Ratios);
}
BENCHMARK(BM_CliBesideSha256sum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// What the paced port itself costs an access beyond the pace: reading the clock and spinning on
// it, which a real port does not do. Back-to-back accesses to a port that does nothing.
double PacedAccessTime(std::uint64_t Pace, std::uint64_t Accesses)
{
    struct TNothing : TPortIO {
        std::uint8_t In(std::uint16_t) override { return 0xFF; }
        void Out(std::uint16_t, std::uint8_t) override {}
    } Nothing;
    TPacedPort Port(Nothing, Pace);
    TPortIO& IO = Port;
    const auto Start = std::chrono::steady_clock::now();
    for (std::uint64_t I = 0; I < Accesses; I += 3) {
        IO.In(0x37A);
        IO.Out(0x378, 0);
        IO.Out(0x37A, 0x04);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() /
           static_cast<double>(Accesses);
}

// A 4 MiB delivery at a real port's pace (1 us an access) beside the port's own time, the
// accesses times the pace. The paced port's own cost is measured in the same run: what is left
// of the wall time above the accesses at that measured cost is what the link adds.
void BM_PacedDelivery(benchmark::State& State)
{
    const std::int64_t Size = 4 << 20;
    const std::uint64_t Pace = 1000;
    const TBenchImage Image(Size);
    if (!Image.Written) {
        State.SkipWithError("cannot write the image");
        return;
    }
    const std::string& Path = Image.Path;
    std::uint64_t Accesses = 0;
    double Wall = 0, Harness = 0;
    for (auto _ : State) {
        TSimulatedUnit Unit;
        TPacedPort Port(Unit, Pace);
        TGameDoctor GD(Port);
        int Events = 0;
        GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) { ++Events; };
        const auto Start = std::chrono::steady_clock::now();
        SendFile(GD, Path);
        Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Accesses += Port.Accesses();
        benchmark::DoNotOptimize(Events);
        if (Unit.Files().empty() || Unit.Files()[0].Received != static_cast<std::uint64_t>(Size))
            State.SkipWithError("the unit did not receive the whole image");
        Harness += PacedAccessTime(Pace, 3000000) * static_cast<double>(Port.Accesses());
    }
    const double Runs = static_cast<double>(State.iterations());
    const double PortTime = static_cast<double>(Accesses) * static_cast<double>(Pace) * 1e-9;
    State.counters["accesses_per_byte"] = static_cast<double>(Accesses) / Runs / static_cast<double>(Size);
    State.counters["port_s"] = PortTime / Runs;
    State.counters["wall_s"] = Wall / Runs;
    // Above the accesses times the pace, all of it: the link, the unit model, the paced port.
    State.counters["over_port_pct"] = (Wall / PortTime - 1) * 100;
    // Above the accesses at the paced port's measured cost: the link and the unit model alone.
    State.counters["paced_access_ns"] = Harness / static_cast<double>(Accesses) * 1e9;
    State.counters["software_pct"] = (Wall - Harness) / PortTime * 100;
}
BENCHMARK(BM_PacedDelivery)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
