#include "catalogue/probe.h"
#include "scratchdir.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// The process's count of read system calls so far (pread included), or -1 where the kernel does
// not keep it. Taking the sample costs one read of its own, which the count shows next time.
long ReadCalls()
{
    int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[512];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    const char* field = std::strstr(text, "syscr: ");
    return field ? std::atol(field + 7) : -1;
}

TEST(ProbeSize, MegabitsOfTheSizeTable)
{
    TScratchDir dir;
    const struct {
        std::int64_t Size;
        const char* Bits;
    } cases[] = {
        {0, "0 MBit"},
        {131071, "0 MBit"},
        {131072, "1 MBit"},
        {1048576, "8 MBit"},
        {8388608, "64 MBit"},
        {12582912, "96 MBit"},
        {67108864, "512 MBit"},
        {268435456, "2048 MBit"},
        // Past 32 bits: size * 8 would overflow a 32-bit or even a naive signed computation.
        {5368709120LL, "40960 MBit"},
        {1099511627776LL, "8388608 MBit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        dir.Sparse("f.bin", c.Size);
        TCatalogueRow row = ProbeImageFile("f.bin", dir.Path + "/");
        EXPECT_EQ(row.BitsText, Latin(c.Bits));
        EXPECT_EQ(row.GameNameText, Latin("ILLEGAL NAME"));
    }
}

TEST(ProbeSize, TwoReadsWhateverTheLength)
{
    if (ReadCalls() < 0) GTEST_SKIP() << "no read count in /proc/self/io";
    TScratchDir dir;
    const std::string image = SwappedImage("SHORT AND LONG      ", 200);
    // Around the ends of the signature and of the name field, where a short read happens.
    for (std::size_t size : {0, 2, 4, 33, 40, 51, 52, 100}) {
        SCOPED_TRACE(size);
        dir.Write("s.v64", image.substr(0, size));
        long first = ReadCalls();
        long before = ReadCalls();
        ProbeImageFile("s.v64", dir.Path + "/");
        long after = ReadCalls();
        EXPECT_EQ(after - before - (before - first), 2);
    }
}

TEST(ProbeName, SwappedNameIsRecoveredWithBlanksKept)
{
    TScratchDir dir;
    // The stored bytes as they lie in the file: pairs swapped.
    std::string stored = "\x58\x45\x4D\x41\x4C\x50\x20\x45\x41\x47\x45\x4D" + std::string(8, ' ');
    dir.Write("example.v64", std::string("\x37\x80\x40\x12", 4) + std::string(28, '\0') + stored);
    TCatalogueRow row = ProbeImageFile("example.v64", dir.Path + "/");
    EXPECT_EQ(row.FileNameText, Latin("EXAMPLE.V64"));
    EXPECT_EQ(row.GameNameText, Latin("EXAMPLE GAME        "));
    EXPECT_EQ(row.BitsText, Latin("0 MBit"));
}

TEST(ProbeName, CodePageCapitalsAndNulsKept)
{
    TScratchDir dir;
    const struct {
        std::string Name20;
        QString Expected;
    } cases[] = {
        {"mario kart lite     ", Latin("MARIO KART LITE     ")},
        // e-acute, y-diaeresis, s-caron, oe, z-caron: capitals the code page has, two of them
        // outside Latin-1; sharp s and micro sign have none and stay.
        {std::string("\xE9\xFF\x9A\x9C\x9E\xDF\xB5\xF7"
                     "abc\x80\x81 12",
                     16) +
             std::string(4, '\0'),
         QString::fromUtf8("\u00C9\u0178\u0160\u0152\u017D\u00DF\u00B5\u00F7ABC\u20AC\u0081 12") +
             QString(4, QChar(0))},
    };
    for (const auto& c : cases) {
        dir.Write("g.v64", SwappedImage(c.Name20));
        TCatalogueRow row = ProbeImageFile("g.v64", dir.Path + "/");
        EXPECT_EQ(row.GameNameText.size(), 20);
        EXPECT_EQ(row.GameNameText, c.Expected);
    }
}

TEST(ProbeName, WhatIsNotAnImageInTheUnitsOrder)
{
    TScratchDir dir;
    const std::string name20 = "BIG ENDIAN GAME     ";
    const struct {
        const char* What;
        std::string Bytes;
        std::string GameName;
    } cases[] = {
        {"big-endian", std::string("\x80\x37\x12\x40", 4) + std::string(28, '\0') + name20, "ILLEGAL NAME"},
        {"three signature bytes", std::string("\x37\x80\x40", 3), "ILLEGAL NAME"},
        {"text", "hello, world\n", "ILLEGAL NAME"},
        // Too short for a name: missing bytes stand as blanks.
        {"signature only", std::string("\x37\x80\x40\x12", 4), std::string(20, ' ')},
        // 33 bytes: stored byte 0 (name character 1) exists, character 0 does not.
        {"one name byte", std::string("\x37\x80\x40\x12", 4) + std::string(28, '\0') + "q",
         " Q" + std::string(18, ' ')},
        {"name cut at 7 bytes", SwappedImage("ABCDEFGHIJKLMNOPQRST", 0).substr(0, 39),
         "ABCDEF H" + std::string(12, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        dir.Write("x.usa", c.Bytes);
        TCatalogueRow row = ProbeImageFile("x.usa", dir.Path + "/");
        EXPECT_EQ(row.GameNameText, QString::fromStdString(c.GameName));
        EXPECT_EQ(row.BitsText, Latin("0 MBit"));
    }
}

TEST(ProbeFileName, CapitalsAsUnicodeAndRawBytesOpen)
{
    TScratchDir dir;
    const struct {
        std::string Listed;
        QString Shown;
    } cases[] = {
        {"game.v64", Latin("GAME.V64")},
        {"sm\xC3\xB6rg\xC3\xA5s.v64", QString::fromUtf8("SM\u00D6RG\u00C5S.V64")},
        // Not UTF-8: the row shows a replacement character but still reads the file.
        {"bad\xFFname.v64", QString::fromUtf8("BAD\uFFFDNAME.V64")},
    };
    for (const auto& c : cases) {
        dir.Write(c.Listed, SwappedImage("NAME                "));
        TCatalogueRow row = ProbeImageFile(c.Listed, dir.Path + "/");
        EXPECT_EQ(row.FileNameText, c.Shown);
        EXPECT_EQ(row.GameNameText, Latin("NAME                "));
    }
}

TEST(ProbeErrors, ErrorRowCarriesTheSystemsCodeAndText)
{
    TScratchDir dir;
    dir.Write("present.v64", SwappedImage("NAME                "));
    ASSERT_EQ(::symlink("nowhere.v64", dir.File("dangling.v64").c_str()), 0);
    std::filesystem::create_directory(dir.File("folder.v64"));
    ASSERT_EQ(::mkfifo(dir.File("pipe.v64").c_str(), 0644), 0);
    const struct {
        std::string Listed;
        const char* GameName;
    } cases[] = {
        {"gone.v64", "BAD SHIT (ERROR 2: No such file or directory)"},
        {"dangling.v64", "BAD SHIT (ERROR 2: No such file or directory)"},
        {std::string(300, 'n'), "BAD SHIT (ERROR 36: File name too long)"},
        // Opens, sizes, then fails to read: the size already shown is replaced.
        {"folder.v64", "BAD SHIT (ERROR 21: Is a directory)"},
        {"present.v64/inside", "BAD SHIT (ERROR 20: Not a directory)"},
        // A pipe put in place of a listed file: the open must not wait for a writer.
        {"pipe.v64", "BAD SHIT (ERROR 29: Illegal seek)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Listed);
        TCatalogueRow row = ProbeImageFile(c.Listed, dir.Path + "/");
        EXPECT_EQ(row.FileNameText, ListedNameText(c.Listed));
        EXPECT_EQ(row.GameNameText, Latin(c.GameName));
        EXPECT_EQ(row.BitsText, Latin("-- MBIT"));
    }
    // The next probe starts afresh.
    EXPECT_EQ(ProbeImageFile("present.v64", dir.Path + "/").GameNameText, Latin("NAME                "));
}

TEST(ProbeErrors, UnreadableFile)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    TScratchDir dir;
    dir.Write("locked.v64", SwappedImage("NAME                "));
    std::filesystem::permissions(dir.File("locked.v64"), std::filesystem::perms::none);
    TCatalogueRow row = ProbeImageFile("locked.v64", dir.Path + "/");
    EXPECT_EQ(row.GameNameText, Latin("BAD SHIT (ERROR 13: Permission denied)"));
    EXPECT_EQ(row.BitsText, Latin("-- MBIT"));
}

TEST(ProbeErrors, MessageTrimming)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"No such file or directory", "No such file or directory"},
        {"Access is denied.\r\n", "Access is denied"},
        {"Odd text . .\t. ", "Odd text"},
        {"Keeps v1.0 inside", "Keeps v1.0 inside"},
        {" . ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimSystemMessage(Latin(c.In)), Latin(c.Out)) << c.In;
}

} // namespace
