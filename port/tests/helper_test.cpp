// SPDX-License-Identifier: MIT
// skarvello-cli hands the real port to skarvello-port, found beside it or where it is installed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "device/portlock.h"
#include "port/tests/lockholder.h"
#include "testsupport/childprocess.h"
#include "testsupport/scratchdir.h"

namespace {

// Where the helper cannot be run, skarvello-cli says which file and why; nobody meets a
// helper kept from others by its mode as a user outside the port's group would.
TEST(PortHelper, OneThatCannotBeRunIsNamedWithTheReason)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    TScratchDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Alone = Dir.MakeDirectory("alone"), Kept = Dir.MakeDirectory("kept");
    for (const std::string& To : {Alone, Kept}) {
        std::filesystem::copy_file(SKARVELLO_CLI, To + "/skarvello-cli");
        ::chmod((To + "/skarvello-cli").c_str(), 0755);
    }
    const std::string Image = Dir.Write("a.v64", std::string(64, 'x'));
    ASSERT_EQ(::chmod(Image.c_str(), 0644), 0);
    std::filesystem::copy_file(SKARVELLO_PORT, Kept + "/skarvello-port");
    ASSERT_EQ(::chmod((Kept + "/skarvello-port").c_str(), 0750), 0);
    const struct {
        std::string Cli;
        std::string Helper;
        std::string Reason;
    } Cases[] = {
        {Alone + "/skarvello-cli", SKARVELLO_PORT_INSTALLED, "No such file or directory"},
        {Kept + "/skarvello-cli", Kept + "/skarvello-port",
         "Permission denied; the helper's file lets only root and group root run it (an administrator sets "
         "its group instead: dpkg-statoverride, or the package's question with dpkg-reconfigure skarvello-cli)"},
    };
    for (const auto& C : Cases) {
        if (C.Helper == SKARVELLO_PORT_INSTALLED && ::access(C.Helper.c_str(), F_OK) == 0) continue;
        for (const std::vector<std::string>& Args :
             {std::vector<std::string>{"ports"}, {"send", "--port=lpt2", Image}}) {
            std::vector<std::string> Words{"--reuid=65534", "--regid=65534", "--clear-groups", C.Cli};
            Words.insert(Words.end(), Args.begin(), Args.end());
            const TRunResult R = RunProgram("setpriv", Words);
            EXPECT_EQ(R.Err, "Cannot run the printer port helper " + C.Helper + ": " + C.Reason + ".\n");
            // ports still says where the ports are, none of them reachable.
            const bool Listed = Args[0] == "ports";
            EXPECT_EQ(R.ExitStatus, Listed ? 0 : 1) << C.Cli << R.Err;
            EXPECT_EQ(R.Out.empty(), !Listed) << R.Out;
            const std::string Reason = C.Reason.substr(0, C.Reason.find(';'));
            if (Listed) {
                EXPECT_NE(R.Out.find("0x0378\tlegacy LPT1\tnot reachable: " + Reason + "\n"), std::string::npos)
                    << R.Out;
            }
        }
    }
    // What every user may do goes on without the helper.
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"--version"},
                                                 {"send", "--simulate", "-q", Image},
                                                 {"send", "--dry-run", Image}}) {
        std::vector<std::string> Words{"--reuid=65534", "--regid=65534", "--clear-groups", Kept + "/skarvello-cli"};
        Words.insert(Words.end(), Args.begin(), Args.end());
        const TRunResult R = RunProgram("setpriv", Words);
        EXPECT_EQ(R.ExitStatus, 0) << R.Err;
        EXPECT_EQ(R.Err.find("printer port helper"), std::string::npos) << R.Err;
    }
}

// A second delivery to a port in use is refused at once, naming the first's process, and the
// port is free again when the first ends. A base no other test uses: the lock is the machine's.
TEST(PortHelper, ASecondDeliveryToAPortInUseIsRefusedAtOnce)
{
    if (::geteuid() != 0) GTEST_SKIP() << "the lock directory is root's and the port group's";
    TScratchDir Dir;
    const std::string File = Dir.Write("a.v64", std::string(64, 'x'));
    THolder First;
    Hold(First, [] { return TPortLock::Take(0xC010); });
    if (HasFatalFailure()) return;
    const auto Start = std::chrono::steady_clock::now();
    const TRunResult Second = RunProgram(SKARVELLO_CLI, {"send", "--port=0xC010", File});
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    EXPECT_EQ(Second.ExitStatus, 1);
    EXPECT_EQ(Second.Out, "");
    EXPECT_EQ(Second.Err, "The printer port at 0xC010 is in use by another delivery (process " +
                              std::to_string(First.Pid) + ").\n");
    First.Stop();
    const TRunResult After = RunProgram(SKARVELLO_CLI, {"send", "--port=0xC010", File});
    EXPECT_EQ(After.ExitStatus, 1);
    EXPECT_EQ(After.Err.find("in use"), std::string::npos) << After.Err;
    EXPECT_EQ(After.Err.rfind("Cannot reach the printer port at 0xC010: ", 0), 0u) << After.Err;
}

// The helper takes only the form skarvello-cli writes, whose own parser has said everything
// about the user's words already.
TEST(PortHelper, AnythingButItsOwnFormIsAUsageError)
{
    const std::vector<std::string> Cases[] = {
        {},
        {"list", "."},
        {"ports", "extra"},
        {"send", "a.v64"},
        {"send", "--port=0x378", "a.v64"},
        {"send", "--port=0x378", "--"},
        {"send", "--port=0x378", "--port=0x278", "--", "a.v64"},
        {"send", "--simulate", "--port=0x378", "--", "a.v64"},
        {"send", "--port=lpt9", "--", "a.v64"},
    };
    for (const std::vector<std::string>& Args : Cases) {
        const TRunResult R = RunProgram(SKARVELLO_PORT, Args);
        EXPECT_EQ(R.ExitStatus, 2) << (Args.empty() ? "" : Args.back()) << R.Err;
        EXPECT_EQ(R.Out, "");
        EXPECT_NE(R.Err.find("not meant to be run by hand"), std::string::npos) << R.Err;
    }
}

} // namespace
