// SPDX-License-Identifier: MIT
// skarvello-cli send: one transfer of the given files, to the printer port or a simulated unit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/escape.h"
#include "base/portaddress.h"
#include "catalogue/bootcheck.h"
#include "cli/bootreport.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/delivery.h"
#include "cli/porthelper.h"
#include "device/framing.h"
#include "device/gdsend.h"
#include "device/pacedport.h"
#include "device/portpermit.h"
#include "device/simoptiontable.h"
#include "device/simunit.h"

namespace {

struct TSendOptions : TSimOptions {
    std::uint16_t Base = LPT1Base;
    std::optional<std::string> CaptureFile;
    bool Events = false;
    bool Quiet = false;
    bool ToUnitOrder = false;
    bool DryRun = false;
    std::vector<std::string> Files;
};

const TCommandLine& Parser()
{
    static const TCommandLine P = [] {
        std::vector<TOptionSpec> Options{{"port", 0, TArgKind::Text}};
        for (TOptionSpec& Spec : SimOptionSpecs()) Options.push_back(std::move(Spec));
        Options.insert(
            Options.end(),
            {{"capture", 0, TArgKind::Text}, {"events"}, {"quiet", 'q'}, {"to-unit-order"}, {"dry-run"}});
        return CommandParser(std::move(Options));
    }();
    return P;
}

// What is wrong with the options, if anything.
std::optional<std::string> CheckSendArgs(const TParsedArgs& Args, TSendOptions& O)
{
    if (const std::optional<std::string> Port = Args.Text("port")) {
        const std::optional<std::uint16_t> Base = ParsePortAddress(*Port);
        if (!Base)
            return "bad port " + *Port +
                   ": give lpt1, lpt2 or a hexadecimal base address such as 0xD010, a multiple of 4 "
                   "from 0x100 to 0xFFF8";
        O.Base = *Base;
    }
    const std::optional<std::string> SimError = ReadSimOptions(Args, O, {"capture"});
    O.CaptureFile = Args.Text("capture");
    O.Events = Args.Has("events");
    O.Quiet = Args.Has("quiet");
    O.ToUnitOrder = Args.Has("to-unit-order");
    O.DryRun = Args.Has("dry-run");
    O.Files = Args.Operands;
    if (O.CaptureFile && O.CaptureFile->empty()) return "--capture needs a file name";
    if (SimError) return *SimError;
    if (O.DryRun && (O.Simulate || O.Events))
        return "--dry-run sends nothing: it takes no --simulate or --events";
    if (O.Files.empty()) return "no file to send";
    // The count goes over the wire in one byte.
    if (O.Files.size() > 255) return "at most 255 files go in one transfer";
    return std::nullopt;
}

// Why a capture may not go to what St describes, if it may not. A FIFO's reader, a socket or a
// device can hold a write, and the delivery with it, for as long as they like; the rest the open
// itself refuses.
std::optional<std::string> CaptureRefusal(const struct stat& St)
{
    struct stat Null {};
    if (S_ISCHR(St.st_mode) && ::stat("/dev/null", &Null) == 0 && S_ISCHR(Null.st_mode) &&
        St.st_rdev == Null.st_rdev)
        return std::nullopt;
    const char* What = S_ISFIFO(St.st_mode)                         ? "a FIFO"
                       : S_ISSOCK(St.st_mode)                       ? "a socket"
                       : S_ISCHR(St.st_mode) || S_ISBLK(St.st_mode) ? "a device"
                                                                    : nullptr;
    if (What == nullptr) return std::nullopt;
    return std::string("it is ") + What + "; a capture goes to a regular file or /dev/null";
}

// The capture file, opened before anything goes to the port so that a bad path costs nothing.
class TCaptureFile {
public:
    TCaptureFile(const std::string& Path, const std::vector<TTransferFile>& Images) : FPath(Path)
    {
        struct stat Own {};
        // Looked at first: a socket cannot be opened at all, and a FIFO's open could wait.
        if (::stat(Path.c_str(), &Own) == 0) Refuse(CaptureRefusal(Own));
        // Not truncated before the check: a capture over one of the images would destroy it.
        FFd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (FFd < 0) Fail(errno);
        if (::fstat(FFd, &Own) != 0) Fail(errno);
        Refuse(CaptureRefusal(Own));
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
        for (const TTransferFile& Image : Images)
            if (Image.IsFile(Own))
                throw Exception("The capture file " + EscapeName(Path) + " is the image " +
                                EscapeName(Image.Entry()) + " being sent");
        if (S_ISREG(Own.st_mode) && ::ftruncate(FFd, 0) != 0) Fail(errno);
    }
    ~TCaptureFile()
    {
        if (FFd >= 0) ::close(FFd);
    }
    TCaptureFile(const TCaptureFile&) = delete;
    TCaptureFile& operator=(const TCaptureFile&) = delete;

    void Write(const std::uint8_t* Data, std::size_t Count)
    {
        while (Count > 0 && FError == 0) {
            const ssize_t Done = ::write(FFd, Data, Count);
            // Retried unless the delivery is asked to stop: a write that waits must not hold it.
            if (Done < 0 && errno == EINTR && !StopAsked()) continue;
            if (Done < 0) {
                FError = errno;
                break;
            }
            Data += Done;
            Count -= static_cast<std::size_t>(Done);
        }
    }
    // Throws when a write or the close failed.
    void Close()
    {
        const int Fd = FFd;
        FFd = -1;
        if (::close(Fd) != 0 && FError == 0) FError = errno;
        if (FError != 0) Fail(FError);
    }

private:
    [[noreturn]] void Fail(int Code) { Fail(std::strerror(Code)); }
    [[noreturn]] void Fail(const std::string& Reason)
    {
        throw Exception("Cannot write capture file " + EscapeName(FPath) + ": " + Reason);
    }
    void Refuse(const std::optional<std::string>& Reason)
    {
        if (Reason) Fail(*Reason);
    }
    std::string FPath;
    int FFd = -1;
    int FError = 0;
};

// Each FILE opened, checked and read as a delivery would, and what would go: the name field, the
// size, the byte order, whether it would be converted, and whether the console would boot it.
// Every file stays open to the end, as in a delivery, so the same limit on open files holds.
int RunDryRun(const TSendOptions& O)
{
    IgnoreOutputSignals();
    TOutput Out(stdout);
    TBootChecker Checker;
    bool Refused = false;
    // The port's delivery holds its lock file open beside the files, under the same limit.
    const int LockStandIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::unique_ptr<const int, void (*)(const int*)> LockCloser(&LockStandIn, [](const int* Fd) {
        if (*Fd >= 0) ::close(*Fd);
    });
    std::vector<TTransferFile> Kept;
    Kept.reserve(O.Files.size());
    std::vector<std::uint8_t> Buffer(BlockSize);
    for (std::size_t I = 0; I < O.Files.size(); ++I) {
        try {
            const TTransferFile& File = Kept.emplace_back(O.Files[I], O.ToUnitOrder);
            ReadAsSent(File, Buffer.data());
            Out.Line(std::to_string(I + 1) + " \"" + EscapeName(PackFileName(File.Entry()), "\"") + "\" " +
                     std::to_string(File.Size()) + " " + ByteOrderName(File.Order()) + " " +
                     (File.Converted() ? "converted" : "as-is") + " " +
                     BootFields(Checker.CheckOpen(File.Fd())) + " " + EscapeName(File.Entry()));
        } catch (const Exception& E) {
            Out.Flush();
            ReportError(E.what());
            Refused = true;
        }
    }
    Out.Flush();
    if (Out.Failed()) {
        std::fprintf(stderr, "Cannot write to standard output: %s.\n", std::strerror(Out.Error()));
        return 1;
    }
    return Refused ? 1 : 0;
}

// Warned of, never refused: what goes to the unit stays the files the user gave.
void WarnOfUnbootable(const std::vector<TTransferFile>& Files)
{
    TBootChecker Checker;
    for (const TTransferFile& File : Files)
        if (const std::optional<std::string> Warning =
                BootWarning(File.Entry(), Checker.CheckOpen(File.Fd())))
            std::fprintf(stderr, "%s\n", Warning->c_str());
}

int RunSend(const TSendOptions& O)
{
    IgnoreOutputSignals();
    TOutput Out(stdout);

    // Before anything else: a file that cannot be sent costs the unit nothing.
    const std::vector<TTransferFile> Files = OpenTransferFiles(O.Files, O.ToUnitOrder);
    std::optional<TCaptureFile> Capture;
    if (O.CaptureFile) Capture.emplace(*O.CaptureFile, Files);
    WarnOfUnbootable(Files);

    TSimulatedUnit Unit(O.Base, O);
    if (Capture)
        Unit.SetCaptureSink([&](const std::uint8_t* Data, std::size_t Size) { Capture->Write(Data, Size); });
    TPacedPort PacedUnit(Unit, O.Pace.value_or(0));
    TPortIO& SimulatedPort = O.Pace.value_or(0) > 0 ? static_cast<TPortIO&>(PacedUnit) : Unit;
    const TDeliveryEnd End = Deliver(SimulatedPort, Files, {O.Base, O.Events, O.Quiet, true}, Out);
    std::string Error = End.Error;
    const int Stopped = End.Stopped;

    bool Incomplete = false;
    if (O.Simulate) {
        Out.Text(Unit.Summary());
        for (const TReceivedFile& F : Unit.Files())
            if (F.NameField.size() < 11 || F.Received < F.Size) Incomplete = true;
        if (Capture) {
            Unit.FlushCapture();
            try {
                Capture->Close();
            } catch (const std::exception& E) {
                if (Error.empty()) Error = E.what();
            }
        }
    }
    Out.Flush();
    if (!Error.empty()) ReportError(Error);
    if (O.Simulate && !Unit.Fault().empty())
        std::fprintf(stderr, "The simulated unit saw a fault: %s.\n", Unit.Fault().c_str());
    if (Incomplete && Error.empty()) std::fputs("The simulated unit did not receive every byte.\n", stderr);
    if (Out.Failed())
        std::fprintf(stderr, "Cannot write to standard output: %s.\n", std::strerror(Out.Error()));
    if (Stopped != 0) return 128 + Stopped;
    return Error.empty() && Unit.Fault().empty() && !Incomplete && !Out.Failed() ? 0 : 1;
}

// The real port's delivery as the printer port helper takes it, after every check of the words.
std::vector<std::string> PortHelperSendArgs(const TSendOptions& O)
{
    std::vector<std::string> Args{"send"};
    if (O.Events) Args.push_back("--events");
    if (O.Quiet) Args.push_back("--quiet");
    if (O.ToUnitOrder) Args.push_back("--to-unit-order");
    Args.push_back("--port=" + FormatPortAddress(O.Base));
    Args.push_back("--");
    Args.insert(Args.end(), O.Files.begin(), O.Files.end());
    return Args;
}

} // namespace

TPreparedCommand PrepareSend(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    TSendOptions O;
    if (auto Done = HelpOrUsageError(Parser(), Args, CheckSendArgs(Args, O))) return *Done;
    if (O.Simulate || O.DryRun) return {{}, [O] { return O.DryRun ? RunDryRun(O) : RunSend(O); }};
    // The boot check needs the catalogue, which the helper goes without; the user's own reading
    // serves. A base the user may not have is refused first, as the helper would refuse it.
    return {PortHelperSendArgs(O), [O] {
                if (std::optional<std::string> Refused = PortRefusal(O.Base, ThisProcessPortPermission())) {
                    ReportError(*Refused);
                    return 1;
                }
                WarnOfUnbootable(OpenTransferFiles(O.Files, O.ToUnitOrder));
                return 0;
            }};
}
