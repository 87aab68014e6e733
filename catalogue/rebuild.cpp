// SPDX-License-Identifier: MIT
#include "catalogue/rebuild.h"

#include "base/exceptions.h"
#include "base/extended.h"
#include "catalogue/filelist.h"
#include "catalogue/probe.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>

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
    char Buffer[48];
    char* End = std::to_chars(Buffer, Buffer + 24, Value).ptr;
    qsizetype TailSize = std::min<qsizetype>(Tail.size(), Buffer + sizeof Buffer - End);
    std::copy_n(Tail.data(), TailSize, End);
    return QString::fromLatin1(Buffer, End + TailSize - Buffer);
}

struct TRebuildState {
    std::int64_t i = 0;
    std::int64_t lastIndex = -1;
    float done = 0;
    std::int64_t seconds = 0;
    int lastSecond = -1;
};

// Panel 3 as "T: 2 / 4 ": the seconds counted so far (changes of the clock's seconds field,
// at most one per file, counted whether shown or not) and the whole listing's estimate at the
// rate seen so far.
void ShowTimeEstimate(TCatalogueView& View, TRebuildState& State, bool Shown)
{
    int S = View.ClockSeconds();
    if (S != State.lastSecond) {
        State.lastSecond = S;
        ++State.seconds;
    }
    if (Shown && State.seconds > 0 && State.done > 0) {
        const std::int64_t Estimate = ExtendedEstimate(State.lastIndex, State.done, State.seconds);
        char Buffer[64];
        char* End = std::to_chars(Buffer, Buffer + 24, static_cast<long long>(State.seconds)).ptr;
        *End++ = ' ';
        *End++ = '/';
        *End++ = ' ';
        End = std::to_chars(End, Buffer + 60, Estimate).ptr;
        *End++ = ' ';
        View.SetPanelText(3, QStringLiteral("T: ") + QLatin1StringView(Buffer, End - Buffer));
    }
}

// The header row and one empty row, until the rows of Count files replace it.
void StartGrid(TCatalogueView& View, int Count)
{
    View.SetRowCount(0);
    View.SetRowCount(Count + 1);

    View.SetCell(0, 0, QStringLiteral(" Filename"));
    View.SetCell(1, 0, QStringLiteral(" Game Name"));
    View.SetCell(2, 0, QStringLiteral(" Bits"));
    View.SetCell(0, 1, QString());
    View.SetCell(1, 1, QString());
    View.SetCell(2, 1, QString());
    View.SetRowFileName(1, std::string());

    if (Count == 0) View.SetRowCount(2);
    View.SetFixedRows(1);
}

void StartStatusBar(TCatalogueView& View)
{
    View.SetPanelText(0, QStringLiteral(" Reading file information..."));
    View.SetPanelText(2, QStringLiteral(" 100% "));
    View.SetPanelText(3, QStringLiteral(" T: 0 / 0 "));
    View.SetPanelText(4, QStringLiteral(" 0 Files "));
    View.UpdateStatusBar();
}

// Every file is opened relative to one descriptor of the directory, so a rename meanwhile
// cannot mix in another directory's files. When the directory itself cannot be opened, each
// file gets the error its own open would have had, which this returns.
int OpenListedDirectory(const std::string& Directory, int Count, std::optional<TOpenDirectory>& Opened)
{
    if (Count > 0) {
        try {
            Opened.emplace(Directory.empty() ? std::string(".") : Directory);
        } catch (const EInOutError& E) {
            return E.ErrorCode;
        }
    }
    return 0;
}

// The bar, and the status bar's panels for file State.i.
void ShowFileProgress(TCatalogueView& View, TRebuildState& State, bool Scaled)
{
    const std::int64_t I = State.i;
    View.SetProgressMax(BarValue(State.lastIndex, State.lastIndex));
    View.SetProgressPosition(BarValue(I, State.lastIndex));
    State.done = static_cast<float>(I);
    const bool Shown = I == State.lastIndex || View.TakeStatusBarFrame();
    if (Shown) {
        // A scaled bar no longer tells which file this is, so the count comes from i then.
        const std::int64_t Count = Scaled ? I : View.ProgressPosition();
        View.SetPanelText(4, NumberText(Count + 1, QLatin1StringView(" Files ")));
        if (State.lastIndex > 0)
            View.SetPanelText(2, NumberText(100 * I / State.lastIndex, QLatin1StringView(" % ")));
    }
    ShowTimeEstimate(View, State, Shown);
    View.UpdateStatusBar();
}

void ShowRow(TCatalogueView& View, int R, const TCatalogueRow& Row, const std::string& Name)
{
    View.SetCell(0, R, Row.FileNameText);
    View.SetCell(1, R, Row.GameNameText);
    View.SetCell(2, R, Row.BitsText);
    View.SetRowFileName(R, Name);
}

} // namespace

std::string DirectoryPrefix(const std::string& Directory)
{
    std::size_t End = Directory.find_last_not_of('/');
    if (End == std::string::npos) return Directory.empty() ? std::string() : std::string("/");
    return Directory.substr(0, End + 1) + '/';
}

void ReadFileInformation(TCatalogueView& View, const std::string& Directory,
                         const std::vector<std::string>& Names, TNameOrders Orders)
{
    const int Count = static_cast<int>(Names.size());
    StartGrid(View, Count);
    TRebuildState State;
    State.lastIndex = static_cast<std::int64_t>(Count) - 1;
    StartStatusBar(View);

    std::optional<TOpenDirectory> Opened;
    const int DirectoryError = OpenListedDirectory(Directory, Count, Opened);
    const bool Scaled = State.lastIndex > BarLimit;
    for (State.i = 0; State.i <= State.lastIndex; ++State.i) {
        ShowFileProgress(View, State, Scaled);
        const std::string& Name = Names[static_cast<std::size_t>(State.i)];
        const TCatalogueRow Row = Opened ? ProbeImageFile(Opened->Fd(), Name, Orders)
                                         : ErrorRow(Name, DirectoryError);
        ShowRow(View, static_cast<int>(State.i) + 1, Row, Name);
    }

    View.SetPanelText(0, QStringLiteral(" Done..."));
    View.SetProgressPosition(0);
}

int LocalClockSeconds()
{
    // The rebuild asks once per file; the conversion to local time is only redone when the
    // second has changed.
    static std::time_t LastTime = -1;
    static int LastSeconds = 0;
    std::time_t Now = std::time(nullptr);
    if (Now == LastTime) return LastSeconds;
    std::tm Local{};
    int Seconds = localtime_r(&Now, &Local) ? Local.tm_sec : static_cast<int>(Now % 60);
    LastTime = Now;
    LastSeconds = Seconds > 59 ? 59 : Seconds; // a leap second reads as 59
    return LastSeconds;
}
