// SPDX-License-Identifier: MIT
#include "delivery.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "base/exceptions.h"
#include "base/portaddress.h"
#include "device/gdsend.h"
#include "device/simoptiontable.h"
#include "framework/longwork.h"

#ifndef SKARVELLO_INSTALLED_HELPER
// A build may define this path beforehand. FindHelper tries it only after the program's own
// directory, and Deliver names it in its error when no usable helper is found.
#define SKARVELLO_INSTALLED_HELPER "/usr/local/bin/skarvello-cli"
#endif

namespace {

// The helper needs none of the window's environment but the language of its messages; a
// variable the user set for the window (a loader path, a plug-in path) stays behind.
constexpr const char* KeptVariables[] = {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};

// A report longer than this is cut: the error box shows a sentence or two.
constexpr std::size_t MaxReport = 64 * 1024;

// WindowReport puts this in place of CommandLinePortHint, so the user reads about a setting of the
// window and not about a command-line option.
const char* const ChoiceInWindow = "choose another in Preferences, Printer Options";

// Owns one descriptor, with -1 for none. Copying is off because two owners would both close the
// same number, which may by then belong to another file.
class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    void Reset(int Fd)
    {
        Close();
        FFd = Fd;
    }
    void Close()
    {
        // Setting FFd to -1 lets Deliver close an end early and the destructor run later without a
        // second close.
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }

private:
    int FFd = -1;
};

struct TPipe {
    TFd Read, Write;
    TPipe()
    {
        int Fd[2];
        // The dup2 copies on 0 to 2 do not inherit O_CLOEXEC, so the helper keeps its output while
        // the original ends close at exec. ReadStartError depends on that close.
        if (::pipe2(Fd, O_CLOEXEC) != 0)
            throw Exception(std::string("Cannot start the delivery helper: ") + std::strerror(errno));
        Read.Reset(Fd[0]);
        Write.Reset(Fd[1]);
    }
};

// Should the window's side fail while the helper runs, the helper is stopped and reaped.
struct TChildGuard {
    // A reference to FChild, not a copy: once Deliver has reaped the helper and set FChild to -1,
    // the guard has nothing left to signal.
    pid_t& Child;
    ~TChildGuard()
    {
        if (Child <= 0) return;
        ::kill(Child, SIGTERM);
        while (::waitpid(Child, nullptr, 0) < 0 && errno == EINTR) {}
        Child = -1;
    }
};

// Whether this user may run it is the kernel's to say at exec: a helper kept to a group is
// found, and refused with a reason.
bool IsRegularFile(const std::string& Path)
{
    struct stat St {};
    return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// The names must match the helper's spelling exactly. A line with any other name is no event, and
// ReadHelperOutput passes it on as ordinary text.
std::optional<TGameDoctorAction> ActionNamed(std::string_view Name)
{
    if (Name == "gdaSynchronizing") return gdaSynchronizing;
    if (Name == "gdaSynchronized") return gdaSynchronized;
    if (Name == "gdaSending") return gdaSending;
    return std::nullopt;
}

// "ACTION FILENUMBER PROGRESS FILENAME", as the helper's --events writes it.
bool RaiseEvent(const std::string& Line, const TProgressEvent& OnProgress)
{
    // Only the first three spaces separate fields, so the file name may contain more. In
    // "gdaSending 1 42 my game.bin", A is 10, B is 12 and C is 15, and the name is "my game.bin".
    // A missing space carries npos through to the test below.
    const std::size_t A = Line.find(' ');
    const std::size_t B = A == std::string::npos ? A : Line.find(' ', A + 1);
    const std::size_t C = B == std::string::npos ? B : Line.find(' ', B + 1);
    if (C == std::string::npos) return false;
    const std::optional<TGameDoctorAction> Action = ActionNamed(std::string_view(Line).substr(0, A));
    if (!Action) return false;
    char* End = nullptr;
    const unsigned long Number = std::strtoul(Line.c_str() + A + 1, &End, 10);
    // The number must end exactly at the next space, which refuses "12x" and also an empty field,
    // where strtoul would skip the space and read the following number. The limit of 255 keeps the
    // cast to uint8_t from losing anything.
    if (End != Line.c_str() + B || Number > 255) return false;
    const unsigned long Progress = std::strtoul(Line.c_str() + B + 1, &End, 10);
    if (End != Line.c_str() + C || Progress > 100) return false;
    if (OnProgress)
        OnProgress(*Action, Line.substr(C + 1), static_cast<std::uint8_t>(Number),
                   static_cast<std::uint8_t>(Progress));
    // A well-formed event counts as handled even with no OnProgress set, so it never turns up
    // among the passed-on lines.
    return true;
}

// The helper's report as the window's error box shows it: without the final full stop, which
// the box adds, and with the window's way of choosing another port.
std::string WindowReport(std::string Text)
{
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
    // Line ends go first because they follow the full stop: "Port busy.\n" becomes "Port busy".
    // Only one stop is removed.
    if (!Text.empty() && Text.back() == '.') Text.pop_back();
    // Each search starts again from the beginning, so the loop ends only as long as ChoiceInWindow
    // does not itself contain the hint.
    for (std::size_t At; (At = Text.find(CommandLinePortHint)) != std::string::npos;)
        Text.replace(At, std::strlen(CommandLinePortHint), ChoiceInWindow);
    return Text;
}

// "Interrupted after N of M bytes" in the helper's report, as the window says it: counted in
// the file's own bytes, as the progress shows them, without the command and the header that
// the helper's count of the whole transfer takes in.
std::string StoppedReport(const std::string& Report)
{
    const std::string Key = "Interrupted after ";
    const std::size_t At = Report.find(Key);
    unsigned long long Sent = 0, Total = 0;
    constexpr std::uint64_t Before = CommandBytes + HeaderBytes;
    // A report without both counts, or with a total smaller than the command and header, gets the
    // plain sentence. This also keeps the unsigned subtraction below from wrapping.
    if (At == std::string::npos ||
        std::sscanf(Report.c_str() + At + Key.size(), "%llu of %llu bytes", &Sent, &Total) != 2 || Total < Before)
        return "Delivery stopped before anything was sent";
    const std::uint64_t Size = Total - Before;
    // A stop within the command or header counts as 0 file bytes, and the count never exceeds the
    // file's size. If Before were 600, "1600 of 8600" would become "1000 of 8000".
    const std::uint64_t Done = Sent > Before ? std::min<std::uint64_t>(Sent - Before, Size) : 0;
    return "Delivery stopped after " + std::to_string(Done) + " of " + std::to_string(Size) + " bytes";
}

THelperFile InspectHelper(const std::string& Helper)
{
    THelperFile File;
    struct stat St {};
    // The other fields keep their defaults here and mean nothing, so Reached must be tested before
    // them.
    if (::stat(Helper.c_str(), &St) != 0) {
        File.Reached = false;
        return File;
    }
    File.Mode = St.st_mode;
    File.Owner = St.st_uid;
    File.Group = St.st_gid;
    // An id without an account leaves the name empty, and the message then shows the number. The
    // name is copied because the library may reuse its buffer at the next lookup.
    if (const passwd* P = ::getpwuid(St.st_uid)) File.OwnerName = P->pw_name;
    if (const group* G = ::getgrgid(St.st_gid)) File.GroupName = G->gr_name;
    struct statvfs Fs {};
    File.NoExecMount = ::statvfs(Helper.c_str(), &Fs) == 0 && (Fs.f_flag & ST_NOEXEC) != 0;
    return File;
}

} // namespace

// Works from its arguments alone, without asking the system. The causes are tested from the
// outside in: path, mount, mode, then this user's class. On a noexec mount even mode 0755 is
// refused, so advice about the mode would not help there.
std::string CannotStartHelper(const std::string& Helper, int Error, const THelperFile& File, uid_t User,
                              const std::vector<gid_t>& Groups)
{
    const std::string Start = "Cannot start the delivery helper " + Helper + ": ";
    if (Error != EACCES) return Start + std::strerror(Error);
    if (!File.Reached)
        return Start + "not allowed: a directory on its path does not let this user through; ask the "
                       "administrator to open the way to it, or reinstall skarvello-cli";
    if (File.NoExecMount)
        return Start + "not executable: the file system it is on is mounted noexec, where no program may "
                       "run; install skarvello-cli elsewhere";
    // The mask drops the file type and leaves at most four octal digits, such as "0750", so the
    // buffer has room to spare.
    char Mode[8];
    std::snprintf(Mode, sizeof Mode, "%04o", unsigned(File.Mode & 07777));
    if ((File.Mode & 0111) == 0)
        return Start + "not executable: the file has mode " + Mode + ", without permission to run it; make it "
                       "executable (chmod 755 " + Helper + ") or reinstall skarvello-cli";
    const auto Name = [](const std::string& N, unsigned Id) { return N.empty() ? std::to_string(Id) : N; };
    const bool InGroup = std::find(Groups.begin(), Groups.end(), File.Group) != Groups.end();
    // The system applies just one class of permission bits: the owner's, else the group's, else
    // the others'. With mode 0070 the owner is refused even as a member of the group, so the order
    // of these tests matters.
    const std::string Who = User == File.Owner ? "its owner"
                            : InGroup          ? "the members of its group"
                                               : "users outside its group";
    const std::string Group = Name(File.GroupName, File.Group);
    // Joining the group is suggested only where it would help. Mode 0750 and an outsider give
    // true; mode 0700 gives false, and only the chmod is offered.
    const bool GroupMay = (File.Mode & 0010) != 0 && User != File.Owner && !InGroup;
    return Start + "not allowed: the file has mode " + Mode + " (owner " + Name(File.OwnerName, File.Owner) +
           ", group " + Group + "), which does not let " + Who + " run it; ask the administrator " +
           (GroupMay ? "to add you to the group " + Group + ", or " : "") + "to let every user run it (chmod a+x " +
           Helper + ")";
}

namespace {

std::string CannotStartHelper(const std::string& Helper, int Error)
{
    // The first getgroups call only counts, the second fills the list. A failure of either counts
    // as no groups.
    std::vector<gid_t> Groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    Groups.resize(static_cast<std::size_t>(std::max(::getgroups(int(Groups.size()), Groups.data()), 0)));
    // getgroups need not list the effective group. A duplicate does no harm, since the list is
    // only searched.
    Groups.push_back(::getegid());
    return CannotStartHelper(Helper, Error, InspectHelper(Helper), ::geteuid(), Groups);
}

} // namespace

TDelivery::TDelivery(std::string Helper, TDeliveryOptions Options_)
    : Options(Options_), FHelper(std::move(Helper))
{
}

std::string TDelivery::FindHelper()
{
    char Self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t Len = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
    if (Len > 0) {
        std::string Dir(Self, static_cast<std::size_t>(Len));
        // Keeps the final slash: "/opt/x/app" becomes "/opt/x/".
        Dir.erase(Dir.rfind('/') + 1);
        if (IsRegularFile(Dir + "skarvello-cli")) return Dir + "skarvello-cli";
    }
    return IsRegularFile(SKARVELLO_INSTALLED_HELPER) ? SKARVELLO_INSTALLED_HELPER : "";
}

std::vector<std::string> TDelivery::Arguments(const TDeliveryChoice& Choice, const std::string& Name) const
{
    std::vector<std::string> Args{"send", "--events", "--quiet"};
    Args.push_back("--port=" + Choice.Port);
    if (Choice.ConvertToUnitOrder) Args.push_back("--to-unit-order");
    for (std::string& Word : SimArguments(Options)) Args.push_back(std::move(Word));
    // By the usual convention this ends the options, so a file named "-a.bin" is not read as one.
    Args.push_back("--");
    Args.push_back(Name);
    return Args;
}

void TDelivery::PassOn(const std::string& Line) const
{
    if (OnOutputLine) {
        OnOutputLine(Line);
        return;
    }
    // Written by length, so a zero byte does not cut the line, and flushed so that it shows while
    // the helper still runs.
    std::fwrite(Line.data(), 1, Line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void TDelivery::Stop()
{
    // This test matters beyond tidiness: kill with -1 would signal every process the user may
    // signal.
    if (FChild <= 0) return;
    // Conclude reads this to tell a requested stop from a failure. Stop does not wait; Deliver
    // carries on until the pipes close and the helper is reaped.
    FStopAsked = true;
    ::kill(FChild, SIGTERM);
}

namespace {

// The helper's argument and environment vectors, pointing into the words they are made of.
struct THelperCommand {
    // Once MakeCommand has run, these vectors must not grow and the struct must not be copied, or
    // the pointers would no longer lead to these strings.
    std::vector<std::string> Words, Variables;
    std::vector<char*> Argv, Envp;
};

// Everything the child needs is made before the fork; after it only async-signal-safe calls.
void MakeCommand(THelperCommand& C, std::vector<std::string> Arguments)
{
    C.Words = std::move(Arguments);
    // The program name goes in before any pointer is taken, because inserting moves the other
    // strings.
    C.Words.insert(C.Words.begin(), "skarvello-cli");
    for (std::string& W : C.Words) C.Argv.push_back(W.data());
    C.Argv.push_back(nullptr);
    for (const char* Name_ : KeptVariables)
        if (const char* Value = std::getenv(Name_)) C.Variables.push_back(std::string(Name_) + "=" + Value);
    // A separate loop, since adding to Variables above may move strings already stored.
    for (std::string& V : C.Variables) C.Envp.push_back(V.data());
    C.Envp.push_back(nullptr);
}

[[noreturn]] void RunHelper(int DirFd, const TFd& Null, const TPipe& Out, const TPipe& Err,
                            const TPipe& ExecError, const std::string& Helper, const THelperCommand& C)
{
    int Error = 0;
    // The window may have been started with these ignored or blocked; the helper's stop
    // must still work.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    // Ignored signals and the signal mask survive execve, unlike handlers, so both are reset here.
    for (int Signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::sigaction(Signal, &Default, nullptr);
    sigset_t None;
    sigemptyset(&None);
    ::sigprocmask(SIG_SETMASK, &None, nullptr);
    // The helper is given a bare file name, which is found only from this directory. The chain
    // stops at the first failure, so errno belongs to that call.
    if (::fchdir(DirFd) != 0 || ::dup2(Null.Get(), 0) < 0 || ::dup2(Out.Write.Get(), 1) < 0 ||
        ::dup2(Err.Write.Get(), 2) < 0) {
        Error = errno;
    } else {
        // The window's descriptors (the display connection, directories) stay behind.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(Helper.c_str(), C.Argv.data(), C.Envp.data());
        // execve returns only when it fails. The descriptors were marked close-on-exec and not
        // closed outright, so ExecError can still carry this number to the window.
        Error = errno;
    }
    if (::write(ExecError.Write.Get(), &Error, sizeof Error) < 0) {}
    ::_exit(127);
}

// Closed by the exec; an errno when the child could not get that far.
int ReadStartError(const TPipe& ExecError)
{
    int StartError = 0;
    ssize_t Got;
    // Blocks until the exec closes the pipe, which reads as 0 bytes, or an errno arrives. The
    // caller must have closed its own write end first, or the end of file would never come.
    while ((Got = ::read(ExecError.Read.Get(), &StartError, sizeof StartError)) < 0 && errno == EINTR) {}
    if (Got != sizeof StartError) StartError = 0;
    return StartError;
}

} // namespace

void TDelivery::Deliver(int DirFd, const std::string& Name, const TDeliveryChoice& Choice,
                        const TProgressEvent& OnProgress)
{
    if (FHelper.empty() || FHelper.front() != '/' || !IsRegularFile(FHelper))
        throw Exception("Cannot find the delivery helper skarvello-cli beside this program or at " +
                        std::string(SKARVELLO_INSTALLED_HELPER) + "; install it with the program");

    THelperCommand Command;
    // Built before the fork because allocating memory in the child could hang on a lock that
    // another thread held at that moment.
    MakeCommand(Command, Arguments(Choice, Name));
    const std::string Helper = FHelper;

    TPipe Out, Err, ExecError;
    const TFd Null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (Null.Get() < 0) throw Exception(std::string("Cannot open /dev/null: ") + std::strerror(errno));

    const pid_t Child = ::fork();
    if (Child < 0) throw Exception(std::string("Cannot start the delivery helper: ") + std::strerror(errno));
    if (Child == 0) RunHelper(DirFd, Null, Out, Err, ExecError, Helper, Command);
    FChild = Child;
    // Clears a stop left from an earlier delivery, which would make a later failure read as
    // stopped.
    FStopAsked = false;
    // Covers an exception from a progress or output handler. Declared after the pipes, it is
    // destroyed before them, so the helper is reaped while they are still open.
    const TChildGuard Guard{FChild};
    // While the window held a write end, the reads would never reach end of file, even after the
    // helper had gone.
    Out.Write.Close();
    Err.Write.Close();
    ExecError.Write.Close();

    const int StartError = ReadStartError(ExecError);
    const std::string Report = ReadHelperOutput(Out.Read.Get(), Err.Read.Get(), OnProgress);
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {}
    // Cleared before Conclude, which may throw: the process id is already reaped, and neither the
    // guard nor Stop may signal it again.
    FChild = -1;
    Conclude(Helper, StartError, Status, Report);
}

std::string TDelivery::ReadHelperOutput(int OutFd, int ErrFd, const TProgressEvent& OnProgress) const
{
    std::string Pending, Report;
    // Both pipes are watched together, so the helper cannot stall on a full error pipe while the
    // window waits for output. poll skips an entry whose descriptor is negative, which is how a
    // finished pipe is retired.
    std::array<pollfd, 2> Fds{{{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}}};
    char Buf[8192];
    while (Fds[0].fd >= 0 || Fds[1].fd >= 0) {
        const int Ready = WaitForInput(Fds.data(), Fds.size());
        if (Ready < 0 && errno != EINTR) break;
        for (pollfd& P : Fds) {
            if (P.fd < 0 || (P.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t N = ::read(P.fd, Buf, sizeof Buf);
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) {
                P.fd = -1;
                continue;
            }
            if (&P == &Fds[1]) {
                Report.append(Buf, static_cast<std::size_t>(N));
                // Text past the limit is dropped but still read, so a talkative helper never
                // blocks.
                if (Report.size() > MaxReport) Report.resize(MaxReport);
                continue;
            }
            Pending.append(Buf, static_cast<std::size_t>(N));
            // A read may end in mid-line. "gdaSen" followed by "ding 1 5 a\nx" gives the line
            // "gdaSending 1 5 a" and leaves "x" pending.
            for (std::size_t End; (End = Pending.find('\n')) != std::string::npos;) {
                const std::string Line = Pending.substr(0, End);
                Pending.erase(0, End + 1);
                if (!RaiseEvent(Line, OnProgress)) PassOn(Line);
            }
        }
    }
    // A last line without a newline is passed on as text and never taken as an event, since it may
    // be incomplete.
    if (!Pending.empty()) PassOn(Pending);
    return Report;
}

void TDelivery::Conclude(const std::string& Helper, int StartError, int Status, const std::string& Report) const
{
    // Comes first because a child that could not start exits with 127, which would otherwise read
    // as the helper's own status.
    if (StartError != 0) throw Exception(CannotStartHelper(Helper, StartError));
    // Success is tested before FStopAsked: a stop that came too late to matter still counts as a
    // delivery done. Anything the helper wrote on standard error goes to this program's own.
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0) {
        if (!Report.empty()) std::fputs(Report.c_str(), stderr);
        return;
    }
    // Tested before the signal, so that a helper ended by Stop's SIGTERM is reported as stopped,
    // with its byte count if it gave one.
    if (FStopAsked) throw Exception(StoppedReport(Report));
    if (WIFSIGNALED(Status))
        throw Exception("The delivery helper " + Helper + " was ended by signal " + std::to_string(WTERMSIG(Status)) +
                        " (" + ::strsignal(WTERMSIG(Status)) + ")" +
                        (Report.empty() ? std::string() : ": " + WindowReport(Report)));
    // Only an ordinary exit with a nonzero status is left at this point, so WEXITSTATUS is
    // meaningful.
    if (Report.empty())
        throw Exception("The delivery helper " + Helper + " ended with exit status " +
                        std::to_string(WEXITSTATUS(Status)) + " and no report");
    throw Exception(WindowReport(Report));
}
