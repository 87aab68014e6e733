// SPDX-License-Identifier: MIT
// skarvello-cli ports, run as a user runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/io.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/portaddress.h"
#include "device/portscan.h"
#include "helperrefusal.h"
#include "testsupport/childprocess.h"

namespace {

TRunResult Cli(const std::vector<std::string>& Args) { return RunProgram(SKARVELLO_CLI, Args); }

// The errno this machine gives a program asking for Base, found in a child so that this
// process keeps no grant.
int GrantErrorHere(std::uint16_t Base)
{
    const pid_t Pid = ::fork();
    if (Pid == 0) ::_exit(::ioperm(Base, 3, 1) == 0 ? 0 : errno);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    return WEXITSTATUS(Status);
}

TEST(CliPorts, EveryAddressWithTheReasonItCannotBeReached)
{
    const int Error = GrantErrorHere(0x378);
    if (Error == 0) GTEST_SKIP() << "this machine grants the printer port";
    const TRunResult R = Cli({"ports"});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    // The same scan the program makes. Every port this user may take was asked for at start, so
    // the reason is the kernel's refusal, not a request the program left out.
    std::string Expected;
    for (const TFoundPort& Port : FindPorts())
        Expected += FormatPortAddress(Port.Base) + "\t" + Port.Source +
                    "\tnot reachable: " + RefusalBeforeThePort(Port.Base).value_or(std::strerror(Error)) +
                    "\n";
    EXPECT_EQ(R.Out, Expected);
    for (const char* Line : {"0x0278\tlegacy LPT2", "0x0378\tlegacy LPT1", "0x03BC\tlegacy MDA LPT"})
        EXPECT_NE(R.Out.find(Line), std::string::npos) << Line;
}

TEST(CliPorts, HelpAndUsageErrors)
{
    const TRunResult Help = Cli({"ports", "--help"});
    EXPECT_EQ(Help.ExitStatus, 0);
    EXPECT_NE(Help.Out.find("skarvello-cli ports\n"), std::string::npos) << Help.Out;
    EXPECT_EQ(Help.Err, "");
    for (const char* Wrong : {"--bogus", "extra"}) {
        const TRunResult R = Cli({"ports", Wrong});
        EXPECT_EQ(R.ExitStatus, 2) << Wrong;
        EXPECT_EQ(R.Out, "");
        EXPECT_NE(R.Err.find(Wrong), std::string::npos) << R.Err;
    }
}

TEST(CliPorts, FailedWriteIsAnError)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        ::dup2(::open("/dev/full", O_WRONLY), 1);
        ::dup2(::open("/dev/null", O_WRONLY), 2);
        ::execl(SKARVELLO_CLI, SKARVELLO_CLI, "ports", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 1);
}

} // namespace
