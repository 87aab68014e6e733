// SPDX-License-Identifier: MIT
#include "catalogue/probe.h"
#include "testsupport/childprocess.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// The process's count of read system calls so far (pread included), or -1 where the kernel does
// not keep it. Taking the sample costs one read of its own, which the count shows next time.
long ReadCalls()
{
    int Fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return -1;
    char Text[512];
    ssize_t N = ::read(Fd, Text, sizeof Text - 1);
    ::close(Fd);
    if (N <= 0) return -1;
    Text[N] = '\0';
    const char* Field = std::strstr(Text, "syscr: ");
    return Field ? std::atol(Field + 7) : -1;
}

TEST(ProbeSize, MegabitsOfTheSizeTable)
{
    TScratchDir Dir;
    const struct {
        std::int64_t Size;
        const char* Bits;
    } Cases[] = {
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
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Size);
        Dir.Sparse("f.bin", C.Size);
        TCatalogueRow Row = ProbeImageFile("f.bin", Dir.Path() + "/");
        EXPECT_EQ(Row.BitsText, Latin(C.Bits));
        EXPECT_EQ(Row.GameNameText, Latin("ILLEGAL NAME"));
    }
}

TEST(ProbeSize, TwoReadsWhateverTheLength)
{
    if (ReadCalls() < 0) GTEST_SKIP() << "no read count in /proc/self/io";
    TScratchDir Dir;
    const std::string Image = Text(MakeImage(TByteOrder::Unit, "SHORT AND LONG      ", 252));
    const int DirFd = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(DirFd, 0);
    const std::size_t Descriptors = OpenDescriptors();
    // Around the ends of the signature and of the name field, where a short read happens; by
    // path and relative to the directory, as the rebuild probes.
    for (std::size_t Size : {0, 2, 4, 33, 40, 51, 52, 100}) {
        SCOPED_TRACE(Size);
        Dir.Write("s.v64", Image.substr(0, Size));
        for (bool Relative : {false, true}) {
            long First = ReadCalls();
            long Before = ReadCalls();
            if (Relative)
                ProbeImageFile(DirFd, "s.v64");
            else
                ProbeImageFile("s.v64", Dir.Path() + "/");
            long After = ReadCalls();
            EXPECT_EQ(After - Before - (Before - First), 2) << Relative;
        }
    }
    EXPECT_EQ(OpenDescriptors(), Descriptors);
    ::close(DirFd);
}

// An image shows the same name whichever order it is in, once its conversion is asked for;
// without it only the unit's order has a name. A name cut short keeps its 20 characters.
TEST(ProbeName, ConvertedOrdersReadTheNameInTheirOwnOrder)
{
    TScratchDir Dir;
    const int DirFd = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(DirFd, 0);
    const struct {
        TByteOrder Order;
        std::size_t Size;
        const char* UnitOnly;
        const char* Converted;
    } Cases[] = {
        {TByteOrder::Unit, 64, "MIXED CASE NAME     ", "MIXED CASE NAME     "},
        {TByteOrder::Big, 64, "ILLEGAL NAME", "MIXED CASE NAME     "},
        {TByteOrder::Little, 64, "ILLEGAL NAME", "MIXED CASE NAME     "},
        {TByteOrder::Big, 40, "ILLEGAL NAME", "MIXED CA            "},
        {TByteOrder::Little, 40, "ILLEGAL NAME", "MIXED CA            "},
        {TByteOrder::Other, 64, "ILLEGAL NAME", "ILLEGAL NAME"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(ByteOrderName(C.Order)) + " " + std::to_string(C.Size));
        Dir.Write("g.z64", MakeImage(C.Order, "Mixed Case Name     ", C.Size));
        EXPECT_EQ(ProbeImageFile(DirFd, "g.z64").GameNameText, Latin(C.UnitOnly));
        const TCatalogueRow Row = ProbeImageFile(DirFd, "g.z64", TNameOrders::Converted);
        EXPECT_EQ(Row.GameNameText, Latin(C.Converted));
        EXPECT_EQ(Row.Order, C.Order);
    }
    ::close(DirFd);
}

TEST(ProbeName, SwappedNameIsRecoveredWithBlanksKept)
{
    TScratchDir Dir;
    // The stored bytes as they lie in the file: pairs swapped.
    std::string Stored = "\x58\x45\x4D\x41\x4C\x50\x20\x45\x41\x47\x45\x4D" + std::string(8, ' ');
    Dir.Write("example.v64", std::string("\x37\x80\x40\x12", 4) + std::string(28, '\0') + Stored);
    TCatalogueRow Row = ProbeImageFile("example.v64", Dir.Path() + "/");
    EXPECT_EQ(Row.FileNameText, Latin("EXAMPLE.V64"));
    EXPECT_EQ(Row.GameNameText, Latin("EXAMPLE GAME        "));
    EXPECT_EQ(Row.BitsText, Latin("0 MBit"));
}

TEST(ProbeName, CodePageCapitalsAndNulsKept)
{
    TScratchDir Dir;
    const struct {
        std::string Name20;
        QString Expected;
    } Cases[] = {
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
    for (const auto& C : Cases) {
        Dir.Write("g.v64", MakeImage(TByteOrder::Unit, C.Name20));
        TCatalogueRow Row = ProbeImageFile("g.v64", Dir.Path() + "/");
        EXPECT_EQ(Row.GameNameText.size(), 20);
        EXPECT_EQ(Row.GameNameText, C.Expected);
    }
}

TEST(ProbeName, WhatIsNotAnImageInTheUnitsOrder)
{
    TScratchDir Dir;
    const std::string Name20 = "BIG ENDIAN GAME     ";
    const struct {
        const char* What;
        std::string Bytes;
        std::string GameName;
    } Cases[] = {
        {"big-endian", std::string("\x80\x37\x12\x40", 4) + std::string(28, '\0') + Name20, "ILLEGAL NAME"},
        {"three signature bytes", std::string("\x37\x80\x40", 3), "ILLEGAL NAME"},
        {"text", "hello, world\n", "ILLEGAL NAME"},
        // Too short for a name: missing bytes stand as blanks.
        {"signature only", std::string("\x37\x80\x40\x12", 4), std::string(20, ' ')},
        // 33 bytes: stored byte 0 (name character 1) exists, character 0 does not.
        {"one name byte", std::string("\x37\x80\x40\x12", 4) + std::string(28, '\0') + "q",
         " Q" + std::string(18, ' ')},
        {"name cut at 7 bytes", Text(MakeImage(TByteOrder::Unit, "ABCDEFGHIJKLMNOPQRST", 39)),
         "ABCDEF H" + std::string(12, ' ')},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Dir.Write("x.usa", C.Bytes);
        TCatalogueRow Row = ProbeImageFile("x.usa", Dir.Path() + "/");
        EXPECT_EQ(Row.GameNameText, QString::fromStdString(C.GameName));
        EXPECT_EQ(Row.BitsText, Latin("0 MBit"));
    }
}

TEST(ProbeFileName, CapitalsAsUnicodeAndRawBytesOpen)
{
    TScratchDir Dir;
    const struct {
        std::string Listed;
        QString Shown;
    } Cases[] = {
        {"game.v64", Latin("GAME.V64")},
        {"sm\xC3\xB6rg\xC3\xA5s.v64", QString::fromUtf8("SM\u00D6RG\u00C5S.V64")},
        // Not UTF-8: the row shows a replacement character but still reads the file.
        {"bad\xFFname.v64", QString::fromUtf8("BAD\uFFFDNAME.V64")},
    };
    for (const auto& C : Cases) {
        Dir.Write(C.Listed, MakeImage(TByteOrder::Unit, "NAME                "));
        TCatalogueRow Row = ProbeImageFile(C.Listed, Dir.Path() + "/");
        EXPECT_EQ(Row.FileNameText, C.Shown);
        EXPECT_EQ(Row.GameNameText, Latin("NAME                "));
    }
}

TEST(DisplayFileName, ValidUtf8DecodedEachStrayByteReplaced)
{
    const QChar R(0xFFFD);
    const struct {
        const char* What;
        std::string Raw;
        QString Shown;
    } Cases[] = {
        {"ascii", "game.v64", Latin("game.v64")},
        {"two and four bytes", "\xC3\xA4\xF0\x9F\x98\x80", QString::fromUtf8("\u00E4\U0001F600")},
        {"nul kept", std::string("a\0b", 3), QString::fromUtf8("a\0b", 3)},
        {"lone bytes", "a\xFF\xFEz", QString("a") + R + R + "z"},
        {"cut sequence", "\xE2\x82z", QString(R) + R + "z"},
        {"cut at the end", "x\xF0\x9F\x98", QString("x") + R + R + R},
        {"overlong", "\xC0\xAF", QString(R) + R},
        {"surrogate", "\xED\xA0\x80", QString(R) + R + R},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", QString(R) + R + R + R},
        // Format characters, which would make one name read as another or show nothing, are
        // marked wherever they stand (a byte-order mark too); their neighbours are characters
        // like any other.
        {"leading marks", "\xEF\xBB\xBF\xEF\xBB\xBFx", QString(R) + R + "x"},
        {"inner mark", "x\xEF\xBB\xBF", QString("x") + R},
        {"right-to-left override", "rtl\xE2\x80\xAEgnp.v64", QString("rtl") + R + "gnp.v64"},
        {"every format control",
         "\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7"
         "\xE2\x81\xA8\xE2\x81\xA9",
         QString(10, R)},
        {"invisible ones", "\xD8\x9C\xC2\xAD\xE2\x80\x8B\xE2\x81\xA0\xE2\x80\x8D\xF3\xA0\x81\x81",
         QString(6, R)},
        {"neighbours", "\xE2\x80\xAF\xE2\x81\xA5\xCC\x81", QString::fromUtf8("\u202F\u2065\u0301")},
    };
    for (const auto& C : Cases) EXPECT_EQ(DisplayFileName(C.Raw), C.Shown) << C.What;
    EXPECT_EQ(ListedNameText("stra\xC3\x9F"
                             "e\xFF.v64"),
              QString("STRASSE") + R + ".V64");
}

TEST(ProbeOrder, FromTheSignatureBytes)
{
    TScratchDir Dir;
    const std::string Name = "ANY NAME            ";
    const struct {
        const char* What;
        std::vector<std::uint8_t> Bytes;
        TByteOrder Order;
        const char* GameName;
    } Cases[] = {
        {"unit", MakeImage(TByteOrder::Unit, Name), TByteOrder::Unit, "ANY NAME            "},
        {"big-endian", MakeImage(TByteOrder::Big, Name), TByteOrder::Big, "ILLEGAL NAME"},
        {"little-endian", MakeImage(TByteOrder::Little, Name), TByteOrder::Little, "ILLEGAL NAME"},
        {"other", MakeImage(TByteOrder::Other, Name), TByteOrder::Other, "ILLEGAL NAME"},
        {"three bytes", MakeImage(TByteOrder::Big, Name, 3), TByteOrder::Other, "ILLEGAL NAME"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Dir.Write("o.z64", C.Bytes);
        TCatalogueRow Row = ProbeImageFile("o.z64", Dir.Path() + "/");
        EXPECT_EQ(Row.Order, C.Order);
        EXPECT_EQ(Row.GameNameText, Latin(C.GameName));
    }
    // An error row has no order, even when the file's first bytes were read before it failed.
    Dir.MakeDirectory("folder.v64");
    EXPECT_EQ(ProbeImageFile("folder.v64", Dir.Path() + "/").Order, TByteOrder::Other);
}

TEST(ProbeErrors, ErrorRowCarriesTheSystemsCodeAndText)
{
    TScratchDir Dir;
    Dir.Write("present.v64", MakeImage(TByteOrder::Unit, "NAME                "));
    ASSERT_EQ(::symlink("nowhere.v64", Dir.File("dangling.v64").c_str()), 0);
    std::filesystem::create_directory(Dir.File("folder.v64"));
    ASSERT_EQ(::mkfifo(Dir.File("pipe.v64").c_str(), 0644), 0);
    const struct {
        std::string Listed;
        const char* GameName;
    } Cases[] = {
        {"gone.v64", "BAD SHIT (ERROR 2: No such file or directory)"},
        {"dangling.v64", "BAD SHIT (ERROR 2: No such file or directory)"},
        {std::string(300, 'n'), "BAD SHIT (ERROR 36: File name too long)"},
        // Opens, sizes, then fails to read: the size already shown is replaced.
        {"folder.v64", "BAD SHIT (ERROR 21: Is a directory)"},
        {"present.v64/inside", "BAD SHIT (ERROR 20: Not a directory)"},
        // A pipe put in place of a listed file: the open must not wait for a writer.
        {"pipe.v64", "BAD SHIT (ERROR 29: Illegal seek)"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Listed);
        TCatalogueRow Row = ProbeImageFile(C.Listed, Dir.Path() + "/");
        EXPECT_EQ(Row.FileNameText, ListedNameText(C.Listed));
        EXPECT_EQ(Row.GameNameText, Latin(C.GameName));
        EXPECT_EQ(Row.BitsText, Latin("-- MBIT"));
    }
    // The next probe starts afresh.
    const TCatalogueRow Next = ProbeImageFile("present.v64", Dir.Path() + "/");
    EXPECT_EQ(Next.GameNameText, Latin("NAME                "));
}

TEST(ProbeErrors, UnreadableFile)
{
    TScratchDir Dir;
    Dir.Write("locked.v64", MakeImage(TByteOrder::Unit, "NAME                "));
    std::filesystem::permissions(Dir.File("locked.v64"), std::filesystem::perms::none);
    // Without capabilities even root meets the file's mode.
    const std::string Row = RunUnprivileged([&] {
        const TCatalogueRow Probed = ProbeImageFile("locked.v64", Dir.Path() + "/");
        return (Probed.GameNameText + QLatin1Char('|') + Probed.BitsText).toStdString();
    });
    EXPECT_EQ(Row, "BAD SHIT (ERROR 13: Permission denied)|-- MBIT");
}

TEST(ProbeErrors, MessageTrimming)
{
    const struct {
        const char* In;
        const char* Out;
    } Cases[] = {
        {"No such file or directory", "No such file or directory"},
        {"Access is denied.\r\n", "Access is denied"},
        {"Odd text . .\t. ", "Odd text"},
        {"Keeps v1.0 inside", "Keeps v1.0 inside"},
        {" . ", ""},
    };
    for (const auto& C : Cases) {
        const std::string_view In(C.In);
        EXPECT_EQ(In.substr(0, TrimmedMessageLength(In)), C.Out) << C.In;
    }
}

// What list prints is what the window shows, in UTF-8: the game name for every byte of the
// code page, and the error text for every code.
TEST(ProbeTexts, Utf8TextsAreTheWindowsTexts)
{
    for (int Byte = 0; Byte < 256; ++Byte) {
        TImageFacts Facts;
        Facts.Named = true;
        std::fill(std::begin(Facts.GameName), std::end(Facts.GameName), static_cast<char>(Byte));
        std::string Utf8;
        AppendGameNameText(Utf8, Facts);
        EXPECT_EQ(QString::fromUtf8(Utf8), Cp1252UpperText(std::string_view(Facts.GameName, GameNameLength)))
            << Byte;
    }
    for (int Code = 0; Code < 140; ++Code)
        EXPECT_EQ(ErrorRow("x.v64", Code).GameNameText, QString::fromUtf8(ErrorText(Code))) << Code;
}

} // namespace
