// SPDX-License-Identifier: MIT
// skarvello-cli fix: a copy of an image with the checksum words its boot code computes, so a
// patched image boots. The original is never written to.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/escape.h"
#include "base/exceptions.h"
#include "base/readonlyfile.h"
#include "catalogue/bootcheck.h"
#include "cli/bootreport.h"
#include "cli/commands.h"
#include "cli/output.h"

namespace {

const TCommandLine& Parser()
{
    static const TCommandLine P = CommandParser({{"force"}});
    return P;
}

[[noreturn]] void Fail(const std::string& What, int Code)
{
    throw Exception(What + ": " + std::strerror(Code));
}

// The new file under a name of its own in OUT's directory until it is complete, so OUT is
// either what it was or the whole copy, and a failure leaves nothing behind.
class TTemporaryFile {
public:
    TTemporaryFile(int DirFd, const std::string& Shown) : FDir(DirFd), FShown(Shown)
    {
        for (int Attempt = 0; FFd < 0; ++Attempt) {
            std::uint64_t Random = 0;
            if (::getrandom(&Random, sizeof Random, 0) != sizeof Random)
                Fail("Cannot name a file for " + Shown, errno);
            char Name[32];
            std::snprintf(Name, sizeof Name, ".skarvello-%016llx", static_cast<unsigned long long>(Random));
            FFd = ::openat(DirFd, Name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (FFd >= 0)
                FName = Name;
            else if (errno != EEXIST || Attempt > 100)
                Fail("Cannot write " + Shown, errno);
        }
    }
    ~TTemporaryFile()
    {
        if (FFd >= 0) ::close(FFd);
        if (!FName.empty()) ::unlinkat(FDir, FName.c_str(), 0);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    void Write(const std::uint8_t* Data, std::size_t Count)
    {
        while (Count > 0) {
            const ssize_t Done = ::write(FFd, Data, Count);
            if (Done < 0 && errno == EINTR) continue;
            if (Done < 0) Fail("Cannot write " + FShown, errno);
            Data += Done;
            Count -= static_cast<std::size_t>(Done);
        }
    }
    // On disk before it takes OUT's name, so a crash cannot leave OUT empty.
    void Place(const std::string& Base, bool Replace)
    {
        if (::fsync(FFd) != 0 || ::close(std::exchange(FFd, -1)) != 0) Fail("Cannot write " + FShown, errno);
        int Done = ::renameat2(FDir, FName.c_str(), FDir, Base.c_str(), Replace ? 0 : RENAME_NOREPLACE);
        // A file system without the exclusive rename: a new link fails on an existing name too.
        if (Done != 0 && errno == EINVAL && !Replace &&
            (Done = ::linkat(FDir, FName.c_str(), FDir, Base.c_str(), 0)) == 0)
            ::unlinkat(FDir, FName.c_str(), 0);
        if (Done != 0) Fail("Cannot write " + FShown, errno);
        FName.clear();
    }

private:
    int FDir;
    std::string FShown;
    std::string FName;
    int FFd = -1;
};

// IN's bytes, the words at ChecksumOffset replaced by Patch (already in IN's order).
void CopyPatched(int From, TTemporaryFile& To, const std::uint8_t* Patch)
{
    const std::size_t Chunk = 1 << 20;
    const auto Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(Chunk);
    for (off_t At = 0;;) {
        const ssize_t N = ::pread(From, Buffer.get(), Chunk, At);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) throw EInOutError(errno, std::strerror(errno));
        if (N == 0) break;
        if (At == 0) std::memcpy(Buffer.get() + ChecksumOffset, Patch, 8);
        To.Write(Buffer.get(), static_cast<std::size_t>(N));
        At += N;
    }
}

// While the copy is made a stop signal waits, so that it cannot leave the temporary file.
class TSignalsHeld {
public:
    TSignalsHeld()
    {
        sigset_t Held;
        sigemptyset(&Held);
        for (int S : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&Held, S);
        ::sigprocmask(SIG_BLOCK, &Held, &FOld);
    }
    ~TSignalsHeld() { ::sigprocmask(SIG_SETMASK, &FOld, nullptr); }
    // The stop signal that came meanwhile, or 0.
    int Pending() const
    {
        sigset_t Set;
        ::sigpending(&Set);
        for (int S : {SIGINT, SIGTERM, SIGHUP})
            if (sigismember(&Set, S) == 1) return S;
        return 0;
    }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FOld;
};

int Refuse(const std::string& Message)
{
    ReportError(Message);
    return 1;
}

std::string SameFile(const std::string& Out)
{
    return EscapeName(Out) + " is the image itself; the fixed copy needs a name of its own";
}

struct TTarget {
    std::string Directory, Base;
};

TTarget SplitTarget(const std::string& Out)
{
    const std::size_t Slash = Out.rfind('/');
    if (Slash == std::string::npos) return {".", Out};
    return {Out.substr(0, Slash + 1), Out.substr(Slash + 1)};
}

// Why OUT may not be written, or nothing.
std::optional<std::string> TargetRefusal(int DirFd, const TTarget& Target, const std::string& Out,
                                         const struct stat& In, bool Force)
{
    struct stat Own {
    }, Followed{};
    if (::fstatat(DirFd, Target.Base.c_str(), &Own, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return "Cannot write " + EscapeName(Out) + ": " + std::strerror(errno);
    }
    if (::fstatat(DirFd, Target.Base.c_str(), &Followed, 0) == 0 && Followed.st_dev == In.st_dev &&
        Followed.st_ino == In.st_ino)
        return SameFile(Out);
    if (!Force) return EscapeName(Out) + " exists; give --force to replace it";
    // The rename would put the copy in place of the node itself: root's /dev/null would become
    // a regular file. A link to a file is replaced as mv replaces it.
    if (!S_ISREG(Own.st_mode) && !S_ISLNK(Own.st_mode))
        return EscapeName(Out) + " is not a regular file; --force replaces only a file";
    return std::nullopt;
}

// The checks first, each refusal before anything is written; then the copy.
int RunFix(const std::string& In, const std::string& Out, bool Force)
{
    // A file size limit must fail the write, not end the program before the temporary file goes.
    std::signal(SIGXFSZ, SIG_IGN);
    if (In == Out) return Refuse(SameFile(Out));
    const TTarget Target = SplitTarget(Out);
    if (Target.Base.empty() || Target.Base == "." || Target.Base == "..")
        return Refuse(EscapeName(Out) + " names a directory, not a file");
    std::optional<TReadOnlyFile> Source;
    struct stat InStat {};
    int DirFd = -1;
    try {
        Source.emplace(In);
        if (::fstat(Source->Fd(), &InStat) != 0) throw EInOutError(errno, std::strerror(errno));
    } catch (const EInOutError& E) {
        return Refuse("Cannot open file " + EscapeName(In) + ": " + E.what());
    }
    TBootChecker Checker;
    const TBootFacts Facts = Checker.CheckOpen(Source->Fd());
    if (std::optional<std::string> Problem = BootRefusal(In, Facts, TBootNeed::Words))
        return Refuse(*Problem);
    try {
        DirFd = OpenDirectoryPath(Target.Directory);
    } catch (const EInOutError& E) {
        return Refuse("Cannot write " + EscapeName(Out) + ": " + E.what());
    }
    const std::unique_ptr<int, void (*)(int*)> DirCloser(&DirFd, [](int* Fd) { ::close(*Fd); });
    if (std::optional<std::string> Problem = TargetRefusal(DirFd, Target, Out, InStat, Force))
        return Refuse(*Problem);

    std::uint8_t Patch[8];
    StoreChecksumWords(Facts.Order, *Facts.Computed, Patch);
    {
        TSignalsHeld Held;
        TTemporaryFile Copy(DirFd, EscapeName(Out));
        try {
            CopyPatched(Source->Fd(), Copy, Patch);
        } catch (const EInOutError& E) {
            throw Exception("Cannot read file " + EscapeName(In) + ": " + E.what());
        }
        // A stop asked for meanwhile leaves OUT as it was; the signal then ends the program.
        if (const int Stop = Held.Pending()) return 128 + Stop;
        Copy.Place(Target.Base, Force);
    }
    std::printf("%s: checksum words %s %s, were %s %s (boot chip %s)\n", EscapeName(Out).c_str(),
                WordText(Facts.Computed->Crc1).c_str(), WordText(Facts.Computed->Crc2).c_str(),
                WordText(Facts.Stored->Crc1).c_str(), WordText(Facts.Stored->Crc2).c_str(),
                BootChipName(Facts.Chip));
    if (std::fflush(stdout) == 0) return 0;
    // The copy is in place; only the report of it was lost.
    std::fprintf(stderr, "Cannot write to standard output: %s.\n", std::strerror(errno));
    return 1;
}

} // namespace

TPreparedCommand PrepareFix(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    std::optional<std::string> Problem;
    if (Args.Operands.size() != 2)
        Problem = Args.Operands.size() < 2 ? "fix needs the image and the name of the fixed copy"
                                           : "fix takes one image and one name for its copy";
    if (auto Done = HelpOrUsageError(Parser(), Args, Problem)) return *Done;
    return {{}, [In = Args.Operands[0], Out = Args.Operands[1], Force = Args.Has("force")] {
                return RunFix(In, Out, Force);
            }};
}
