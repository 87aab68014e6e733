// SPDX-License-Identifier: MIT
// Which ports a user may have, and what skarvello-cli keeps of its powers, by who runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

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

// A capability set on skarvello-cli's file, as it was before the helper held it alone, is given
// up before the program reads anything: a user's delivery runs with none.
TEST(CliGrant, ACapabilityOnItsFileIsGivenUp)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set a file capability";
    TScratchDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Cli = Dir.File("skarvello-cli");
    ASSERT_EQ(RunProgram("cp", {SKARVELLO_CLI, Cli}).ExitStatus, 0);
    ASSERT_EQ(RunProgram("setcap", {"cap_sys_rawio,cap_dac_override+ep", Cli}).ExitStatus, 0);
    const std::string File = Dir.Write("a.v64", Pattern(2000));
    ASSERT_EQ(::chmod(File.c_str(), 0644), 0);
    std::string Caps;
    TRunOptions Options;
    Options.OnOutput = [&](pid_t Pid, const std::string&) {
        if (!Caps.empty()) return;
        std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
        for (std::string Line; std::getline(Status, Line);)
            if (Line.rfind("CapPrm:", 0) == 0 || Line.rfind("CapEff:", 0) == 0) Caps += Line + "\n";
    };
    const TRunResult R = RunProgram(
        "setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", Cli, "send", "--simulate", "--events", "--pace=10000", File},
        Options);
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(Caps, "CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n");
}

// A set-user-ID or set-group-ID copy, as an old override of the file's mode leaves it, refuses to
// run: it would otherwise write a capture where only its owner or group may.
TEST(CliGrant, ASetUserOrGroupIdCopyRefusesToRun)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    TScratchDir Dir;
    struct statvfs Fs {};
    ASSERT_EQ(::statvfs(Dir.Path().c_str(), &Fs), 0);
    if ((Fs.f_flag & ST_NOSUID) != 0) GTEST_SKIP() << Dir.Path() << " is mounted nosuid";
    // Root's and root's group's to write, not nobody's.
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0775), 0);
    const std::string File = Dir.Write("a.v64", Pattern(2000));
    ASSERT_EQ(::chmod(File.c_str(), 0644), 0);
    for (const mode_t Mode : {04755, 02755}) {
        const std::string Cli = Dir.File("skarvello-cli"), Capture = Dir.File("capture.bin");
        ASSERT_EQ(RunProgram("cp", {SKARVELLO_CLI, Cli}).ExitStatus, 0);
        ASSERT_EQ(::chmod(Cli.c_str(), Mode), 0);
        const TRunResult R = RunProgram("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", Cli,
                                                    "send", "--simulate", "-q", "--capture=" + Capture, File});
        EXPECT_EQ(R.ExitStatus, 1) << std::oct << Mode;
        EXPECT_NE(R.Err.find("refuses to run as a set-user-ID or set-group-ID program"), std::string::npos)
            << R.Err;
        EXPECT_NE(::access(Capture.c_str(), F_OK), 0) << std::oct << Mode;
        ::unlink(Cli.c_str());
        ::unlink(Capture.c_str());
    }
}

} // namespace
