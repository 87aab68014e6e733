// SPDX-License-Identifier: MIT
// skarvello-cli list, run as a script runs it: the exact names back from the output.
#include <gtest/gtest.h>

#include "testsupport/unescape.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "testsupport/childprocess.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

namespace {

TRunResult List(const std::vector<std::string>& Args) { return RunProgram(SKARVELLO_CLI, Args); }

std::vector<std::string> Split(const std::string& Text, char At)
{
    std::vector<std::string> Parts;
    std::string Part;
    std::istringstream In(Text);
    while (std::getline(In, Part, At)) Parts.push_back(Part);
    return Parts;
}

TEST(CliList, ExactNamesComeBackFromTheOutput)
{
    TScratchDir Dir;
    const std::vector<std::string> Names = {
        "game.v64",
        "GAME.v64",
        "Game.V64",
        "gAmE.v64",
        "bad\xff.v64",
        "bad\xfe.v64",
        "stra\xc3\x9f"
        "e.v64",
        "strasse.v64",
        "csi\xc2\x9b"
        "31m.v64",
        "nel\xc2\x85.v64",
        "ls\xe2\x80\xa8.v64",
        "tab\there.v64",
        "new\nline.v64",
        "esc\x1b[2J.v64",
        "back\\x41.v64",
    };
    for (const std::string& Name : Names)
        Dir.Write(Name, MakeImage(TByteOrder::Unit, "SAME NAME           "));
    const TRunResult R = List({"list", Dir.Path()});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    const std::vector<std::string> Lines = Split(R.Out, '\n');
    ASSERT_EQ(Lines.size(), Names.size()) << R.Out;
    std::set<std::string> Recovered;
    for (const std::string& Line : Lines) {
        const std::vector<std::string> Fields = Split(Line, '\t');
        ASSERT_EQ(Fields.size(), 4u) << Line;
        EXPECT_EQ(Fields[1], "SAME NAME           ");
        EXPECT_EQ(Fields[3], "v64");
        // Nothing a terminal acts on, nothing a line splitter breaks at.
        for (const unsigned char C : Fields[0]) EXPECT_TRUE(C >= 0x20 && C != 0x7F) << Fields[0];
        EXPECT_EQ(Fields[0].find("\xc2\x85"), std::string::npos);
        EXPECT_EQ(Fields[0].find("\xc2\x9b"), std::string::npos);
        EXPECT_EQ(Fields[0].find("\xe2\x80\xa8"), std::string::npos);
        Recovered.insert(Unescape(Fields[0]));
    }
    EXPECT_EQ(Recovered, std::set<std::string>(Names.begin(), Names.end()));
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "bad\\xFF.v64\tSAME NAME           \t0 MBit\tv64"),
              Lines.end())
        << R.Out;
}

TEST(CliList, ByteOrderField)
{
    TScratchDir Dir;
    Dir.Write("a.v64", MakeImage(TByteOrder::Unit, "UNIT ORDER          "));
    Dir.Write("b.v64", MakeImage(TByteOrder::Big, "BIG ORDER           "));
    Dir.Write("c.v64", MakeImage(TByteOrder::Little, "LITTLE ORDER        "));
    Dir.Write("d.v64", MakeImage(TByteOrder::Other, "OTHER               "));
    Dir.Write("e.v64", "\x37\x80");
    const TRunResult R = List({"list", Dir.Path()});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    std::string Orders;
    for (const std::string& Line : Split(R.Out, '\n')) Orders += Split(Line, '\t').back() + " ";
    EXPECT_EQ(Orders, "v64 z64 n64 - - ");
}

// A file the probe cannot read still has its row; the status and one line say so. A run by root
// keeps root's powers, so there the program runs with none (setpriv clears the bounding set).
TEST(CliList, UnreadableFilesFailWithACount)
{
    TScratchDir Dir;
    Dir.Write("a.v64", MakeImage(TByteOrder::Unit, "FINE                "));
    for (const char* Name : {"b.v64", "c.v64"}) ASSERT_EQ(::chmod(Dir.Write(Name, "x").c_str(), 0), 0);
    const TRunResult R =
        ::geteuid() != 0
            ? List({"list", Dir.Path()})
            : RunProgram("setpriv", {"--bounding-set=-all", "--inh-caps=-all", SKARVELLO_CLI, "list", Dir.Path()});
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Err, "2 files could not be read.\n");
    const std::vector<std::string> Lines = Split(R.Out, '\n');
    ASSERT_EQ(Lines.size(), 3u) << R.Out;
    EXPECT_EQ(Lines[0], "a.v64\tFINE                \t0 MBit\tv64");
    EXPECT_EQ(Lines[1].rfind("b.v64\tBAD SHIT (ERROR 13: ", 0), 0u) << Lines[1];
}

TEST(CliList, MaskPatternsAreTrimmedAndNoneMayBeEmpty)
{
    TScratchDir Dir;
    for (const char* Name : {"a.v64", "b.pal", "c.jap"}) Dir.Write(Name, "x");
    const std::pair<const char*, const char*> Listed[] = {
        {"*.v64; *.pal", "a.v64 b.pal "},
        {" *.JAP ", "c.jap "},
        {"*.none", ""},
    };
    for (const auto& [Mask, Names] : Listed) {
        const TRunResult R = List({"list", std::string("--mask=") + Mask, Dir.Path()});
        EXPECT_EQ(R.ExitStatus, 0) << Mask;
        std::string Shown;
        for (const std::string& Line : Split(R.Out, '\n')) Shown += Split(Line, '\t').front() + " ";
        EXPECT_EQ(Shown, Names) << Mask;
    }
    for (const char* Mask : {"", ";;", "*.v64;", "*.v64; ;*.pal", " "}) {
        const TRunResult R = List({"list", "--mask", Mask, Dir.Path()});
        EXPECT_EQ(R.ExitStatus, 2) << "'" << Mask << "'";
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err.rfind("skarvello-cli: ", 0), 0u) << R.Err;
    }
}

// Case is folded beyond ASCII, and a backslash makes ';', '*' and '?' plain characters.
TEST(CliList, MaskFoldsCaseBeyondAsciiAndTakesEscapes)
{
    TScratchDir Dir;
    for (const char* Name :
         {"\xC3\xA9mile.v64", "emile.v64", "\xC3\xA4\xC3\xB6.rom", "ao.rom", "\xCF\x83.rom", "s.rom",
          "a;b.v64", "b.v64", "what?.v64", "what1.v64", "star*.v64", "starx.v64"})
        Dir.Write(Name, "x");
    const std::pair<const char*, const char*> Listed[] = {
        {"\xC3\x89*", "\xC3\xA9mile.v64 "},
        {"\xC3\x84\xC3\x96.ROM", "\xC3\xA4\xC3\xB6.rom "},
        {"\xCE\xA3.ROM", "\xCF\x83.rom "},
        {"a\\;b.v64", "a;b.v64 "},
        {"what\\?.v64", "what?.v64 "},
        {"star\\*.v64;\\;*", "star*.v64 "},
    };
    for (const auto& [Mask, Names] : Listed) {
        const TRunResult R = List({"list", std::string("--mask=") + Mask, Dir.Path()});
        EXPECT_EQ(R.ExitStatus, 0) << Mask << ": " << R.Err;
        std::string Shown;
        for (const std::string& Line : Split(R.Out, '\n')) Shown += Split(Line, '\t').front() + " ";
        EXPECT_EQ(Shown, Names) << Mask;
    }
}

} // namespace
