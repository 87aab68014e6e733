// SPDX-License-Identifier: MIT
#include "testsupport/scratchdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Makes a uniquely named directory under the system's temporary path and removes it with its
// contents when the object is destroyed. Files and plain subdirectories are made by path under
// Root; MakeDeepDirectory steps down by descriptor and hands the last one to a TDeep, which closes
// it. mkdtemp fills in the X's inside Template, so Root is taken from it only after the call.
TScratchDir::TScratchDir()
{
    std::string Template = (std::filesystem::temp_directory_path() / "skarvello-test-XXXXXX").string();
    if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
    Root = Template;
}

namespace {

// Removes everything inside DirFd by descriptor rather than by path, so a tree deeper than a
// path may be long still goes, and gives back first the permissions a test took away.
void RemoveInside(int DirFd)
{
    // closedir also closes the descriptor given to fdopendir, so it gets a duplicate and DirFd
    // stays open for its owner.
    DIR* Dir = ::fdopendir(::dup(DirFd));
    if (!Dir) return;
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string Name = Entry->d_name;
        // Without AT_REMOVEDIR, unlinkat removes files and symbolic links but fails on a
        // directory, so directories go on to the steps below.
        if (Name == "." || Name == ".." || ::unlinkat(DirFd, Name.c_str(), 0) == 0) continue;
        // A directory a test made unreadable; if this fails, the open below says so.
        if (::fchmodat(DirFd, Name.c_str(), 0700, 0) != 0) {}
        // O_NOFOLLOW keeps the removal inside the tree: a symbolic link is never entered.
        const int Inner = ::openat(DirFd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (Inner < 0) continue;
        RemoveInside(Inner);
        ::close(Inner);
        ::unlinkat(DirFd, Name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(Dir);
}

} // namespace

// The directory's own permissions come back first, as a test may have locked it too. Failures are
// passed over, since a destructor should not throw.
TScratchDir::~TScratchDir()
{
    ::chmod(Root.c_str(), 0700);
    const int Fd = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return;
    RemoveInside(Fd);
    ::close(Fd);
    ::rmdir(Root.c_str());
}

std::string TScratchDir::File(const std::string& Name) const { return Root + "/" + Name; }

std::string TScratchDir::Write(const std::string& Name, std::string_view Bytes) const
{
    const std::string P = File(Name);
    const int Fd = ::open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0) throw std::runtime_error("cannot create " + P);
    std::size_t Done = 0;
    // write may take fewer bytes than asked for, so each round goes on from Done.
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N <= 0) {
            ::close(Fd);
            throw std::runtime_error("cannot write " + P);
        }
        Done += static_cast<std::size_t>(N);
    }
    // Some write errors are reported only at close.
    if (::close(Fd) != 0) throw std::runtime_error("cannot write " + P);
    return P;
}

std::string TScratchDir::Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const
{
    return Write(Name, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

std::string TScratchDir::Sparse(const std::string& Name, std::int64_t Size) const
{
    const std::string P = File(Name);
    const int Fd = ::open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Growing an empty file with ftruncate leaves a hole that reads as zeros.
    const bool Sized = Fd >= 0 && ::ftruncate(Fd, Size) == 0;
    if (Fd >= 0) ::close(Fd);
    if (!Sized) throw std::runtime_error("cannot size " + P);
    return P;
}

std::string TScratchDir::MakeDirectory(const std::string& Name) const
{
    const std::string P = File(Name);
    if (::mkdir(P.c_str(), 0755) != 0) throw std::runtime_error("cannot make directory " + P);
    return P;
}

TScratchDir::TDeep TScratchDir::MakeDeepDirectory(std::size_t MinLength) const
{
    const std::string Name(200, 'd');
    std::string Path = Root;
    int Fd = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each step adds 201 characters, the '/' included. From a Root of 26 and a MinLength of 4096,
    // 20 steps give 4046, so a 21st follows and gives 4247. A failed step sets Fd to -1, which
    // ends the loop and leads to the throw.
    while (Fd >= 0 && Path.size() <= MinLength) {
        const int Inner = ::mkdirat(Fd, Name.c_str(), 0755) == 0
                              ? ::openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        ::close(Fd);
        Fd = Inner;
        Path += "/" + Name;
    }
    if (Fd < 0) throw std::runtime_error("cannot make a deep directory in " + Root);
    return TDeep(std::move(Path), Fd);
}

TScratchDir::TDeep::~TDeep() { ::close(Fd); }

void TScratchDir::TDeep::Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const
{
    const int File = ::openat(Fd, Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // One write only: a short count is treated as a failure here, not continued.
    const bool Written =
        File >= 0 && ::write(File, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
    if (File >= 0) ::close(File);
    if (!Written) throw std::runtime_error("cannot write " + Name + " in a deep directory");
}
