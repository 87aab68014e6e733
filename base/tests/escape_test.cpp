// SPDX-License-Identifier: MIT
#include "base/escape.h"

#include <gtest/gtest.h>

#include "testsupport/unescape.h"

namespace {

TEST(EscapeName, HidesWhatIsNotPrintableUtf8AndGivesBackTheBytes)
{
    const std::pair<std::string, std::string> Cases[] = {
        {"game.v64", "game.v64"},
        {"back\\slash", "back\\\\slash"},
        {"\\x41", "\\\\x41"},
        {"tab\there\nnew", "tab\\x09here\\x0Anew"},
        {"del\x7f", "del\\x7F"},
        {"bad\xff.v64", "bad\\xFF.v64"},
        {"bad\xfe.v64", "bad\\xFE.v64"},
        {"nel\xc2\x85", "nel\\xC2\\x85"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\xC2\\x9B31m"},
        {"esc\x1b[31m", "esc\\x1B[31m"},
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\xE2\\x80\\xA8ps\\xE2\\x80\\xA9"},
        {"stra\xc3\x9f"
         "e",
         "stra\xc3\x9f"
         "e"},
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
        {"pad\xf0\x9f\x8e\xae", "pad\xf0\x9f\x8e\xae"},
        {"overlong\xc0\xaf", "overlong\\xC0\\xAF"},
        {"surrogate\xed\xa0\x80", "surrogate\\xED\\xA0\\x80"},
        {"beyond\xf4\x90\x80\x80", "beyond\\xF4\\x90\\x80\\x80"},
        {"cut\xe2\x80", "cut\\xE2\\x80"},
        {"lone\x80"
         "a",
         "lone\\x80a"},
        {std::string("nul\0", 4), "nul\\x00"},
        // The format characters (Cf), which reorder, hide or join text, or show nothing; their
        // neighbours stay, and so do a visible space, an unassigned code and a mark beside them.
        {"rtl\xe2\x80\xaegnp.v64", "rtl\\xE2\\x80\\xAEgnp.v64"},
        {"\xe2\x80\x8e\xe2\x80\x8f", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "\\xE2\\x80\\xAA\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"arabic\xd8\x9cmark", "arabic\\xD8\\x9Cmark"},          // U+061C
        {"soft\xc2\xadhyphen", "soft\\xC2\\xADhyphen"},          // U+00AD
        {"zero\xe2\x80\x8bwidth", "zero\\xE2\\x80\\x8Bwidth"},   // U+200B
        {"word\xe2\x81\xa0joiner", "word\\xE2\\x81\\xA0joiner"}, // U+2060
        {"\xef\xbb\xbf"
         "bom\xef\xbb\xbf",
         "\\xEF\\xBB\\xBFbom\\xEF\\xBB\\xBF"},              // U+FEFF
        {"tag\xf3\xa0\x81\x81", "tag\\xF3\\xA0\\x81\\x81"}, // U+E0041
        {"\xd8\x80\xdb\x9d\xdc\x8f\xf0\x91\x82\xbd",
         "\\xD8\\x80\\xDB\\x9D\\xDC\\x8F\\xF0\\x91\\x82\\xBD"}, // prepended marks
        {"\xe2\x80\x8dx\xe2\x80\xafx\xe2\x81\xa5x\xe2\x81\xaax\xcc\x81",
         "\\xE2\\x80\\x8Dx\xe2\x80\xafx\xe2\x81\xa5x\\xE2\\x81\\xAAx\xcc\x81"},
        {"", ""},
    };
    for (const auto& [Raw, Shown] : Cases) {
        const std::string Escaped = EscapeName(Raw);
        EXPECT_EQ(Escaped, Shown);
        EXPECT_EQ(Unescape(Escaped), Raw) << Shown;
    }
}

TEST(EscapeName, ChosenAsciiBytesToo)
{
    // Holds both special characters: the quote is written in hex because it was asked for, while
    // the final backslash is still doubled.
    const std::string Raw = "say \"hi\"\\";
    const std::string Escaped = EscapeName(Raw, "\"");
    EXPECT_EQ(Escaped, "say \\x22hi\\x22\\\\");
    EXPECT_EQ(Unescape(Escaped), Raw);
}

} // namespace

namespace {

// What a terminal shows, measured by the columns it gives each printed character.
TEST(TerminalColumns, WideTwoMarksNoneEscapesWhatTheyPrint)
{
    const std::pair<std::string, std::size_t> Cases[] = {
        {"game.v64", 8},
        {"\xe3\x82\xbc\xe3\x83\xab\xe3\x83\x80", 6},  // katakana, wide
        {"\xef\xbc\xa1\xef\xbc\xa2", 4},              // fullwidth A B
        {"\xea\xb0\x80", 2},                          // Hangul syllable
        {"\xe1\x84\x80\xe1\x85\xa1", 2},              // loose jamo: the vowel joins the consonant
        {"\xf0\x9f\x8e\xae", 2},                      // emoji
        {"\xf0\xa0\x80\x80", 2},                      // CJK beyond U+FFFF
        {"e\xcc\x81\xcc\xa3", 1},                     // base and two marks
        {"\xd0\x98\xd2\x88", 1},                      // enclosing mark
        {"\xc3\xa9\xce\xa3\xd0\x96", 3},              // narrow letters beyond ASCII
        {"\xe0\xa4\x95\xe0\xa4\xbe", 2},              // Devanagari ka and its spacing vowel sign
        {"\\x1B\\xE2\\x80\\xAE", 16},                 // escapes, as printed
    };
    for (const auto& [Printed, Columns] : Cases) EXPECT_EQ(PrintedColumns(Printed), Columns) << Printed;
}

// A name shortened to fit: whole characters and whole escapes only, marks kept with their base.
TEST(EscapeNameWithin, CutsBetweenPrintedCharactersNeverInsideOne)
{
    struct TCase {
        std::string Raw;
        std::size_t Columns;
        std::string Shown;
        std::size_t Used;
    };
    const std::string Ze = "\xe3\x82\xbc"; // wide
    const TCase Cases[] = {
        {"game.v64", 20, "game.v64", 8},
        {"game.v64", 4, "game", 4},
        {Ze + Ze + Ze, 5, Ze + Ze, 4},
        {Ze + Ze + Ze, 1, "", 0},
        {"ab" + Ze, 3, "ab", 2},
        {"e\xcc\x81x", 1, "e\xcc\x81", 1},
        {"ab\xe2\x80\xae" "c", 5, "ab", 2},
        {"ab\xe2\x80\xae" "c", 14, "ab\\xE2\\x80\\xAE", 14},
        {"a\xff" "b", 4, "a", 1},
        {"a\\b", 2, "a", 1},
        {"a\\b", 3, "a\\\\", 3},
        {"", 10, "", 0},
    };
    for (const auto& C : Cases) {
        std::size_t Used = 99;
        EXPECT_EQ(EscapeNameWithin(C.Raw, C.Columns, Used), C.Shown) << C.Raw << " in " << C.Columns;
        EXPECT_EQ(Used, C.Used) << C.Raw << " in " << C.Columns;
    }
}

} // namespace
