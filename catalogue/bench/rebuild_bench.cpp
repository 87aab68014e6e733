// The rebuild of 10,000 listed images through a view that does nothing, beside a bare loop of
// the same system calls on the same files; the ratio of the two is printed at the end.
#include "catalogue/rebuild.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FileCount = 10000;

struct TImageDirectory {
    TImageDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skarvello-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        Path = pattern;
        unsigned char header[64] = {0x37, 0x80, 0x40, 0x12};
        for (int k = 0; k < 20; ++k) header[32 + k] = static_cast<unsigned char>('A' + k % 26);
        for (int n = 0; n < FileCount; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "image%05d.v64", n);
            Names.emplace_back(name);
            int fd = ::open((Path + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, header, sizeof header) != sizeof header) std::abort();
            ::close(fd);
        }
    }
    ~TImageDirectory() { std::filesystem::remove_all(Path); }
    std::string Path;
    std::vector<std::string> Names;
};

const TImageDirectory& Images()
{
    static TImageDirectory images;
    return images;
}

class TNullView : public TCatalogueView {
public:
    explicit TNullView(const TImageDirectory& Images) : Images(Images) {}
    void SetPanelText(int, const QString&) override {}
    void UpdateStatusBar() override {}
    void SetProgressMax(std::uint16_t) override {}
    void SetProgressPosition(std::uint16_t Value) override { Position = Value; }
    std::uint16_t ProgressPosition() const override { return Position; }
    void SetRowCount(int) override {}
    void SetFixedRows(int) override {}
    void SetCell(int, int, const QString&) override {}
    void SetRowFileName(int, const std::string&) override {}
    int FileCount() const override { return static_cast<int>(Images.Names.size()); }
    std::string FileItem(int Index) const override { return Images.Names[static_cast<std::size_t>(Index)]; }
    std::string FileListDirectory() const override { return Images.Path; }
    int ClockSeconds() override { return LocalClockSeconds(); }

private:
    const TImageDirectory& Images;
    std::uint16_t Position = 0;
};

void BM_Rebuild(benchmark::State& State)
{
    const TImageDirectory& images = Images();
    for (auto _ : State) {
        TNullView view(images);
        ReadFileInformation(view);
    }
    State.SetItemsProcessed(State.iterations() * FileCount);
}

void BM_BareSystemCalls(benchmark::State& State)
{
    const TImageDirectory& images = Images();
    const std::string prefix = images.Path + "/";
    unsigned char buffer[20];
    for (auto _ : State) {
        for (const std::string& name : images.Names) {
            int fd = ::open((prefix + name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            struct stat st;
            ::fstat(fd, &st);
            benchmark::DoNotOptimize(::pread(fd, buffer, 4, 0));
            benchmark::DoNotOptimize(::pread(fd, buffer, 20, 32));
            ::close(fd);
            benchmark::DoNotOptimize(st.st_size);
        }
    }
    State.SetItemsProcessed(State.iterations() * FileCount);
}

BENCHMARK(BM_BareSystemCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean real time per iteration for the closing ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs)
            if (run.run_type == Run::RT_Iteration)
                Times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
    std::map<std::string, std::vector<double>> Times;
};

double Mean(const std::vector<double>& Values)
{
    double sum = 0;
    for (double v : Values) sum += v;
    return Values.empty() ? 0 : sum / static_cast<double>(Values.size());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = reporter.Times;
    if (times.count("BM_Rebuild") && times.count("BM_BareSystemCalls")) {
        double rebuild = Mean(times.at("BM_Rebuild")), bare = Mean(times.at("BM_BareSystemCalls"));
        std::printf("rebuild %.3f ms, bare system calls %.3f ms, ratio %.3f (target at most 1.5)\n", rebuild,
                    bare, rebuild / bare);
    }
    benchmark::Shutdown();
    return 0;
}
