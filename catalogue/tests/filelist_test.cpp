// SPDX-License-Identifier: MIT
#include "catalogue/filelist.h"
#include "base/exceptions.h"
#include "testsupport/scratchdir.h"
#include "testsupport/sortednames.h"

#include <climits>
#include <gmock/gmock.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(FileMask, PatternsWildcardsCaseAndEscapes)
{
    const std::string All = "*.v64;*.jap;*.pal;*.usa;*.us";
    const struct {
        std::string Mask, Name;
        bool Matches;
    } Cases[] = {
        {All, "game.v64", true},
        {All, "GAME.V64", true},
        {All, "Game.Us", true},
        {All, "game.usa", true},
        {All, "game.usb", false},
        {All, "game.v64.bak", false},
        {All, "v64", false},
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
        {"*.v64; *.pal", "x.pal", true},
        {" *.v64\t;", "x.v64", true},
        {"*.v64 x", "a.v64 x", true},
        {"", "x.pal", false},
        // Case is folded beyond ASCII.
        {"\xC3\x89*", "\xC3\xA9mile.v64", true}, // E-acute
        {"\xC3\xA9*", "\xC3\x89MILE.V64", true},
        {"\xC3\x84\xC3\x96.ROM", "\xC3\xA4\xC3\xB6.rom", true}, // A and O with diaeresis
        {"\xCE\xA3.ROM", "\xCF\x83.rom", true},                 // capital sigma, small sigma
        {"\xCE\xA3.ROM", "\xCF\x82.rom", true},                 // final sigma
        {"\xD0\x96*", "\xD0\xB6\xD1\x83\xD0\xBA.v64", true},    // Cyrillic zhe
        // Letters beyond ASCII that fold to ASCII ones: long s, Kelvin sign.
        {"*.us", "x.u\xC5\xBF", true},
        {"*\xE2\x84\xAA", "pack", true},
        {"*.US", "x.u\xC5\xBF.bak", false},
        {"*.v64", ".v64", true},
        // Case only: an accent still counts.
        {"E*", "\xC3\xA9mile.v64", false},
        {"\xC3\x89*", "emile.v64", false},
        // A byte that is no UTF-8 equals only itself, though all such bytes show alike.
        {"bad\xFF*", "BAD\xFF.v64", true},
        {"bad\xFF*", "bad\xFE.v64", false},
        {"?.v64", "\xFF.v64", true},
        {"a?b", std::string("a\xF0\x9F\x98\x80") + "b", true},
        // A backslash makes the separator and the wildcards plain characters.
        {"a\\;b.v64", "a;b.v64", true},
        {"a\\;b.v64", "b.v64", false}, // one pattern, not "a" and "b.v64"
        {"star\\*.v64", "star*.v64", true},
        {"star\\*.v64", "starx.v64", false},
        {"what\\?.v64", "what?.v64", true},
        {"what\\?.v64", "what1.v64", false},
        {"\\**", "*abc", true},
        {"\\**", "abc", false},
        {"back\\\\*", "back\\slash", true},
        {"back\\\\*", "backslash", false},
        // Before anything else, and at the end, a backslash is itself.
        {"c:\\roms*", "C:\\ROMS.v64", true},
        {"x\\", "x\\", true},
        // An escaped star is no wildcard, so the ".*" rule for names without a dot does not apply.
        {"v64_ver.\\*", "v64_ver", false},
        {"v64_ver.\\*", "v64_ver.*", true},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TFileMask(C.Mask).Matches(C.Name), C.Matches) << "mask " << C.Mask << " name " << C.Name;
}

TEST(ParseMask, PatternsTrimmedAndEmptyOnesRefused)
{
    const struct {
        std::string Text;
        std::vector<std::string> Patterns;
    } Good[] = {
        {"*.v64", {"*.v64"}},
        {"*.v64; *.pal", {"*.v64", "*.pal"}},
        {"\t*.v64 ;  *.pal\t", {"*.v64", "*.pal"}},
        {"my game*.v64", {"my game*.v64"}},
        {"a\\;b; c", {"a\\;b", "c"}},
        {"\\;", {"\\;"}},
    };
    for (const auto& C : Good) EXPECT_EQ(ParseMask(C.Text), C.Patterns) << C.Text;
    for (const std::string Bad : {"", " ", ";;", "*.v64;", ";*.v64", "*.v64; ;*.pal"})
        EXPECT_THROW(ParseMask(Bad), EMaskError) << '"' << Bad << '"';
}

TEST(SortFileNames, CaseAndAccentsBesideTheBareLetterThenRawBytes)
{
    const std::vector<std::string> Sorted = {
        "A.V64",
        "a.v64",
        "a\xCC\x88.v64", // a and a combining diaeresis
        "\xC3\x84.v64",  // capital a-diaeresis
        "\xC3\xA4.v64",  // small a-diaeresis
        "ab.v64",
        "b.v64",
        "bad\xFE.v64", // both show as bad\uFFFD.v64: the raw bytes decide
        "bad\xFF.v64",
        "e.v64",
        "\xC3\x89.v64", // capital e-acute
        "z.v64",
        "\xCE\xA3\xCE\x91.v64", // capital sigma alpha
        "\xCF\x83\xCE\xB1.v64", // small sigma alpha
        // UTF-16 order, as the window compares: a character beyond U+FFFF (a surrogate pair)
        // before U+E000, though its code point is higher.
        "\xF0\x9F\x98\x80.v64",
        "\xEE\x80\x80.v64",
    };
    std::vector<std::string> Names = Sorted;
    std::mt19937 Random(1);
    for (int Round = 0; Round < 20; ++Round) {
        std::shuffle(Names.begin(), Names.end(), Random);
        SortFileNames(Names);
        ASSERT_EQ(Names, Sorted) << "round " << Round;
    }
}

TEST(ListFiles, RegularFilesInCaseInsensitiveOrder)
{
    TScratchDir Dir;
    for (const char* Name : {"b.v64", "a.v64", "A.V64", "C.pal", "ab.v64", "readme.txt", ".hidden.v64",
                             "bad\xFF.v64", "target.bin"})
        Dir.Write(Name, "x");
    std::filesystem::create_directory(Dir.File("folder.v64"));
    ASSERT_EQ(::symlink("target.bin", Dir.File("link.v64").c_str()), 0);
    ASSERT_EQ(::symlink("missing.bin", Dir.File("dangling.v64").c_str()), 0);
    ASSERT_EQ(::symlink("folder.v64", Dir.File("dirlink.v64").c_str()), 0);
    ASSERT_EQ(::mkfifo(Dir.File("pipe.v64").c_str(), 0644), 0);

    EXPECT_THAT(ListFiles(Dir.Path(), "*.v64;*.pal"),
                ElementsAre("A.V64", "a.v64", "ab.v64", "b.v64", "bad\xFF.v64", "C.pal", "link.v64"));
    EXPECT_THAT(ListFiles(Dir.Path() + "/", "*.txt"), ElementsAre("readme.txt"));
    EXPECT_THAT(ListFiles(Dir.Path(), "*.jap"), ElementsAre());
}

// One read gives what the two listings give: links followed, dangling ones, pipes and hidden
// entries left out, each list in the file-name order.
TEST(ListDirectory, FilesAndSubdirectoriesOfOneRead)
{
    TScratchDir Dir;
    for (const char* Name : {"b.v64", "A.V64", "readme.txt", ".hidden.v64", "target.bin"})
        Dir.Write(Name, "x");
    for (const char* Name : {"Sub", "folder.v64", ".hidden", "a dir"}) Dir.MakeDirectory(Name);
    ASSERT_EQ(::symlink("target.bin", Dir.File("link.v64").c_str()), 0);
    ASSERT_EQ(::symlink("missing.bin", Dir.File("dangling.v64").c_str()), 0);
    ASSERT_EQ(::symlink("Sub", Dir.File("dirlink").c_str()), 0);
    ASSERT_EQ(::mkfifo(Dir.File("pipe.v64").c_str(), 0644), 0);
    for (const char* Mask : {"*.v64", "*.*", "*.jap"}) {
        SCOPED_TRACE(Mask);
        const TDirectoryListing Listing = ListDirectory(Dir.Path(), Mask);
        EXPECT_EQ(Listing.Files, ListFiles(Dir.Path(), Mask));
        EXPECT_EQ(Listing.Subdirectories, ListSubdirectories(Dir.Path()));
    }
    EXPECT_THAT(ListDirectory(Dir.Path(), "*.v64").Files, ElementsAre("A.V64", "b.v64", "link.v64"));
    EXPECT_THAT(ListDirectory(Dir.Path(), "*.v64").Subdirectories,
                ElementsAre("a dir", "dirlink", "folder.v64", "Sub"));
    EXPECT_THROW(ListDirectory(Dir.File("missing"), "*.v64"), EInOutError);
}

TEST(ListFiles, DirectoryDeeperThanAPathMayBeLong)
{
    TScratchDir Dir;
    const TScratchDir::TDeep Deep = Dir.MakeDeepDirectory(PATH_MAX + 100);
    Deep.Write("b.v64", {});
    Deep.Write("a.v64", {});
    EXPECT_THAT(ListFiles(Deep.Path, "*.v64"), ElementsAre("a.v64", "b.v64"));
}

TEST(ListFiles, SocketIsNotListed)
{
    TScratchDir Dir;
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::string Path = Dir.File("sock.v64");
    if (Path.size() >= sizeof(Address.sun_path)) GTEST_SKIP() << "temporary path too long for a socket";
    Path.copy(Address.sun_path, Path.size());
    int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
    Dir.Write("real.v64", "x");
    EXPECT_THAT(ListFiles(Dir.Path(), "*.*"), ElementsAre("real.v64"));
    ::close(Fd);
}

TEST(ListFiles, UnreadableDirectoryRaisesTheSystemsError)
{
    TScratchDir Dir;
    Dir.Write("file.v64", "x");
    const struct {
        std::string Directory;
        int Code;
        const char* Text;
    } Cases[] = {
        {Dir.File("missing"), ENOENT, "No such file or directory"},
        {Dir.File("file.v64"), ENOTDIR, "Not a directory"},
    };
    for (const auto& C : Cases) {
        try {
            ListFiles(C.Directory, "*.*");
            ADD_FAILURE() << "no error for " << C.Directory;
        } catch (const EInOutError& E) {
            EXPECT_EQ(E.ErrorCode, C.Code);
            EXPECT_THAT(E.Message(), HasSubstr(C.Directory));
            EXPECT_THAT(E.Message(), HasSubstr(C.Text));
        }
    }
}

} // namespace
