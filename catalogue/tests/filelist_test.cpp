#include "catalogue/filelist.h"
#include "device/exceptions.h"
#include "scratchdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(MaskMatches, PatternsWildcardsAndCase)
{
    const std::string all = "*.v64;*.jap;*.pal;*.usa;*.us";
    const struct {
        std::string Mask, Name;
        bool Matches;
    } cases[] = {
        {all, "game.v64", true},
        {all, "GAME.V64", true},
        {all, "Game.Us", true},
        {all, "game.usa", true},
        {all, "game.usb", false},
        {all, "game.v64.bak", false},
        {all, "v64", false},
        {"*.*", "readme.txt", true},
        {"*.*", "noextension", true},
        {"*.*", "trailingdot.", true},
        {"v64_ver*.*", "v64_ver", true},
        {"v64_ver*.*", "V64_VER14", true},
        {"v64_ver*.*", "v64_ver1.3", true},
        {"v64_ver*.*", "v64_version.old", true},
        {"v64_ver*.*", "my_v64_ver", false},
        {"*x.*", "a.x", false},
        {"?.v64", "a.v64", true},
        {"?.v64", "ab.v64", false},
        {"?.v64", ".v64", false},
        // '?' takes a whole character, not one byte of it.
        {"?.v64", "\xC3\xA9.v64", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"*", "", true},
        {";;*.pal;", "x.PAL", true},
        {"", "x.pal", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskMatches(c.Mask, c.Name), c.Matches) << "mask " << c.Mask << " name " << c.Name;
}

TEST(ListFiles, RegularFilesInCaseInsensitiveOrder)
{
    TScratchDir dir;
    for (const char* name : {"b.v64", "a.v64", "A.V64", "C.pal", "ab.v64", "readme.txt", ".hidden.v64",
                             "bad\xFF.v64", "target.bin"})
        dir.Write(name, "x");
    std::filesystem::create_directory(dir.File("folder.v64"));
    ASSERT_EQ(::symlink("target.bin", dir.File("link.v64").c_str()), 0);
    ASSERT_EQ(::symlink("missing.bin", dir.File("dangling.v64").c_str()), 0);
    ASSERT_EQ(::symlink("folder.v64", dir.File("dirlink.v64").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe.v64").c_str(), 0644), 0);

    EXPECT_THAT(ListFiles(dir.Path, "*.v64;*.pal"),
                ElementsAre("A.V64", "a.v64", "ab.v64", "b.v64", "bad\xFF.v64", "C.pal", "link.v64"));
    EXPECT_THAT(ListFiles(dir.Path + "/", "*.txt"), ElementsAre("readme.txt"));
    EXPECT_THAT(ListFiles(dir.Path, "*.jap"), ElementsAre());
}

TEST(ListFiles, SocketIsNotListed)
{
    TScratchDir dir;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = dir.File("sock.v64");
    if (path.size() >= sizeof(address.sun_path)) GTEST_SKIP() << "temporary path too long for a socket";
    path.copy(address.sun_path, path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    dir.Write("real.v64", "x");
    EXPECT_THAT(ListFiles(dir.Path, "*.*"), ElementsAre("real.v64"));
    ::close(fd);
}

TEST(ListFiles, UnreadableDirectoryRaisesTheSystemsError)
{
    TScratchDir dir;
    dir.Write("file.v64", "x");
    const struct {
        std::string Directory;
        int Code;
        const char* Text;
    } cases[] = {
        {dir.File("missing"), ENOENT, "No such file or directory"},
        {dir.File("file.v64"), ENOTDIR, "Not a directory"},
    };
    for (const auto& c : cases) {
        try {
            ListFiles(c.Directory, "*.*");
            ADD_FAILURE() << "no error for " << c.Directory;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.Code);
            EXPECT_THAT(e.Message(), HasSubstr(c.Directory));
            EXPECT_THAT(e.Message(), HasSubstr(c.Text));
        }
    }
}

} // namespace
