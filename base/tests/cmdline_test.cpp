// SPDX-License-Identifier: MIT
#include "base/cmdline.h"

#include <gtest/gtest.h>

namespace {

// One parser serves most of the tests, built on the first call and const afterwards. Its table
// mixes flags, texts and numbers, with and without a short letter; pace has an upper limit, and
// the final true of platform marks an option that may be written with one dash and is collected in
// PassOn.
const TCommandLine& Parser()
{
    static const TCommandLine P("prog",
                                {
                                    {"port", 0, TArgKind::Text},
                                    {"simulate"},
                                    {"stall-after", 0, TArgKind::Number},
                                    {"pace", 0, TArgKind::Number, 1000000000},
                                    {"quiet", 'q'},
                                    {"capture", 'c', TArgKind::Text},
                                    {"platform", 0, TArgKind::Text, UINT64_MAX, true},
                                },
                                "usage: prog [OPTION]... FILE...\n", "the whole help\n");
    return P;
}

// Writes the options in the order they are stored, repeats included, so that one string comparison
// checks names, values, order and count. A flag has an empty value and shows as "simulate=;".
std::string Given(const TParsedArgs& R)
{
    std::string S;
    for (const auto& [Name, Value] : R.Given) S += Name + "=" + Value + ";";
    return S;
}

// The bar after every word, rather than between words, tells an empty list ("") from a list
// holding one empty word ("|").
std::string Joined(const std::vector<std::string>& Words)
{
    std::string S;
    for (const std::string& W : Words) S += W + "|";
    return S;
}

TEST(CommandLine, ParsesTableOfArgumentLists)
{
    struct TCase {
        std::vector<std::string> Args;
        // The empty initialisers let a row stop early: one that gives only arguments, options and
        // operands expects nothing in PassOn, no help and no error.
        std::string Given{}, Operands{}, PassOn{};
        bool Help = false;
        std::string Error{}; // a part of the message; empty: no error
    };
    // Some rows rest on finer rules. "--port=a=b" splits at the first equals sign only. In "-qcy"
    // the q is a flag and c takes the rest, y, as its value. "--sim" fits one option, but "--p"
    // fits port, pace and platform and is refused. An option that needs a value takes the next
    // word even if that is "-platform", which then is not passed on. "--help" ends the matter
    // before the unknown "--colour" is complained about. 18446744073709551615 is the largest
    // 64-bit number, and one more must fail rather than wrap.
    const TCase Cases[] = {
        {{"--port", "lpt2", "f"}, "port=lpt2;", "f|"},
        {{"--port=lpt2", "f"}, "port=lpt2;", "f|"},
        {{"--port=a=b"}, "port=a=b;", ""},
        {{"f", "--simulate", "g"}, "simulate=;", "f|g|"},
        {{"-q", "-c", "x", "-qcy"}, "quiet=;capture=x;quiet=;capture=y;", ""},
        {{"--capture="}, "capture=;", ""},
        {{"--sim"}, "simulate=;", ""},
        {{"--", "--simulate", "-", "-q"}, "", "--simulate|-|-q|"},
        {{"-"}, "", "-|"},
        {{"--stall-after=18446744073709551615"}, "stall-after=18446744073709551615;", ""},
        {{"--stall-after", "0"}, "stall-after=0;", ""},
        {{"--pace=1000000000"}, "pace=1000000000;", ""},
        {{"-platform", "offscreen", "f"}, "platform=offscreen;", "f|", "-platform|offscreen|"},
        {{"-platform=xcb", "--platform", "wayland"},
         "platform=xcb;platform=wayland;",
         "",
         "-platform|xcb|-platform|wayland|"},
        {{"--capture", "-platform"}, "capture=-platform;", ""},
        {{"-c", "-platform"}, "capture=-platform;", ""},
        {{"-h"}, "", "", "", true},
        {{"f", "--help", "--colour"}, "", "f|", "", true},
        {{"--stall-after=18446744073709551616"}, "", "", "", false, "--stall-after takes a whole number"},
        {{"--stall-after=-1"}, "", "", "", false, "--stall-after"},
        {{"--stall-after=+1"}, "", "", "", false, "--stall-after"},
        {{"--stall-after="}, "", "", "", false, "--stall-after"},
        {{"--stall-after", "3x"}, "", "", "", false, "--stall-after"},
        {{"--stall-after= 3"}, "", "", "", false, "--stall-after"},
        {{"--pace=1000000001"}, "", "", "", false, "from 0 to 1000000000"},
        {{"--port"}, "", "", "", false, "option --port needs a value"},
        {{"-c"}, "", "", "", false, "option --capture needs a value"},
        {{"--simulate=yes"}, "", "", "", false, "option --simulate takes no value"},
        {{"--help=me"}, "", "", "", false, "option --help takes no value"},
        {{"--colour=red"}, "", "", "", false, "unknown or ambiguous option --colour"},
        {{"--p"}, "", "", "", false, "ambiguous option --p"},
        {{"-x"}, "", "", "", false, "unknown option -x"},
        {{"-style", "windows"}, "", "", "", false, "unknown option -s"},
        {{"-simulate"}, "", "", "", false, "unknown option -s"},
    };
    for (const TCase& C : Cases) {
        const TParsedArgs R = Parser().Parse(C.Args);
        const std::string Shown = Joined(C.Args);
        if (C.Error.empty()) {
            EXPECT_EQ(R.Error, "") << Shown;
        } else {
            // Only a part of the message has to match, so "unknown option -s" also accepts a
            // message that names -style in full. The other results are not compared after an
            // error.
            EXPECT_NE(R.Error.find(C.Error), std::string::npos) << Shown << " gave: " << R.Error;
            continue;
        }
        EXPECT_EQ(R.Help, C.Help) << Shown;
        // When help is asked for, the options and operands collected on the way are not compared.
        if (C.Help) continue;
        EXPECT_EQ(Given(R), C.Given) << Shown;
        EXPECT_EQ(Joined(R.Operands), C.Operands) << Shown;
        EXPECT_EQ(Joined(R.PassOn), C.PassOn) << Shown;
    }
}

// Qt's options are written with one dash: a message names an option as the user wrote it, and a
// long option with one dash that the program does not know is named whole, not by its first letter.
TEST(CommandLine, NamesOptionsAsTheyWereWritten)
{
    // A table of its own, with a text, a flag and a number that all accept one dash, so that each
    // kind of message can be checked in both spellings. The limit of 9 makes 10 the smallest
    // number out of range.
    const TCommandLine P("prog",
                         {{"quiet", 'q'},
                          {"capture", 'c', TArgKind::Text},
                          {"platform", 0, TArgKind::Text, UINT64_MAX, true},
                          {"reverse", 0, TArgKind::Flag, UINT64_MAX, true},
                          {"depth", 0, TArgKind::Number, 9, true}},
                         "usage\n", "help\n");
    // "-bogus" is named whole because its first letter is no short option, while "-qbogus" starts
    // with the known q and is read as a cluster, so the complaint is about b. "-plat" shows that
    // the one-dash spelling cannot be abbreviated. The row that starts with "-q" checks that the
    // right word is named when others come before it.
    const std::pair<std::vector<std::string>, std::string> Cases[] = {
        {{"-platform"}, "option -platform needs a value"},
        {{"--platform"}, "option --platform needs a value"},
        {{"-q", "-c", "x", "-platform"}, "option -platform needs a value"},
        {{"-reverse=yes"}, "option -reverse takes no value"},
        {{"--reverse=yes"}, "option --reverse takes no value"},
        {{"-depth", "10"}, "option -depth takes a whole number from 0 to 9, not '10'"},
        {{"-depth=x"}, "option -depth takes a whole number from 0 to 9, not 'x'"},
        {{"--depth", "10"}, "option --depth takes a whole number from 0 to 9, not '10'"},
        {{"-bogus"}, "unknown option -bogus"},
        {{"-bogus=1"}, "unknown option -bogus"},
        {{"-plat", "xcb"}, "unknown option -plat"},
        {{"-q", "-qbogus"}, "unknown option -b"},
        {{"-x"}, "unknown option -x"},
    };
    for (const auto& [Args, Error] : Cases) EXPECT_EQ(P.Parse(Args).Error, Error) << Joined(Args);

    // A flag passes on one word, and an option with a value passes on two, in the order given.
    const TParsedArgs R = P.Parse({"-reverse", "-depth", "3", "-platform", "xcb"});
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(Joined(R.PassOn), "-reverse|-depth|3|-platform|xcb|");
}

TEST(CommandLine, ValuesLastGivenWin)
{
    // The two spellings of stall-after are mixed on purpose: the later 7 must replace the 5
    // whichever way each is written.
    const TParsedArgs R = Parser().Parse({"--stall-after=5", "--port=lpt1", "--stall-after", "7"});
    EXPECT_EQ(R.Number("stall-after"), 7u);
    EXPECT_EQ(R.Text("port"), "lpt1");
    EXPECT_TRUE(R.Has("port"));
    EXPECT_FALSE(R.Has("simulate"));
    // An option that was not given yields no value at all, not an empty string.
    EXPECT_EQ(R.Text("capture"), std::nullopt);
}

// getopt keeps state between calls; a parse that ended in the middle of "-qx" must not leak
// into the next one.
TEST(CommandLine, EachParseStartsAfresh)
{
    // The error comes at x, in the middle of a cluster and with "-q" still unread, which leaves
    // the most state behind.
    EXPECT_NE(Parser().Parse({"-qx", "-q"}).Error, "");
    const TParsedArgs R = Parser().Parse({"f", "-q"});
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(Given(R), "quiet=;");
    EXPECT_EQ(Joined(R.Operands), "f|");
    // Nothing from the previous call may show here: its "-q" would appear as "quiet=;".
    EXPECT_EQ(Given(Parser().Parse({"g"})), "");
}

TEST(CommandLine, StopAtOperandLeavesTheCommandsArguments)
{
    // The final true stops parsing at the first operand. Without it "--simulate", which this table
    // lacks, would be an error instead of being left in Operands for the command.
    const TCommandLine Top("prog", {{"version"}}, "usage\n", "help\n", true);
    const TParsedArgs R = Top.Parse({"--version", "send", "--simulate", "-q"});
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(Given(R), "version=;");
    EXPECT_EQ(Joined(R.Operands), "send|--simulate|-q|");
}

TEST(CommandLine, ConcludePrintsHelpOrErrorWithTheProgramsName)
{
    TParsedArgs Fine;
    // No value means that the program should carry on; otherwise Conclude has printed something
    // and gives the exit status, 0 after help and 2 after an error.
    EXPECT_EQ(Parser().Conclude(Fine), std::nullopt);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Parser().Conclude(Parser().Parse({"--help"})), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "the whole help\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Fetching the captured text ends a capture, so both streams are captured anew for the second
    // case.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Parser().Conclude(Parser().Parse({"--colour"})), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "prog: unknown or ambiguous option --colour\nusage: prog [OPTION]... FILE...\n");
}

TEST(CommandLine, ParseUnsignedRejectsWhatDoesNotFit)
{
    EXPECT_EQ(ParseUnsigned("0"), 0u);
    EXPECT_EQ(ParseUnsigned("007"), 7u);
    EXPECT_EQ(ParseUnsigned("18446744073709551615"), UINT64_MAX);
    // Signs and spaces are refused even where the number itself would fit, as in "-0" and "1 ".
    // The long one is 2^64, one past the largest value.
    for (const char* Bad : {"", "-0", "+1", " 1", "1 ", "0x10", "18446744073709551616", "1e3"})
        EXPECT_EQ(ParseUnsigned(Bad), std::nullopt) << Bad;
    // The limit is inclusive: 9 passes and 10 does not.
    EXPECT_EQ(ParseUnsigned("10", 9), std::nullopt);
    EXPECT_EQ(ParseUnsigned("9", 9), 9u);
}

} // namespace
