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

// list of Directory, so that a file without read permission cannot be read: a run by root keeps
// root's powers, so there the program runs with none (setpriv clears the bounding set).
TRunResult ListWithoutPowers(const std::string& Directory)
{
    // For an ordinary user the file's mode is enough to stop the read.
    if (::geteuid() != 0) return List({"list", Directory});
    return RunProgram("setpriv",
                      {"--bounding-set=-all", "--inh-caps=-all", SKARVELLO_CLI, "list", Directory});
}

// A separator at the end adds no empty part, so "a\nb\n" gives two lines, and empty text gives
// none. An empty part between two separators is kept, so fields hold their positions.
std::vector<std::string> Split(const std::string& Text, char At)
{
    std::vector<std::string> Parts;
    std::string Part;
    std::istringstream In(Text);
    while (std::getline(In, Part, At)) Parts.push_back(Part);
    return Parts;
}

// Each name is written, listed, unescaped and collected again. The names are picked to collide or
// break a line if handled loosely: they differ only in case or in one invalid byte, or hold tabs,
// newlines, terminal controls and a literal backslash sequence.
TEST(CliList, ExactNamesComeBackFromTheOutput)
{
    TScratchDir Dir;
    // Some literals are split because a hex escape takes in all the hex digits that follow: "\x9f"
    // directly before "e" would be read as one longer escape.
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
    // With the same game name in all of them, only the file name can tell the rows apart.
    for (const std::string& Name : Names)
        Dir.Write(Name, MakeImage(TByteOrder::Unit, "SAME NAME           "));
    const TRunResult R = List({"list", Dir.Path()});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    const std::vector<std::string> Lines = Split(R.Out, '\n');
    // A newline let through from a name would add a line here, and a tab would add a field in the
    // check below.
    ASSERT_EQ(Lines.size(), Names.size()) << R.Out;
    std::set<std::string> Recovered;
    for (const std::string& Line : Lines) {
        const std::vector<std::string> Fields = Split(Line, '\t');
        ASSERT_EQ(Fields.size(), 4u) << Line;
        EXPECT_EQ(Fields[1], "SAME NAME           ");
        EXPECT_EQ(Fields[3], "v64");
        // Nothing a terminal acts on, nothing a line splitter breaks at.
        for (const unsigned char C : Fields[0]) EXPECT_TRUE(C >= 0x20 && C != 0x7F) << Fields[0];
        // These sequences consist of bytes above 0x7F, which the loop above lets pass, so the two
        // control characters and the line separator are looked for by themselves.
        EXPECT_EQ(Fields[0].find("\xc2\x85"), std::string::npos);
        EXPECT_EQ(Fields[0].find("\xc2\x9b"), std::string::npos);
        EXPECT_EQ(Fields[0].find("\xe2\x80\xa8"), std::string::npos);
        Recovered.insert(Unescape(Fields[0]));
    }
    // Two names shown alike would fall together in the set and leave it smaller than the list.
    EXPECT_EQ(Recovered, std::set<std::string>(Names.begin(), Names.end()));
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "bad\\xFF.v64\tSAME NAME           \t0 MBit\tv64"),
              Lines.end())
        << R.Out;
}

// The window's order and texts, byte for byte: accents beside their bare letters whether
// precomposed or decomposed, Greek sigmas, sharp s, Hangul syllables and their jamo, stray
// bytes, a byte-order mark and other format characters in names; game names in the code page's
// capitals; an unreadable file's error text.
TEST(CliList, TrickyNamesInTheWindowsOrderWithItsTexts)
{
    TScratchDir Dir;
    // Each game name fills 20 bytes. The first one holds code page 1252 bytes with and without a
    // capital: 0xE9 must become the UTF-8 pair C3 89, 0xDF stays a sharp s as C3 9F, and 0x81,
    // which has no character there, comes out escaped as \xC2\x81.
    const struct {
        std::string Name, GameName;
    } Files[] = {
        {"ete.v64", "\xFF\x9A\x81\xDF\xE9\xB5 cp1252 \x80\x8C\x9F\xA0x "},
        {"\xC3\xA9t\xC3\xA9.v64", "precomposed         "},
        {"e\xCC\x81t\xC3\xA9.v64", "decomposed          "},
        {"Ete.v64", "capital             "},
        {"\xCE\xA3\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1.v64", "sigma               "},
        {"\xCF\x83\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1\xCF\x82.v64", "final sigma         "},
        {"stra\xC3\x9F"
         "e.v64",
         "sharp s             "},
        {"strasse.v64", "ss                  "},
        {"\xED\x95\x9C.v64", "hangul              "},
        {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB.v64", "jamo                "},
        {"bad\xFF.v64", "stray byte          "},
        {"\xEF\xBB\xBF"
         "bom.v64",
         "bom                 "},
        {"rtl\xE2\x80\xAEgnp.v64", "format control      "},
    };
    for (const auto& F : Files) Dir.Write(F.Name, MakeImage(TByteOrder::Unit, F.GameName));
    // Mode 0 makes this the one file that cannot be read.
    ASSERT_EQ(::chmod(Dir.Write("locked.v64", "x").c_str(), 0), 0);
    const TRunResult R = ListWithoutPowers(Dir.Path());
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Err, "1 file could not be read.\n");
    // The files were written in another order than this, so the rows prove the sorting. The
    // unreadable file keeps its place by name, with the error text in the game name's column and
    // dashes for size and byte order.
    EXPECT_EQ(R.Out,
              "bad\\xFF.v64\tSTRAY BYTE          \t0 MBit\tv64\n"
              "Ete.v64\tCAPITAL             \t0 MBit\tv64\n"
              "ete.v64\t\xC5\xB8\xC5\xA0\\xC2\\x81\xC3\x9F\xC3\x89\xC2\xB5 CP1252 "
              "\xE2\x82\xAC\xC5\x92\xC5\xB8\xC2\xA0X "
              "\t0 MBit\tv64\n"
              "e\xCC\x81t\xC3\xA9.v64\tDECOMPOSED          \t0 MBit\tv64\n"
              "\xC3\xA9t\xC3\xA9.v64\tPRECOMPOSED         \t0 MBit\tv64\n"
              "locked.v64\tBAD SHIT (ERROR 13: Permission denied)\t-- MBIT\t-\n"
              "rtl\\xE2\\x80\\xAEgnp.v64\tFORMAT CONTROL      \t0 MBit\tv64\n"
              "strasse.v64\tSS                  \t0 MBit\tv64\n"
              "stra\xC3\x9F"
              "e.v64\tSHARP S             \t0 MBit\tv64\n"
              "\xCE\xA3\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1.v64\tSIGMA               \t0 MBit\tv64\n"
              "\xCF\x83\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1\xCF\x82.v64\tFINAL SIGMA         \t0 MBit\tv64\n"
              "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB.v64\tJAMO                \t0 MBit\tv64\n"
              "\xED\x95\x9C.v64\tHANGUL              \t0 MBit\tv64\n"
              "\\xEF\\xBB\\xBFbom.v64\tBOM                 \t0 MBit\tv64\n");
}

TEST(CliList, ByteOrderField)
{
    TScratchDir Dir;
    Dir.Write("a.v64", MakeImage(TByteOrder::Unit, "UNIT ORDER          "));
    Dir.Write("b.v64", MakeImage(TByteOrder::Big, "BIG ORDER           "));
    Dir.Write("c.v64", MakeImage(TByteOrder::Little, "LITTLE ORDER        "));
    Dir.Write("d.v64", MakeImage(TByteOrder::Other, "OTHER               "));
    // Only the first two bytes of a known four-byte start, so the order stays undecided and the
    // field is a dash.
    Dir.Write("e.v64", "\x37\x80");
    const TRunResult R = List({"list", Dir.Path()});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    std::string Orders;
    // The byte order is the last field; the rows come sorted by name, so the orders read from
    // a.v64 to e.v64. A dash is no error, as the status of 0 shows.
    for (const std::string& Line : Split(R.Out, '\n')) Orders += Split(Line, '\t').back() + " ";
    EXPECT_EQ(Orders, "v64 z64 n64 - - ");
}

// A file the probe cannot read still has its row; the status and one line say so.
TEST(CliList, UnreadableFilesFailWithACount)
{
    TScratchDir Dir;
    Dir.Write("a.v64", MakeImage(TByteOrder::Unit, "FINE                "));
    // Two files, so that the plural of the message is tested; the test above has the singular.
    for (const char* Name : {"b.v64", "c.v64"}) ASSERT_EQ(::chmod(Dir.Write(Name, "x").c_str(), 0), 0);
    const TRunResult R = ListWithoutPowers(Dir.Path());
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Err, "2 files could not be read.\n");
    const std::vector<std::string> Lines = Split(R.Out, '\n');
    ASSERT_EQ(Lines.size(), 3u) << R.Out;
    EXPECT_EQ(Lines[0], "a.v64\tFINE                \t0 MBit\tv64");
    // Only the start is compared: the error number is fixed, the system's wording after it is left
    // open.
    EXPECT_EQ(Lines[1].rfind("b.v64\tBAD SHIT (ERROR 13: ", 0), 0u) << Lines[1];
}

TEST(CliList, MaskPatternsAreTrimmedAndNoneMayBeEmpty)
{
    TScratchDir Dir;
    // One byte is no image, but the file is listed all the same, as the mask looks at names only.
    for (const char* Name : {"a.v64", "b.pal", "c.jap"}) Dir.Write(Name, "x");
    // Blanks around a pattern are dropped and case is ignored, so " *.JAP " finds c.jap. A mask
    // that matches nothing is a success with empty output, not an error.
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
    // One empty pattern spoils the whole mask, even beside good ones: "*.v64;" has an empty second
    // pattern and is refused with status 2 before any row is printed. The mask is a separate
    // argument here and joined with "=" above, so both forms are used.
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
    // Each name that should be found has a neighbour that looser matching would find too: a bare
    // letter beside the accented one, what1 beside what?, starx beside star*.
    for (const char* Name :
         {"\xC3\xA9mile.v64", "emile.v64", "\xC3\xA4\xC3\xB6.rom", "ao.rom", "\xCF\x83.rom", "s.rom",
          "a;b.v64", "b.v64", "what?.v64", "what1.v64", "star*.v64", "starx.v64"})
        Dir.Write(Name, "x");
    // If the backslash did not protect the semicolon, "a\;b.v64" would split in two and list
    // b.v64. The last mask is two patterns: the name with a real star, and names that begin with a
    // semicolon, of which there are none.
    const std::pair<const char*, const char*> Listed[] = {
        {"\xC3\x89*", "\xC3\xA9mile.v64 "}, {"\xC3\x84\xC3\x96.ROM", "\xC3\xA4\xC3\xB6.rom "},
        {"\xCE\xA3.ROM", "\xCF\x83.rom "},  {"a\\;b.v64", "a;b.v64 "},
        {"what\\?.v64", "what?.v64 "},      {"star\\*.v64;\\;*", "star*.v64 "},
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
