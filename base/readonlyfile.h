// SPDX-License-Identifier: MIT
#pragma once
// A file opened for reading only, closed when the handle goes. Every failure raises EInOutError
// with the system's code; each user turns that into its own error.
#include <cstdint>
#include <string>

// Opens the directory Path, one piece at a time, each piece shorter than PATH_MAX and ending at
// a separator, so only a single name longer than the system allows fails for its length.
// Returns the descriptor (the caller closes it); raises EInOutError.
int OpenDirectoryPath(const std::string& Path);

// Whether Path names a directory, through symbolic links; false for an empty path.
bool IsDirectory(const std::string& Path);

class TReadOnlyFile {
public:
    // A path of any length: one at PATH_MAX or beyond has its directory opened piece by piece.
    explicit TReadOnlyFile(const std::string& Path);
    // Name relative to the open directory DirFd (or AT_FDCWD), whatever that directory is now
    // called and however long its full path is.
    TReadOnlyFile(int DirFd, const std::string& Name);
    // Path only when it leads to a regular file; anything else is refused without being opened,
    // so a link planted in someone's directory cannot make this process open a device whose open
    // alone acts (a watchdog, a tape that rewinds). Raises EInOutError ("not a regular file").
    static TReadOnlyFile Regular(const std::string& Path);
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;
    TReadOnlyFile(TReadOnlyFile&& Other) noexcept : FFd(Other.FFd) { Other.FFd = -1; }

    int Fd() const { return FFd; }
    // The length now, from fstat; 0 for what has no length, such as a FIFO.
    std::int64_t Size() const;
    // The descriptor is given up even when closing reports an error. Closing twice is a no-op.
    void Close();

private:
    explicit TReadOnlyFile(int Fd) : FFd(Fd) {}
    int FFd = -1;
};
