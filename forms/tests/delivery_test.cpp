// SPDX-License-Identifier: MIT
// The helper's command line that a delivery from the window makes, for each preference and
// each start-up option.
#include <QSettings>
#include <gtest/gtest.h>

#include <cerrno>

#include "forms/delivery.h"
#include "forms/prefs.h"
#include "testsupport/scratchdir.h"

namespace {

// Folds the argument vector into one line, so that a case checks the words, their number and their
// order in a single comparison. A space goes in front of a word only once S holds something, so
// the line has none at its start.
std::string Joined(const std::vector<std::string>& Words)
{
    std::string S;
    for (const std::string& W : Words) S += (S.empty() ? "" : " ") + W;
    return S;
}

TEST(Delivery, TheHelpersCommandLineFollowsThePreferencesAndTheOptions)
{
    TDeliveryOptions Real;
    TDeliveryOptions Simulated;
    Simulated.Simulate = true;
    // These copies are taken after Simulate is set, so each starts as a simulated delivery and the
    // lines below add the one thing that sets it apart.
    TDeliveryOptions Absent = Simulated, NoPort = Simulated, Stall = Simulated, Paced = Simulated;
    Absent.Mode = TSimMode::Absent;
    NoPort.Mode = TSimMode::NoPort;
    Stall.Mode = TSimMode::StallAfter;
    Stall.StallAfter = 4096;
    Paced.Pace = 1000;
    // Copied after Stall has its mode and its 4096 bytes, so the expected line carries
    // --stall-after=4096 and then --pace=3000.
    TDeliveryOptions StallPaced = Stall;
    StallPaced.Pace = 3000;
    const struct {
        TDeliveryOptions Options;
        TDeliveryChoice Choice;
        const char* Expected;
    } Cases[] = {
        {Real, {"lpt1", false}, "send --events --quiet --port=lpt1 -- -game.v64"},
        {Real, {"lpt2", false}, "send --events --quiet --port=lpt2 -- -game.v64"},
        {Real, {"0xD010", false}, "send --events --quiet --port=0xD010 -- -game.v64"},
        {Real, {"lpt1", true}, "send --events --quiet --port=lpt1 --to-unit-order -- -game.v64"},
        {Simulated, {"lpt1", false}, "send --events --quiet --port=lpt1 --simulate -- -game.v64"},
        {Absent, {"lpt2", false}, "send --events --quiet --port=lpt2 --simulate --absent -- -game.v64"},
        {NoPort, {"0xE800", true},
         "send --events --quiet --port=0xE800 --to-unit-order --simulate --no-port -- -game.v64"},
        {Stall, {"lpt1", false}, "send --events --quiet --port=lpt1 --simulate --stall-after=4096 -- -game.v64"},
        {Paced, {"lpt1", false}, "send --events --quiet --port=lpt1 --simulate --pace=1000 -- -game.v64"},
        {StallPaced, {"lpt1", false},
         "send --events --quiet --port=lpt1 --simulate --stall-after=4096 --pace=3000 -- -game.v64"},
    };
    for (const auto& C : Cases) {
        const TDelivery D("/usr/bin/skarvello-cli", C.Options);
        // A name that looks like an option stays a file name.
        EXPECT_EQ(Joined(D.Arguments(C.Choice, "-game.v64")), C.Expected);
    }
}

} // namespace

namespace {

// The stored port a delivery goes to: what the settings file says, LPT1 where it names none.
TEST(Delivery, TheStoredPortIsReadAsThePreferencesWroteIt)
{
    TScratchDir Settings;
    // Has to come before the first OpenSettings: the path applies to settings objects made after
    // the call, and to the whole process.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(Settings.Path()));
    // A null first member stands for no stored port. Blanks are trimmed and the hexadecimal digits
    // come back as capitals, so " 0xe800 " reads as "0xE800"; the address 0xD011 and the word COM1
    // fall back to lpt1.
    const std::pair<const char*, const char*> Cases[] = {
        {nullptr, "lpt1"},      {"LPT2", "lpt2"},     {"0xD010", "0xD010"},
        {" 0xe800 ", "0xE800"}, {"0xD011", "lpt1"},   {"COM1", "lpt1"},
    };
    for (const auto& [Stored, Port] : Cases) {
        {
            // The object lives in a block of its own, because its destructor writes the change out
            // before LoadPrefs opens the settings again.
            auto S = OpenSettings();
            if (Stored)
                S->setValue("PrinterPort", Stored);
            else
                S->remove("PrinterPort");
        }
        EXPECT_EQ(LoadPrefs().Port, Port) << (Stored ? Stored : "none");
    }
}

// A helper the exec refuses: the box says whether the file is no program or this user may not
// run it, names the file and says what to do.
TEST(Delivery, AHelperThatWillNotStartIsToldApartByWhy)
{
    const std::string H = "/opt/sk/skarvello-cli";
    const uid_t Me = 1000, Other = 1001;
    const gid_t MyGroup = 100, Theirs = 990;
    struct TCase {
        const char* Name;
        int Error;
        THelperFile File;
        uid_t User;
        std::vector<const char*> Says;
        std::vector<const char*> DoesNotSay;
    };
    // The modes are octal with the regular-file bit, 0100000, in front, and the messages show the
    // permission part alone: 0100750 appears as 0750. The first case runs as user 0, since even
    // root cannot execute a file without an execute bit. With mode 0701 a member of the group is
    // refused although others may run the file, because the kernel looks at the group's bits alone
    // for a member; 0077 shuts out the owner in the same way.
    const TCase Cases[] = {
        {"no execute bit at all", EACCES, {true, 0100644, 0, 0, "root", "root", false}, 0,
         {"not executable: the file has mode 0644", "chmod 755 /opt/sk/skarvello-cli"}, {"not allowed", "group"}},
        {"kept to a group, outside it", EACCES, {true, 0100750, 0, Theirs, "root", "skarvello", false}, Me,
         {"not allowed: the file has mode 0750 (owner root, group skarvello)", "users outside its group",
          "add you to the group skarvello", "chmod a+x /opt/sk/skarvello-cli"},
         {"not executable"}},
        {"kept from the group", EACCES, {true, 0100701, Other, MyGroup, "", "", false}, Me,
         {"(owner 1001, group 100)", "does not let the members of its group run it"}, {"add you to"}},
        {"kept from its owner", EACCES, {true, 0100077, Me, Theirs, "me", "staff", false}, Me,
         {"does not let its owner run it"}, {"add you to"}},
        {"a closed directory", EACCES, {false, 0, 0, 0, "", "", false}, Me, {"not allowed: a directory on its path"}, {"mode"}},
        {"a noexec mount", EACCES, {true, 0100755, 0, 0, "root", "root", true}, Me,
         {"not executable: the file system it is on is mounted noexec"}, {"not allowed"}},
        {"not a program", ENOEXEC, {true, 0100755, 0, 0, "root", "root", false}, Me, {": Exec format error"},
         {"not allowed", "not executable"}},
    };
    for (const TCase& C : Cases) {
        // The user belongs to MyGroup alone, so a file of group Theirs is judged by the bits for
        // others, unless the user owns it.
        const std::string Line = CannotStartHelper(H, C.Error, C.File, C.User, {MyGroup});
        // A reverse search from position 0 can match nowhere else, so this checks that the line
        // begins with the text.
        EXPECT_EQ(Line.rfind("Cannot start the delivery helper /opt/sk/skarvello-cli: ", 0), 0u) << C.Name << ": " << Line;
        for (const char* Part : C.Says) EXPECT_NE(Line.find(Part), std::string::npos) << C.Name << ": " << Line;
        for (const char* Part : C.DoesNotSay) EXPECT_EQ(Line.find(Part), std::string::npos) << C.Name << ": " << Line;
    }
}

} // namespace
