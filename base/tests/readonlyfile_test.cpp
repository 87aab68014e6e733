// SPDX-License-Identifier: MIT
#include "base/readonlyfile.h"

#include "base/exceptions.h"
#include "testsupport/descriptors.h"
#include "testsupport/scratchdir.h"

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs Action and turns a thrown EInOutError into its ErrorCode; 0 means nothing was thrown. An
// exception of another type passes through and fails the test.
int ErrorOf(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const EInOutError& E) {
        return E.ErrorCode;
    }
    return 0;
}

TEST(ReadOnlyFile, ByPathAndRelativeToADirectory)
{
    TScratchDir Dir;
    Dir.Write("data", "0123456789");
    // Counted before DirFd is opened, so the last check holds only if DirFd and the descriptors of
    // both files are closed again.
    const std::size_t Before = OpenDescriptors();
    const int DirFd = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(DirFd, 0);
    {
        TReadOnlyFile ByPath(Dir.File("data"));
        TReadOnlyFile Relative(DirFd, "data");
        for (const TReadOnlyFile* File : {&ByPath, &Relative}) {
            EXPECT_EQ(File->Size(), 10);
            char Buffer[4];
            // Four bytes from offset 6 of the ten are the last four, "6789".
            EXPECT_EQ(::pread(File->Fd(), Buffer, 4, 6), 4);
            EXPECT_EQ(std::string(Buffer, 4), "6789");
            EXPECT_EQ(::write(File->Fd(), "x", 1), -1); // read only
            EXPECT_EQ(::fcntl(File->Fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        }
        // Close leaves -1 behind, and a second Close must do nothing. The destructor then still
        // runs on the closed object at the end of the block.
        Relative.Close();
        EXPECT_EQ(Relative.Fd(), -1);
        EXPECT_NO_THROW(Relative.Close());
    }
    ::close(DirFd);
    EXPECT_EQ(OpenDescriptors(), Before);
}

TEST(ReadOnlyFile, FailuresCarryTheSystemsCode)
{
    TScratchDir Dir;
    Dir.Write("file", "x");
    ASSERT_EQ(::mkfifo(Dir.File("fifo").c_str(), 0644), 0);
    const int DirFd = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(Dir.File("missing")); }), ENOENT);
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(DirFd, "missing"); }), ENOENT);
    // "file" exists but is no directory, so the code must be ENOTDIR and not ENOENT.
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(DirFd, "file/inside"); }), ENOTDIR);
    // -1 is not AT_FDCWD, so a relative name must fail and not fall back to the working directory.
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(-1, "file"); }), EBADF);
    // A FIFO with no writer opens at once instead of waiting for one.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(TReadOnlyFile(DirFd, "fifo").Size(), 0); }), 0);
    ::close(DirFd);
}

} // namespace

namespace {

// Opened through its directory, piece by piece, with every descriptor of the way closed again.
TEST(ReadOnlyFile, PathLongerThanTheSystemTakes)
{
    TScratchDir Dir;
    // At 100 bytes over PATH_MAX, a single open of the whole path would fail with ENAMETOOLONG.
    const TScratchDir::TDeep Deep = Dir.MakeDeepDirectory(PATH_MAX + 100);
    Deep.Write("deep.v64", {'a', 'b', 'c'});
    // Taken after the deep directory is made, so whatever Deep holds open is already counted. The
    // one extra descriptor allowed below is the file's own.
    const std::size_t Before = OpenDescriptors();
    {
        TReadOnlyFile File(Deep.Path + "/deep.v64");
        EXPECT_EQ(File.Size(), 3);
        EXPECT_EQ(OpenDescriptors(), Before + 1);
    }
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(Deep.Path + "/missing.v64"); }), ENOENT);
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(Deep.Path + "/deep.v64/inside"); }), ENOTDIR);
    EXPECT_EQ(OpenDescriptors(), Before);
}

} // namespace
