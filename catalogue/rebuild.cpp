#include "catalogue/rebuild.h"

#include "catalogue/probe.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>

namespace {

// The bar holds 16-bit values; a longer listing is scaled onto the full range so the bar
// still runs from start to end.
constexpr std::int64_t BarLimit = 65535;

std::uint16_t BarValue(std::int64_t Value, std::int64_t LastIndex)
{
    if (LastIndex <= BarLimit) return static_cast<std::uint16_t>(Value);
    return static_cast<std::uint16_t>(Value * BarLimit / LastIndex);
}

// A number and its short tail in one allocation: these texts are made for every file.
QString NumberText(std::int64_t Value, QLatin1StringView Tail)
{
    char buffer[48];
    char* end = std::to_chars(buffer, buffer + 24, Value).ptr;
    qsizetype tail = std::min<qsizetype>(Tail.size(), buffer + sizeof buffer - end);
    std::copy_n(Tail.data(), tail, end);
    return QString::fromLatin1(buffer, end + tail - buffer);
}

struct TRebuildState {
    std::int64_t i = 0;
    std::int64_t lastIndex = -1;
    float done = 0;
    std::int64_t seconds = 0;
    int lastSecond = -1;
};

void ShowTimeEstimate(TCatalogueView& View, TRebuildState& State)
{
    int s = View.ClockSeconds();
    if (s != State.lastSecond) {
        State.lastSecond = s;
        ++State.seconds;
    }
    if (State.seconds > 0 && State.done > 0) {
        long double rate = static_cast<long double>(State.done) / static_cast<long double>(State.seconds);
        long long estimate = static_cast<long long>(static_cast<long double>(State.lastIndex) / rate);
        char buffer[64];
        char* end = std::to_chars(buffer, buffer + 24, static_cast<long long>(State.seconds)).ptr;
        *end++ = ' ';
        *end++ = '/';
        *end++ = ' ';
        end = std::to_chars(end, buffer + 60, estimate).ptr;
        *end++ = ' ';
        View.SetPanelText(3, QStringLiteral("T: ") + QLatin1StringView(buffer, end - buffer));
    }
}

} // namespace

std::string DirectoryPrefix(const std::string& Directory)
{
    std::size_t end = Directory.find_last_not_of('/');
    if (end == std::string::npos) return Directory.empty() ? std::string() : std::string("/");
    return Directory.substr(0, end + 1) + '/';
}

void ReadFileInformation(TCatalogueView& View)
{
    const int count = View.FileCount();

    View.SetRowCount(0);
    View.SetRowCount(count + 1);

    View.SetCell(0, 0, QStringLiteral(" Filename"));
    View.SetCell(1, 0, QStringLiteral(" Game Name"));
    View.SetCell(2, 0, QStringLiteral(" Bits"));
    View.SetCell(0, 1, QString());
    View.SetCell(1, 1, QString());
    View.SetCell(2, 1, QString());
    View.SetRowFileName(1, std::string());

    if (count == 0) View.SetRowCount(2);
    View.SetFixedRows(1);

    TRebuildState state;
    state.lastIndex = static_cast<std::int64_t>(count) - 1;

    View.SetPanelText(0, QStringLiteral(" Reading file information..."));
    View.SetPanelText(2, QStringLiteral(" 100% "));
    View.SetPanelText(3, QStringLiteral(" T: 0 / 0 "));
    View.SetPanelText(4, QStringLiteral(" 0 Files "));
    View.UpdateStatusBar();

    const std::string prefix = DirectoryPrefix(View.FileListDirectory());
    const bool scaled = state.lastIndex > BarLimit;
    for (state.i = 0; state.i <= state.lastIndex; ++state.i) {
        const std::int64_t i = state.i;
        View.SetProgressMax(BarValue(state.lastIndex, state.lastIndex));
        View.SetProgressPosition(BarValue(i, state.lastIndex));
        // A scaled bar no longer tells which file this is, so the count comes from i then.
        std::int64_t shown = scaled ? i : View.ProgressPosition();
        View.SetPanelText(4, NumberText(shown + 1, QLatin1StringView(" Files ")));
        if (state.lastIndex > 0) {
            state.done = static_cast<float>(i);
            View.SetPanelText(2, NumberText(100 * i / state.lastIndex, QLatin1StringView(" % ")));
        }
        ShowTimeEstimate(View, state);
        View.UpdateStatusBar();

        const std::string name = View.FileItem(static_cast<int>(i));
        TCatalogueRow row = ProbeImageFile(name, prefix);
        const int r = static_cast<int>(i) + 1;
        View.SetCell(0, r, row.FileNameText);
        View.SetCell(1, r, row.GameNameText);
        View.SetCell(2, r, row.BitsText);
        View.SetRowFileName(r, name);
    }

    View.SetPanelText(0, QStringLiteral(" Done..."));
    View.SetProgressPosition(0);
}

int LocalClockSeconds()
{
    // The rebuild asks once per file; the conversion to local time is only redone when the
    // second has changed.
    static std::time_t lastTime = -1;
    static int lastSeconds = 0;
    std::time_t now = std::time(nullptr);
    if (now == lastTime) return lastSeconds;
    std::tm local{};
    int seconds = localtime_r(&now, &local) ? local.tm_sec : static_cast<int>(now % 60);
    lastTime = now;
    lastSeconds = seconds > 59 ? 59 : seconds; // a leap second reads as 59
    return lastSeconds;
}
