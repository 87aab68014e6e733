// SPDX-License-Identifier: MIT
// Which ports skarvello-cli asks the kernel for, by who runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "testsupport/childprocess.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

namespace {

// The program as user nobody would run it (setpriv needs root to change the user).
TRunResult AsNobody(const std::vector<std::string>& Args)
{
    std::vector<std::string> Words{"--reuid=65534", "--regid=65534", "--clear-groups", SKARVELLO_CLI};
    Words.insert(Words.end(), Args.begin(), Args.end());
    TRunOptions Options;
    Options.WorkingDirectory = "/";
    return RunProgram("setpriv", Words, Options);
}

// Only where a printer port is, unless root asks: an address such as PCI configuration
// (0xCF8, with the reset register after it) or the disk controller (0x1F0) is refused to a
// user before any port access, with the way to allow it.
TEST(CliGrant, AUserIsRefusedAddressesWithoutAPrinterPort)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    const std::string NoSuchFile = "/nonexistent/game.v64";
    const struct {
        const char* Port;
        bool Refused;
    } Cases[] = {{"0xCF8", true}, {"0x1F0", true}, {"0xFFF8", true}, {"lpt1", false}, {"0x3BC", false}};
    for (const auto& C : Cases) {
        const TRunResult R = AsNobody({"send", std::string("--port=") + C.Port, NoSuchFile});
        EXPECT_EQ(R.ExitStatus, 1) << C.Port << R.Err;
        const bool Refused = R.Err.find("only root may name another address") != std::string::npos;
        EXPECT_EQ(Refused, C.Refused) << C.Port << ": " << R.Err;
        if (Refused) {
            EXPECT_NE(R.Err.find("skarvello-cli ports"), std::string::npos) << R.Err;
            EXPECT_NE(R.Err.find("/etc/skarvello/ports"), std::string::npos) << R.Err;
        }
    }
    // Root may name any valid base: what stops it is the kernel or the port, not the program.
    const TRunResult Root = RunProgram(SKARVELLO_CLI, {"send", "--port=0x1F0", NoSuchFile});
    EXPECT_EQ(Root.ExitStatus, 1);
    EXPECT_EQ(Root.Err.find("only root may name"), std::string::npos) << Root.Err;
}

// A run by root keeps root's powers: a file that only root's override can read is delivered.
TEST(CliGrant, RootKeepsItsPowers)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TScratchDir Dir;
    const std::string File = Dir.Write("locked.v64", MakeImage(TByteOrder::Unit, "LOCKED              ", 68));
    ASSERT_EQ(::chmod(File.c_str(), 0), 0);
    const TRunResult R = RunProgram(SKARVELLO_CLI, {"send", "--simulate", "-q", File});
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Out.rfind("received 1 \"LOCKED  V64\" 68 ", 0), 0u) << R.Out;
}

} // namespace
