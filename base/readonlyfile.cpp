// SPDX-License-Identifier: MIT
#include "base/readonlyfile.h"

#include "base/exceptions.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux has no share-deny-write open. O_NONBLOCK keeps a FIFO put in place of a file from
// hanging the open and changes nothing for regular files; O_NOCTTY keeps a terminal device
// from becoming the controlling one.
constexpr int Flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

[[noreturn]] void Raise(int Code) { throw EInOutError(Code, std::strerror(Code)); }

int OpenAt(int DirFd, const char* Name, int With = Flags)
{
    for (;;) {
        const int Fd = ::openat(DirFd, Name, With);
        if (Fd >= 0) return Fd;
        if (errno != EINTR) Raise(errno);
    }
}

// O_PATH resolves the name to its file without opening it; the file is then opened through
// /proc's link to that very file, so no link swapped in meanwhile is followed. Without /proc,
// the name is opened again and must still be the same file.
int OpenRegularAt(int DirFd, const char* Name)
{
    const int Found = OpenAt(DirFd, Name, O_PATH | O_CLOEXEC);
    struct stat St {};
    if (::fstat(Found, &St) != 0 || !S_ISREG(St.st_mode)) {
        const int Code = errno;
        ::close(Found);
        if (S_ISREG(St.st_mode) || St.st_mode == 0) Raise(Code);
        if (S_ISDIR(St.st_mode)) Raise(EISDIR);
        throw EInOutError(EINVAL, "not a regular file");
    }
    int Fd = -1;
    try {
        Fd = OpenAt(AT_FDCWD, ("/proc/self/fd/" + std::to_string(Found)).c_str());
    } catch (const EInOutError& E) {
        if (E.ErrorCode != ENOENT) {
            ::close(Found);
            throw;
        }
    }
    ::close(Found);
    if (Fd >= 0) return Fd;
    Fd = OpenAt(DirFd, Name);
    struct stat Now {};
    if (::fstat(Fd, &Now) == 0 && Now.st_dev == St.st_dev && Now.st_ino == St.st_ino) return Fd;
    ::close(Fd);
    throw EInOutError(EAGAIN, "it was replaced while being opened");
}

} // namespace

int OpenDirectoryPath(const std::string& Path)
{
    std::string_view Rest(Path);
    int Fd = AT_FDCWD;
    do {
        std::string_view Piece = Rest;
        if (Piece.size() >= PATH_MAX) {
            const std::size_t Cut = Rest.rfind('/', PATH_MAX - 2);
            if (Cut != std::string_view::npos) Piece = Rest.substr(0, Cut + 1);
        }
        const int Next = ::openat(Fd, std::string(Piece).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int Code = errno;
        if (Fd != AT_FDCWD) ::close(Fd);
        if (Next < 0) Raise(Code);
        Fd = Next;
        Rest.remove_prefix(Piece.size());
    } while (!Rest.empty());
    return Fd;
}

namespace {

int OpenPath(const std::string& Path, int (*Open)(int, const char*))
{
    const std::size_t Slash = Path.rfind('/');
    if (Path.size() < PATH_MAX || Slash == std::string::npos || Slash + 1 == Path.size())
        return Open(AT_FDCWD, Path.c_str());
    const int Directory = OpenDirectoryPath(Path.substr(0, Slash + 1));
    try {
        const int Fd = Open(Directory, Path.c_str() + Slash + 1);
        ::close(Directory);
        return Fd;
    } catch (...) {
        ::close(Directory);
        throw;
    }
}

} // namespace

TReadOnlyFile::TReadOnlyFile(const std::string& Path)
    : FFd(OpenPath(Path, [](int DirFd, const char* Name) { return OpenAt(DirFd, Name); }))
{
}

TReadOnlyFile TReadOnlyFile::Regular(const std::string& Path)
{
    return TReadOnlyFile(OpenPath(Path, OpenRegularAt));
}

TReadOnlyFile::TReadOnlyFile(int DirFd, const std::string& Name) : FFd(OpenAt(DirFd, Name.c_str())) {}

TReadOnlyFile::~TReadOnlyFile()
{
    if (FFd >= 0) ::close(FFd);
}

std::int64_t TReadOnlyFile::Size() const
{
    struct stat St;
    if (::fstat(FFd, &St) != 0) Raise(errno);
    return St.st_size < 0 ? 0 : static_cast<std::int64_t>(St.st_size);
}

void TReadOnlyFile::Close()
{
    if (FFd < 0) return;
    const int Closing = FFd;
    FFd = -1;
    // Retrying after EINTR could close a descriptor another open has just been given.
    if (::close(Closing) != 0 && errno != EINTR) Raise(errno);
}

bool IsDirectory(const std::string& Path)
{
    struct stat St {};
    return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}
