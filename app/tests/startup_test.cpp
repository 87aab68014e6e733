// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include <gtest/gtest.h>

#include <ostream>

#include "device/simoptiontable.h"
#include "forms/delivery.h"

// As the helper's arguments, when a comparison fails.
static void PrintTo(const TSimOptions& Options, std::ostream* Out)
{
    *Out << "{";
    // The space before each word makes an empty list print as "{ }".
    for (const std::string& Word : SimArguments(Options)) *Out << " " << Word;
    *Out << " }";
}

namespace {

// The same two steps main takes before it looks for a display, so every case passes through the
// real option table and getopt.
TStartPlan Plan(const std::vector<std::string>& Args) { return PlanStart(SkarvelloCommandLine().Parse(Args)); }

// Every word ends in a space, so text streamed after the result needs none of its own in front.
std::string Shown(const std::vector<std::string>& Args)
{
    std::string S;
    for (const std::string& A : Args) S += A + " ";
    return S;
}

TEST(Startup, TheOptionsDecideTheRunAndTheSimulation)
{
    struct TCase {
        std::vector<std::string> Args;
        TStartAction Action;
        // Compared for Run cases only; the rows that end otherwise leave it at the default.
        TSimMode Mode = TSimMode::Unit;
    };
    // The rows also fix which outcome wins. Help is settled before the simulation options are
    // read, while those are read before --version is looked at: "--simulate --version" gives
    // Version, but "--version --no-port" is a usage error. "-platform" alone fails in the parser,
    // whereas "extra" parses as an operand and is refused by PlanStart.
    const TCase Cases[] = {
        {{"--simulate"}, TStartAction::Run},
        {{"--simulate", "--absent"}, TStartAction::Run, TSimMode::Absent},
        {{"--no-port", "--simulate"}, TStartAction::Run, TSimMode::NoPort},
        {{"--simulate", "--stall-after=18"}, TStartAction::Run, TSimMode::StallAfter},
        {{"--simulate", "--pace=1000"}, TStartAction::Run},
        {{"-platform", "offscreen", "--simulate", "--no-port", "--pace", "1000"},
         TStartAction::Run,
         TSimMode::NoPort},
        {{"--help"}, TStartAction::Help},
        {{"-h", "--simulate"}, TStartAction::Help},
        {{"--version"}, TStartAction::Version},
        {{"--simulate", "--version"}, TStartAction::Version},
        {{"--bogus"}, TStartAction::UsageError},
        {{"-platform"}, TStartAction::UsageError},
        {{"extra"}, TStartAction::UsageError},
        {{"--absent"}, TStartAction::UsageError},
        {{"--pace=1000"}, TStartAction::UsageError},
        {{"--simulate", "--absent", "--stall-after=3"}, TStartAction::UsageError},
        {{"--version", "--no-port"}, TStartAction::UsageError},
        // The helper would refuse it at every delivery.
        {{"--simulate", "--pace=1000000001"}, TStartAction::UsageError},
    };
    for (const TCase& C : Cases) {
        const TStartPlan P = Plan(C.Args);
        EXPECT_EQ(P.Action, C.Action) << Shown(C.Args);
        // Holds both ways: a usage error has a message to print, and no other outcome carries one.
        EXPECT_EQ(P.Action == TStartAction::UsageError, !P.Error.empty()) << Shown(C.Args) << P.Error;
        if (C.Action == TStartAction::Run) {
            EXPECT_TRUE(P.Simulate) << Shown(C.Args);
            EXPECT_EQ(P.Mode, C.Mode) << Shown(C.Args);
        }
    }
    // Qt's options are named as they are written.
    EXPECT_EQ(Plan({"-platform"}).Error, "option -platform needs a value");
    // getopt reads this as a cluster of one-letter options and stops at 'r'. UnknownOption sees
    // that the letter is the first of a longer word and names the whole word instead of "-r".
    EXPECT_EQ(Plan({"-reverse"}).Error, "unknown option -reverse");
    EXPECT_EQ(Plan({"--pace=1000"}).Error, "--absent, --no-port, --stall-after and --pace need --simulate");
    EXPECT_EQ(Plan({"--simulate", "--no-port", "--absent"}).Error,
              "--absent, --no-port and --stall-after exclude each other");

    // One value stands in a word of its own and one is joined with '=', so both spellings are
    // read.
    const TStartPlan Paced = Plan({"--simulate", "--stall-after", "18", "--pace=1000"});
    EXPECT_EQ(Paced.StallAfter, 18u);
    EXPECT_EQ(Paced.Pace, 1000u);
    // A pace that was not given stays empty, which keeps it distinct from every number.
    EXPECT_EQ(Plan({"--simulate"}).Pace, std::nullopt);
    EXPECT_FALSE(Plan({}).Simulate);
}

// Each simulation option the window is started with reaches the helper of every delivery:
// read as the window reads it, written into the helper's command line, and read from there, it
// is what it was. One that the helper's command line leaves out or writes wrongly comes back
// different.
TEST(Startup, EverySimulationOptionReachesTheDeliveryHelper)
{
    const TDeliveryChoice Choice{"lpt2", true};
    // Walks the table itself, so an option added there is tested here without a new case.
    for (const TSimOption& Option : SimOptionTable()) {
        const std::string Name = "--" + Option.Spec.Name;
        std::vector<std::string> Given{"--simulate"};
        // A flag goes bare, because getopt refuses a value on it; every other option gets 7, which
        // it must accept for the plan to be Run. In the pass for --simulate the word is already
        // there and is not repeated.
        if (Name != "--simulate") Given.push_back(Name + (Option.Spec.Kind == TArgKind::Flag ? "" : "=7"));
        const TStartPlan Started = Plan(Given);
        ASSERT_EQ(Started.Action, TStartAction::Run) << Shown(Given) << Started.Error;
        const TSimOptions& Chosen = Started;
        if (Name != "--simulate") {
            // An option that left the settings equal to SimulatedDelivery() could get lost on its
            // way to the helper and the last comparison would still hold, so each must first make
            // a difference.
            EXPECT_NE(Chosen, SimulatedDelivery()) << Name << " changes nothing";
        }

        const std::vector<std::string> Helper = TDelivery("/usr/bin/skarvello-cli", Chosen).Arguments(Choice, "a.v64");
        // The helper's own words aside, the simulation's read as the window reads them.
        std::vector<std::string> Simulation;
        // Words that are not simulation options must go, since the window's parser could refuse
        // them or take them as operands. The '=' in the second test keeps a name from matching a
        // longer one that begins with it. A value written as a separate word would be dropped
        // here, and the second plan would then fail.
        for (const std::string& Word : Helper)
            for (const TSimOption& Known : SimOptionTable())
                if (Word == "--" + Known.Spec.Name || Word.starts_with("--" + Known.Spec.Name + "="))
                    Simulation.push_back(Word);
        const TStartPlan Again = Plan(Simulation);
        ASSERT_EQ(Again.Action, TStartAction::Run) << Shown(Helper) << Again.Error;
        // The cast leaves Action and Error out of the comparison and picks the PrintTo above for
        // the failure message.
        EXPECT_EQ(static_cast<const TSimOptions&>(Again), Chosen) << Shown(Given) << "-> " << Shown(Helper);
    }
    // The window's real-port run writes none.
    for (const std::string& Word : TDelivery("/usr/bin/skarvello-cli", Plan({})).Arguments(Choice, "a.v64"))
        for (const TSimOption& Known : SimOptionTable())
            EXPECT_FALSE(Word.starts_with("--" + Known.Spec.Name)) << Word;
}

// Where the windows go, decided before Qt would abort without a display.
TEST(Startup, TheWindowsGoWhereADisplayAnswersOrTheProgramSaysWhy)
{
    const std::string Live = ":4";           // the one X display that answers
    const std::string LiveWayland = "wl-up"; // the one compositor that answers
    struct TCase {
        const char* Name;
        TDisplayEnv Env;
        std::vector<std::string> Args;
        std::string Platform; // set for Qt; empty: Qt's own choice
        const char* Refusal;  // a part of the line; nullptr: it runs
        std::string Tried;    // the displays asked about, in order
    };
    // In "wayland;xcb, neither" both plug-ins are probed in list order, giving "wwl-gone x:9 ".
    // With "wayland;offscreen" nothing is probed, as one entry that needs no display server
    // settles it. "Wayland with a dead X" expects a platform and a refusal together, because xcb
    // is chosen before the X server is asked.
    const TCase Cases[] = {
        {"no display at all", {}, {}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set", ""},
        {"a dead DISPLAY", {":9", "", "", ""}, {}, "", "cannot open the X display \":9\"", "x:9 "},
        {"a live DISPLAY", {Live, "", "", ""}, {}, "", nullptr, "x:4 "},
        {"-display over a dead DISPLAY", {":9", "", "", ""}, {"-display", Live}, "", nullptr, "x:4 "},
        {"Wayland with -display", {"", "wayland-0", "wayland", ""}, {"-display", Live}, "xcb", nullptr, "x:4 "},
        {"Wayland with QT_QPA_PLATFORM offscreen", {"", "wayland-0", "", "offscreen"}, {}, "", nullptr, ""},
        {"Wayland with XWayland", {Live, "wayland-0", "", ""}, {}, "xcb", nullptr, "x:4 "},
        {"Wayland without X", {"", "wayland-0", "", ""}, {}, "", "Wayland session has no X server", ""},
        {"a Wayland session by its type", {"", "", "wayland", ""}, {}, "", "Wayland session has no X server", ""},
        {"Wayland with a dead X", {":9", "wayland-0", "", ""}, {}, "xcb", "cannot open the X display", "x:9 "},
        {"-platform xcb without DISPLAY", {"", "wayland-0", "", ""}, {"-platform", "xcb"}, "", "DISPLAY is not set", ""},
        {"QT_QPA_PLATFORM xcb, dead", {":9", "", "", "xcb:nograb"}, {}, "", "cannot open", "x:9 "},
        {"-platform xcb over QT_QPA_PLATFORM wayland", {Live, LiveWayland, "", "wayland"}, {"-platform", "xcb"}, "", nullptr, "x:4 "},
        {"-platform offscreen, no display", {}, {"-platform", "offscreen"}, "", nullptr, ""},
        {"a fallback list", {}, {"-platform", "xcb;offscreen"}, "", nullptr, ""},
        {"controls in the name", {"\x1b[2J", "", "", ""}, {}, "", "\"\\x1B[2J\"", "x\x1b[2J "},
        // Asked for Wayland, Qt's plug-in finds the compositor or aborts, whatever DISPLAY says.
        {"-platform wayland, a compositor", {"", LiveWayland, "", ""}, {"-platform", "wayland"}, "", nullptr, "wwl-up "},
        {"-platform wayland, none", {Live, "wl-gone", "wayland", ""}, {"-platform", "wayland"}, "",
         "no Wayland compositor answers at \"wl-gone\"", "wwl-gone "},
        {"QT_QPA_PLATFORM wayland, no WAYLAND_DISPLAY", {Live, "", "", "wayland"}, {}, "",
         "no Wayland compositor answers at \"wayland-0\"", "w "},
        {"QT_QPA_PLATFORM wayland, a dead DISPLAY", {":9", "", "", "wayland"}, {}, "", "at \"wayland-0\";", "w "},
        {"-platform wayland-egl over xcb", {Live, "", "", "xcb"}, {"-platform", "wayland-egl"}, "",
         "no Wayland compositor", "w "},
        {"-platform wayland over offscreen", {"", "wl-gone", "", "offscreen"}, {"-platform", "wayland"}, "",
         "no Wayland compositor", "wwl-gone "},
        {"wayland;xcb, X answers", {Live, "wl-gone", "", "wayland;xcb"}, {}, "", nullptr, "wwl-gone x:4 "},
        {"wayland;xcb, neither", {":9", "wl-gone", "", "wayland;xcb"}, {}, "",
         "at \"wl-gone\" and no X server at \":9\"", "wwl-gone x:9 "},
        {"xcb;wayland, no DISPLAY", {"", "wl-gone", "", "xcb;wayland"}, {}, "", "and DISPLAY is not set", "wwl-gone "},
        {"wayland;offscreen", {"", "wl-gone", "", "wayland;offscreen"}, {}, "", nullptr, ""},
    };
    for (const TCase& C : Cases) {
        std::string Tried;
        // The probes log a letter, the name and a space, so a compositor asked for with an empty
        // name shows as "w " and differs from no probe at all. The environment comes from the case
        // too, so the session running the test has no influence.
        const TDisplayProbes Probes{[&](const std::string& D) {
                                        Tried += "x" + D + " ";
                                        return D == Live;
                                    },
                                    [&](const std::string& D) {
                                        Tried += "w" + D + " ";
                                        return D == LiveWayland;
                                    }};
        const TDisplayPlan P = PlanDisplay(SkarvelloCommandLine().Parse(C.Args), C.Env, Probes);
        EXPECT_EQ(Tried, C.Tried) << C.Name;
        EXPECT_EQ(P.Platform, C.Platform) << C.Name;
        if (!C.Refusal) {
            EXPECT_EQ(P.Refusal, "") << C.Name;
            // A null Refusal must not reach find below.
            continue;
        }
        EXPECT_NE(P.Refusal.find(C.Refusal), std::string::npos) << C.Name << ": " << P.Refusal;
        // One line that says what to do instead.
        EXPECT_EQ(P.Refusal.find('\n'), std::string::npos) << C.Name;
        EXPECT_NE(P.Refusal.find("-display"), std::string::npos) << C.Name;
        EXPECT_NE(P.Refusal.find("skarvello-cli"), std::string::npos) << C.Name;
    }
}

TEST(Startup, ADisplayWithoutAnXServerDoesNotAnswer)
{
    // These are the real probes. xcb_connect returns an object even on failure, so the second call
    // also passes through the disconnect of the first one's failed connection.
    EXPECT_FALSE(XServerAnswers(":65000"));
    EXPECT_FALSE(XServerAnswers("no such display"));
    // Needs WAYLAND_SOCKET unset, since CompositorAnswers otherwise returns true without
    // connecting.
    EXPECT_FALSE(CompositorAnswers("/nonexistent/wayland-skarvello-test"));
}

// The windows at the asked scale, or at the largest of the steps that fits the screen.
TEST(Startup, TheScaleIsCutToTheLargestStepThatFits)
{
    // In the program's own pixels; at scale 2 it takes 1222x838 device pixels, the free area of
    // the "exactly fits" row.
    const TPixelSize Main{611, 419};
    struct TCase {
        const char* Name;
        double Asked;
        TPixelSize Free;
        std::optional<double> Used;
    };
    // On 1280x800, scale 2 needs a height of 838, while 1.75 needs 1069.25x733.25 and fits. For
    // 1.6 on 800x600 the steps 2 and 1.75 are passed over as not below the asked scale, 1.5 needs
    // a width of 916.5, and 1.25 needs 763.75. The "a pixel short" row shows that the hundredth of
    // a pixel's leeway does not cover a whole one.
    const TCase Cases[] = {
        {"2 on 1280x800", 2, {1280, 800}, 1.75},
        {"2 on 1280x800 less a panel", 2, {1280, 770}, 1.75},
        {"1.5 on 800x600", 1.5, {800, 600}, 1.25},
        {"2 on 1920x1080 fits", 2, {1920, 1080}, std::nullopt},
        {"exactly fits", 2, {1222, 838}, std::nullopt},
        {"a pixel short", 2, {1221, 838}, 1.75},
        {"between steps", 1.6, {800, 600}, 1.25},
        {"above the steps", 3, {1280, 1024}, 2},
        {"nothing fits", 1.5, {640, 480}, 1},
        {"1 never shrinks", 1, {640, 480}, std::nullopt},
        {"below 1 untouched", 0.75, {320, 240}, std::nullopt},
    };
    // Exact comparison works because every step is a multiple of a quarter, which a double holds
    // exactly.
    for (const TCase& C : Cases) EXPECT_EQ(FittingScale(C.Asked, Main, C.Free), C.Used) << C.Name;
}

} // namespace
