// skarvello-cli send: one transfer of the given files, to the printer port or a simulated unit.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "device/gdsend.h"
#include "device/lptaccess.h"
#include "device/simunit.h"
#include "base/portaddress.h"

namespace {

struct TSendOptions {
    std::uint16_t Base = LPT1Base;
    bool Simulate = false;
    bool Absent = false;
    bool Stall = false;
    std::uint64_t StallAfter = 0;
    bool Capture = false;
    std::string CaptureFile;
    bool Events = false;
    std::vector<std::string> Files;
};

const TCommandLine& Parser()
{
    static const TCommandLine P = CommandParser({
        {"port", 0, TArgKind::Text},
        {"simulate"},
        {"absent"},
        {"stall-after", 0, TArgKind::Number},
        {"capture", 0, TArgKind::Text},
        {"events"},
    });
    return P;
}

// An empty result means the options are good; otherwise it says what is wrong with them.
std::string CheckSendArgs(const TParsedArgs& Args, TSendOptions& O)
{
    if (const std::optional<std::string> Port = Args.Text("port")) {
        const std::optional<std::uint16_t> Base = ParsePortAddress(*Port);
        if (!Base)
            return "bad port " + *Port +
                   ": give lpt1, lpt2 or a hexadecimal base address such as 0xD010, a multiple of 4 "
                   "from 0x100 to 0xFFF8";
        O.Base = *Base;
    }
    O.Simulate = Args.Has("simulate");
    O.Absent = Args.Has("absent");
    O.Stall = Args.Has("stall-after");
    O.StallAfter = Args.Number("stall-after").value_or(0);
    O.Capture = Args.Has("capture");
    O.CaptureFile = Args.Text("capture").value_or("");
    O.Events = Args.Has("events");
    O.Files = Args.Operands;
    if (O.Capture && O.CaptureFile.empty()) return "--capture needs a file name";
    if (!O.Simulate && (O.Absent || O.Stall || O.Capture))
        return "--absent, --stall-after and --capture need --simulate";
    if (O.Absent && O.Stall) return "--absent and --stall-after exclude each other";
    if (O.Files.empty()) return "no file to send";
    return {};
}

const char* ActionName(TGameDoctorAction Action)
{
    switch (Action) {
    case gdaSynchronizing: return "gdaSynchronizing";
    case gdaSynchronized: return "gdaSynchronized";
    case gdaSending: return "gdaSending";
    }
    return "?";
}

// One line on the terminal, redrawn only when its text changes.
class TProgressBar {
public:
    explicit TProgressBar(std::size_t FileCount) : FFileCount(FileCount) {}
    ~TProgressBar()
    {
        if (FDrawn) std::fputc('\n', stderr);
    }
    void Show(TGameDoctorAction Action, std::uint8_t FileNumber, std::uint8_t Progress)
    {
        std::string Line;
        if (Action == gdaSynchronizing) {
            Line = "waiting for the unit...";
        } else {
            constexpr int Width = 40;
            const int Filled = Action == gdaSending ? Progress * Width / 100 : 0;
            Line = "[" + std::string(Filled, '#') + std::string(Width - Filled, '.') + "] " +
                   std::to_string(Action == gdaSending ? Progress : 0) + "%  file " +
                   std::to_string(FileNumber) + " of " + std::to_string(FFileCount);
        }
        if (Line == FLast) return;
        const std::size_t Pad = FLast.size() > Line.size() ? FLast.size() - Line.size() : 0;
        std::fprintf(stderr, "\r%s%s", Line.c_str(), std::string(Pad, ' ').c_str());
        std::fflush(stderr);
        FLast = Line;
        FDrawn = true;
    }

private:
    std::size_t FFileCount;
    std::string FLast;
    bool FDrawn = false;
};

void WriteCapture(const std::string& Path, const std::vector<std::uint8_t>& Bytes)
{
    std::FILE* F = std::fopen(Path.c_str(), "wb");
    bool Ok = F != nullptr && std::fwrite(Bytes.data(), 1, Bytes.size(), F) == Bytes.size();
    int Code = errno;
    if (F != nullptr && std::fclose(F) != 0 && Ok) {
        Ok = false;
        Code = errno;
    }
    if (!Ok) throw Exception("Cannot write capture file " + Path + ": " + std::strerror(Code));
}

int RunSend(const TSendOptions& O)
{
    const TSimMode Mode = O.Absent ? TSimMode::Absent : O.Stall ? TSimMode::StallAfter : TSimMode::Unit;
    TSimulatedUnit Unit(O.Base, Mode, O.StallAfter);
    Unit.SetCapture(O.Capture);
    TRealPort RealPort;
    TGameDoctor GameDoctor(O.Simulate ? static_cast<TPortIO&>(Unit) : RealPort);
    if (O.Base == LPT1Base)
        GameDoctor.SetPort(ppLPT1);
    else if (O.Base == LPT2Base)
        GameDoctor.SetPort(ppLPT2);
    else
        GameDoctor.SetBaseAddress(O.Base);

    std::optional<TProgressBar> Bar;
    if (O.Events) {
        GameDoctor.OnProgress = [](TGameDoctorAction Action, std::string FileName, std::uint8_t FileNumber,
                                   std::uint8_t Progress) {
            std::printf("%s %u %u %s\n", ActionName(Action), unsigned{FileNumber}, unsigned{Progress},
                        FileName.c_str());
        };
    } else if (::isatty(STDERR_FILENO)) {
        Bar.emplace(O.Files.size());
        GameDoctor.OnProgress = [&Bar](TGameDoctorAction Action, std::string, std::uint8_t FileNumber,
                                       std::uint8_t Progress) { Bar->Show(Action, FileNumber, Progress); };
    }

    std::string Error;
    try {
        GameDoctor.SendFiles(O.Files);
    } catch (const std::exception& E) {
        Error = E.what();
    }
    Bar.reset();

    if (O.Simulate) {
        std::fputs(Unit.Summary().c_str(), stdout);
        if (O.Capture) {
            try {
                WriteCapture(O.CaptureFile, Unit.Captured());
            } catch (const std::exception& E) {
                if (Error.empty()) Error = E.what();
            }
        }
    }
    std::fflush(stdout);
    if (!Error.empty()) std::fprintf(stderr, "%s.\n", Error.c_str());
    if (O.Simulate && !Unit.Fault().empty())
        std::fprintf(stderr, "The simulated unit saw a fault: %s.\n", Unit.Fault().c_str());
    return Error.empty() && Unit.Fault().empty() ? 0 : 1;
}

} // namespace

TPreparedCommand PrepareSend(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    if (Args.Help || !Args.Error.empty()) return {{}, [Args] { return *Parser().Conclude(Args); }};
    TSendOptions O;
    if (const std::string Problem = CheckSendArgs(Args, O); !Problem.empty())
        return {{}, [Problem] { return Parser().UsageError(Problem); }};
    return {O.Simulate ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{O.Base},
            [O] { return RunSend(O); }};
}
