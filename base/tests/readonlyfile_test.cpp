// SPDX-License-Identifier: MIT
#include "base/readonlyfile.h"

#include "base/exceptions.h"
#include "testsupport/descriptors.h"
#include "testsupport/scratchdir.h"

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs Action and gives the ErrorCode of the EInOutError it throws, or 0 when it throws nothing,
// so an open that wrongly succeeds shows as 0 against the expected errno. Exceptions of other
// types pass through and fail the test.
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
    // Counted before DirFd is opened, so the comparison at the end covers DirFd as well as both
    // files. The inner block ends their lifetimes before that count.
    const std::size_t Before = OpenDescriptors();
    const int DirFd = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(DirFd, 0);
    {
        TReadOnlyFile ByPath(Dir.File("data"));
        TReadOnlyFile Relative(DirFd, "data");
        for (const TReadOnlyFile* File : {&ByPath, &Relative}) {
            EXPECT_EQ(File->Size(), 10);
            char Buffer[4];
            EXPECT_EQ(::pread(File->Fd(), Buffer, 4, 6), 4);
            EXPECT_EQ(std::string(Buffer, 4), "6789");
            EXPECT_EQ(::write(File->Fd(), "x", 1), -1); // read only
            EXPECT_EQ(::fcntl(File->Fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        }
        // Closed by hand ahead of its destructor: Fd() must then be -1, and closing again must do
        // nothing harmful, as the destructor still runs afterwards.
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
    // "file" is a regular file, so the walk fails at that component with ENOTDIR, not ENOENT.
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(DirFd, "file/inside"); }), ENOTDIR);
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
    // A path over PATH_MAX is refused by a single open with ENAMETOOLONG, so the codes expected
    // below can only come from opening it in steps.
    const TScratchDir::TDeep Deep = Dir.MakeDeepDirectory(PATH_MAX + 100);
    Deep.Write("deep.v64", {'a', 'b', 'c'});
    const std::size_t Before = OpenDescriptors();
    {
        TReadOnlyFile File(Deep.Path + "/deep.v64");
        EXPECT_EQ(File.Size(), 3);
        // One more than before: the file's own descriptor stays, those of the directories passed
        // through do not.
        EXPECT_EQ(OpenDescriptors(), Before + 1);
    }
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(Deep.Path + "/missing.v64"); }), ENOENT);
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile F(Deep.Path + "/deep.v64/inside"); }), ENOTDIR);
    EXPECT_EQ(OpenDescriptors(), Before);
}

} // namespace

namespace {

// Whether opening through Link opened the FIFO it leads to, as inotify sees opens.
bool OpensTheFifo(const std::function<void(const std::string&)>& Open)
{
    TScratchDir Dir;
    const std::string Fifo = Dir.File("fifo"), Link = Dir.File("game.v64");
    EXPECT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    EXPECT_EQ(::symlink(Fifo.c_str(), Link.c_str()), 0);
    // Non-blocking, so that with no event queued the read below returns -1 at once instead of
    // waiting forever.
    const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch is on the FIFO itself and set before Open runs, since inotify reports only what
    // happens after the watch exists.
    EXPECT_GE(::inotify_add_watch(Watch, Fifo.c_str(), IN_OPEN), 0);
    Open(Link);
    alignas(inotify_event) char Events[256];
    const bool Opened = ::read(Watch, Events, sizeof Events) > 0;
    ::close(Watch);
    return Opened;
}

// A link planted among someone's images must not make a delivery open a device whose open
// alone acts; a link to a regular file still reads as that file.
TEST(ReadOnlyFile, RegularOnlyOpensNothingElse)
{
    // The counterpart that proves the watch works: the plain constructor does open the FIFO.
    // Without it, the EXPECT_FALSE below would also pass with a watch that never reports.
    EXPECT_TRUE(OpensTheFifo([](const std::string& Link) { TReadOnlyFile F(Link); }));
    std::string Refusal;
    EXPECT_FALSE(OpensTheFifo([&](const std::string& Link) {
        // Caught inside the callback so that OpensTheFifo goes on to read its events and close the
        // watch.
        try {
            TReadOnlyFile::Regular(Link);
        } catch (const EInOutError& E) {
            Refusal = E.what();
        }
    }));
    EXPECT_EQ(Refusal, "not a regular file");

    TScratchDir Dir;
    const std::string Link = Dir.File("game.v64");
    ASSERT_EQ(::symlink(Dir.Write("data", "abc").c_str(), Link.c_str()), 0);
    TReadOnlyFile File = TReadOnlyFile::Regular(Link);
    // Four zeroed bytes for three of content: pread fills "abc" and returns 3, and the untouched
    // last byte ends the string for EXPECT_STREQ.
    char Read[4] = {};
    EXPECT_EQ(::pread(File.Fd(), Read, sizeof Read, 0), 3);
    EXPECT_STREQ(Read, "abc");
    EXPECT_EQ(ErrorOf([&] { TReadOnlyFile::Regular(Dir.File("missing")); }), ENOENT);
}

} // namespace
