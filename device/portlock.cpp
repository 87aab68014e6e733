// SPDX-License-Identifier: MIT
#include "portlock.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/escape.h"
#include "base/portaddress.h"

namespace {

// Group write is the port group's; others' write would let anyone replace the lock files.
bool TrustedDirectory(const struct stat& St, uid_t Owner)
{
    return S_ISDIR(St.st_mode) && St.st_uid == Owner && (St.st_mode & S_IWOTH) == 0;
}

// Root's own runs, from a build tree, where no package made it at boot: as the package makes
// it where the port's group exists (sticky, so that no member removes another's lock and takes
// the port beside it), for root alone otherwise.
void MakeDirectory(const std::string& Dir)
{
    const struct group* Group = ::getgrnam(PortGroup);
    if (::mkdir(Dir.c_str(), 0700) != 0) return;
    if (Group != nullptr && ::chown(Dir.c_str(), 0, Group->gr_gid) == 0)
        ::chmod(Dir.c_str(), 01770);
    else
        ::chmod(Dir.c_str(), 0755);
}

int OpenDirectory(const std::string& Dir)
{
    const int Flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int Fd = ::open(Dir.c_str(), Flags);
    if (Fd < 0 && errno == ENOENT && ::getuid() == 0) {
        MakeDirectory(Dir);
        Fd = ::open(Dir.c_str(), Flags);
    }
    return Fd;
}

// A file this process made takes the directory's group and the group's write, whatever the
// user's umask and primary group, so the next member of the group can lock it too.
void ShareWithGroup(int Fd, const struct stat& DirSt, struct stat& St)
{
    if (St.st_uid != ::geteuid()) return;
    if (St.st_gid != DirSt.st_gid && ::fchown(Fd, static_cast<uid_t>(-1), DirSt.st_gid) == 0)
        St.st_gid = DirSt.st_gid;
    if ((St.st_mode & 0660) != 0660 && ::fchmod(Fd, 0660) == 0) St.st_mode |= 0660;
}

bool GoodLockFile(const struct stat& St, const struct stat& DirSt)
{
    return S_ISREG(St.st_mode) && St.st_nlink == 1 &&
           (St.st_uid == DirSt.st_uid || St.st_gid == DirSt.st_gid) && (St.st_mode & S_IWOTH) == 0;
}

// Why the lock file cannot serve, to follow its path; nothing when it can.
const char* LockFileProblem(const struct stat& St, const struct stat& DirSt)
{
    if (S_ISREG(St.st_mode) && St.st_nlink != 1) return " has more than one name; an administrator may remove it";
    if (!GoodLockFile(St, DirSt))
        return " is not a regular file of root or of the directory's group; an administrator may remove it";
    return nullptr;
}

// Both lock byte 0, so each excludes the other; a probe's lock reaches one byte further, which
// tells a holder's purpose without reading anything of its process.
off_t LockLength(TPortLock::TPurpose Purpose)
{
    return Purpose == TPortLock::TPurpose::Probe ? 2 : 1;
}

// The process holding the lock, or 0 when it went away meanwhile (or is out of sight).
pid_t HolderOf(int Fd, TPortLock::TPurpose& Purpose)
{
    struct flock Lock {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET;
    Lock.l_len = 1;
    if (::fcntl(Fd, F_GETLK, &Lock) != 0 || Lock.l_type == F_UNLCK) return 0;
    Purpose = Lock.l_start == 0 && Lock.l_len == LockLength(TPortLock::TPurpose::Probe)
                  ? TPortLock::TPurpose::Probe
                  : TPortLock::TPurpose::Delivery;
    return Lock.l_pid;
}

std::string InUseMessage(const std::string& Port, pid_t Holder, TPortLock::TPurpose Purpose)
{
    return "The printer port at " + Port +
           (Purpose == TPortLock::TPurpose::Probe ? " is being probed by another run of skarvello-cli ports"
                                                  : " is in use by another delivery") +
           " (process " + (Holder != 0 ? std::to_string(Holder) : std::string("unknown")) + ")";
}

} // namespace

TPortLock TPortLock::Take(std::uint16_t Base, const std::string& Dir, uid_t Owner, TPurpose Purpose)
{
    TPortLock L;
    const std::string Port = FormatPortAddress(Base);
    const std::string Start = "Cannot lock the printer port at " + Port +
                              (Purpose == TPurpose::Probe ? " for the probe: " : " for the delivery: ");
    const int DirFd = OpenDirectory(Dir);
    struct stat DirSt {};
    if (DirFd < 0 || ::fstat(DirFd, &DirSt) != 0) {
        L.FMessage = Start + EscapeName(Dir) + ": " + std::strerror(errno) +
                     (errno == ENOENT ? " (the package makes it at boot; a run as root makes it too)" : "");
        if (DirFd >= 0) ::close(DirFd);
        return L;
    }
    const std::string Name = Port + ".lock", Path = Dir + "/" + Name;
    if (!TrustedDirectory(DirSt, Owner)) {
        ::close(DirFd);
        L.FMessage = Start + EscapeName(Dir) + " is not a directory owned by " +
                     (Owner == 0 ? std::string("root") : "user " + std::to_string(Owner)) +
                     " that others cannot write";
        return L;
    }
    L.FFd = ::openat(DirFd, Name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                     0660);
    const int OpenError = errno;
    ::close(DirFd);
    struct stat St {};
    if (L.FFd < 0 || ::fstat(L.FFd, &St) != 0) {
        L.FMessage = Start + EscapeName(Path) + ": " + std::strerror(L.FFd < 0 ? OpenError : errno);
        return L;
    }
    // Through a member's hard link (links unprotected), root's run would share one of root's files.
    if (S_ISREG(St.st_mode) && St.st_nlink == 1) ShareWithGroup(L.FFd, DirSt, St);
    if (const char* Problem = LockFileProblem(St, DirSt)) {
        L.FMessage = Start + EscapeName(Path) + Problem;
        return L;
    }
    // A holder that ends between the two calls leaves the lock free: try again.
    TPurpose HolderPurpose = TPurpose::Delivery;
    for (int Try = 0; Try < 3; ++Try) {
        struct flock Lock {};
        Lock.l_type = F_WRLCK;
        Lock.l_whence = SEEK_SET;
        Lock.l_len = LockLength(Purpose);
        if (::fcntl(L.FFd, F_SETLK, &Lock) == 0) {
            L.FState = TState::Held;
            return L;
        }
        if (errno != EAGAIN && errno != EACCES) {
            L.FMessage = Start + EscapeName(Path) + ": " + std::strerror(errno);
            return L;
        }
        L.FHolder = HolderOf(L.FFd, HolderPurpose);
        if (L.FHolder != 0) break;
    }
    L.FState = TState::InUse;
    L.FMessage = InUseMessage(Port, L.FHolder, HolderPurpose);
    return L;
}

TPortLock::TPortLock(TPortLock&& Other) noexcept
    : FFd(Other.FFd), FState(Other.FState), FHolder(Other.FHolder), FMessage(std::move(Other.FMessage))
{
    Other.FFd = -1;
}

TPortLock::~TPortLock()
{
    if (FFd >= 0) ::close(FFd);
}
