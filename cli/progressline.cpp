// SPDX-License-Identifier: MIT
#include "cli/progressline.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

#include "base/escape.h"

namespace {

// Shows a delivery's progress as one terminal line that is redrawn over itself. Each call to Show
// updates the block counts and the clock, gathers the figures into a TProgressState, has
// ProgressText fit them to the terminal's width and passes the result to Draw. Draw remembers how
// wide the last line was so that the next can cover it. End moves off the line, and the destructor
// calls it too, so a delivery that is cut short also leaves the cursor on a fresh line.
std::string Rate(double BytesPerSecond)
{
    char Text[32];
    if (BytesPerSecond >= 1024.0 * 1024.0)
        std::snprintf(Text, sizeof Text, "%.1f MiB/s", BytesPerSecond / (1024.0 * 1024.0));
    else
        std::snprintf(Text, sizeof Text, "%.1f KiB/s", BytesPerSecond / 1024.0);
    return Text;
}

// Rounds up to whole seconds before splitting, so 34.2 gives 0:35 and 3599.5 gives 1:00:00.
// Seconds must not be negative, since it is converted to an unsigned number.
std::string Duration(double Seconds)
{
    const auto Whole = static_cast<std::uint64_t>(std::ceil(Seconds));
    char Text[32];
    if (Whole >= 3600)
        std::snprintf(Text, sizeof Text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(Whole / 3600),
                      static_cast<unsigned long long>(Whole / 60 % 60),
                      static_cast<unsigned long long>(Whole % 60));
    else
        std::snprintf(Text, sizeof Text, "%llu:%02llu", static_cast<unsigned long long>(Whole / 60),
                      static_cast<unsigned long long>(Whole % 60));
    return Text;
}

// Asked anew for each drawing, so a resized window is followed. 80 columns serve where the stream
// is no terminal or reports no width.
std::size_t TerminalWidth(std::FILE* To)
{
    winsize Size{};
    if (::ioctl(::fileno(To), TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0) return Size.ws_col;
    return 80;
}

} // namespace

std::string ProgressText(const TProgressState& S, std::size_t Width)
{
    std::string Rest = "  " + std::to_string(S.Percent) + "%  " + std::to_string(S.Sent) + " of " +
                       std::to_string(S.Size) + " bytes";
    // Too early for a rate that means anything.
    if (S.Seconds >= 0.5 && S.TotalSent > 0) {
        // With 1048576 of 5242880 bytes sent in 8 seconds, this is 131072 a second: the line shows
        // 128.0 KiB/s and 0:32 left. The min keeps the unsigned subtraction from wrapping.
        const double PerSecond = static_cast<double>(S.TotalSent) / S.Seconds;
        Rest += "  " + Rate(PerSecond) + "  " +
                Duration(static_cast<double>(S.Total - std::min(S.TotalSent, S.Total)) / PerSecond) + " left";
    } else {
        Rest += "  --  --:-- left";
    }
    std::string Head;
    if (S.FileCount > 1) Head = std::to_string(S.FileNumber) + "/" + std::to_string(S.FileCount) + " ";
    const std::size_t Room = Width > 1 ? Width - 1 : 0;
    // Head and Rest are ASCII, a column a byte.
    const std::size_t Fixed = Head.size() + Rest.size();
    std::string Name = EscapeName(S.Name);
    if (Fixed + PrintedColumns(Name) > Room) {
        std::size_t Used = 0;
        // Three columns go to the dots. With Room 79, Fixed 60 and a name of 30 columns, 16
        // columns of the name remain; without room for the dots the name is dropped.
        Name = Room >= Fixed + 3 ? EscapeNameWithin(S.Name, Room - Fixed - 3, Used) + "..." : "";
    }
    // A terminal too narrow even for the figures gets what fits of them.
    return (Head + Name + Rest).substr(0, Fixed < Room ? std::string::npos : Room);
}

TProgressLine::TProgressLine(std::FILE* To, const std::vector<TTransferFile>& Files, std::string WaitingText)
    : FTo(To), FWaitingText(std::move(WaitingText)), FStart(std::chrono::steady_clock::now())
{
    for (const TTransferFile& File : Files) {
        const auto Size = static_cast<std::uint64_t>(File.Size());
        const std::string& Entry = File.Entry();
        const std::size_t Slash = Entry.find_last_of('/');
        FNames.push_back(Slash == std::string::npos ? Entry : Entry.substr(Slash + 1));
        FSizes.push_back(Size);
        FTotal += Size;
    }
    // FNames, FSizes and FBlocks share one index, the file's place in the transfer.
    FBlocks.assign(Files.size(), 0);
}

void TProgressLine::Show(TGameDoctorAction Action, std::uint8_t FileNumber, std::uint8_t Progress)
{
    const auto Now = std::chrono::steady_clock::now();
    if (Action == gdaSynchronizing) {
        // ASCII: a column a byte, the last column left free as on the progress line.
        const std::size_t Width = TerminalWidth(FTo);
        Draw(FWaitingText.substr(0, Width > 1 ? Width - 1 : 0));
        return;
    }
    if (Action == gdaSynchronized) {
        // Time spent waiting for the unit must not lower the rate. File numbers start at 1, so 0
        // matches none and forces the next redraw.
        FStart = Now;
        FLastFile = 0;
    }
    // FileNumber is one byte: past 255 entries it wraps, and the line shows the first 255.
    const std::size_t Index = FileNumber == 0 ? 0 : std::min<std::size_t>(FileNumber, FSizes.size()) - 1;
    // Every gdaSending call stands for one block, counted before the early return below so that a
    // skipped redraw loses no bytes.
    if (Action == gdaSending) ++FBlocks[Index];
    TProgressState S;
    S.Name = FNames[Index];
    S.FileNumber = Index + 1;
    S.FileCount = FSizes.size();
    S.Percent = Action == gdaSending ? Progress : 0;
    S.Size = FSizes[Index];
    // The last block may reach past the file's end: two blocks of a file one and a half blocks
    // long count as its size.
    S.Sent = std::min<std::uint64_t>(FBlocks[Index] * BlockSize, S.Size);
    // Files before this one count at their full size, whatever their own block counts say.
    for (std::size_t I = 0; I < Index; ++I) S.TotalSent += FSizes[I];
    S.TotalSent += S.Sent;
    S.Total = FTotal;
    S.Seconds = std::chrono::duration<double>(Now - FStart).count();
    // A block takes a few microseconds with the simulated unit: redraw when the figures a
    // reader follows change, or a few times a second for the rate.
    if (S.FileNumber == FLastFile && S.Percent == FLastPercent &&
        Now - FLastDraw < std::chrono::milliseconds(250))
        return;
    FLastFile = S.FileNumber;
    FLastPercent = S.Percent;
    FLastDraw = Now;
    Draw(ProgressText(S, TerminalWidth(FTo)));
}

void TProgressLine::Draw(const std::string& Line)
{
    const std::size_t Width = PrintedColumns(Line);
    // The carriage return erases nothing, so spaces cover what is left of a longer line: 70
    // columns followed by 65 need 5. Width is in printed columns, as a name's bytes may differ
    // from them.
    const std::size_t Pad = FDrawnWidth > Width ? FDrawnWidth - Width : 0;
    std::fprintf(FTo, "\r%s%s", Line.c_str(), std::string(Pad, ' ').c_str());
    std::fflush(FTo);
    FDrawnWidth = Width;
    FDrawn = true;
}

void TProgressLine::End()
{
    // Makes a second call harmless, such as the destructor's after an explicit End, and prints no
    // empty line when nothing was drawn.
    if (!FDrawn) return;
    std::fputc('\n', FTo);
    std::fflush(FTo);
    FDrawn = false;
}
