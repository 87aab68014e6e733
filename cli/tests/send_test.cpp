// skarvello-cli send, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/io.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "testsupport/childprocess.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

namespace {

std::string Slurp(const std::string& Path)
{
    std::ifstream F(Path, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

TRunResult Cli(const std::vector<std::string>& Args, const TRunOptions& Options = {})
{
    return RunProgram(SKARVELLO_CLI, Args, Options);
}

TEST(CliSend, SimulatedDeliveryMatchesSha256sum)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("Mario Kart.v64", Pattern(6 * 1024 * 1024 + 123, 7));
    const std::string B = Dir.Write("tiny.bin", Pattern(5, 8));
    const TRunResult R = Cli({"send", "--simulate", A, B});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    const TRunResult Sum = RunProgram("sha256sum", {A, B});
    ASSERT_EQ(Sum.ExitStatus, 0);
    std::istringstream Lines(Sum.Out);
    std::string ShaA, ShaB, Rest;
    Lines >> ShaA;
    std::getline(Lines, Rest);
    Lines >> ShaB;
    EXPECT_EQ(R.Out, "received 1 \"MARIO KARTV\" 6291579 " + ShaA + "\n" + "received 2 \"TINY    BIN\" 5 " +
                         ShaB + "\n");
}

TEST(CliSend, EventsOnStandardOutput)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(40000));
    const TRunResult R = Cli({"send", "--simulate", "--port=lpt2", "--events", A});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Out, "gdaSynchronizing 1 0 " + A + "\ngdaSynchronized 1 0 " + A + "\ngdaSending 1 81 " + A +
                         "\ngdaSending 1 100 " + A + "\nreceived 1 \"A       V64\" 40000 " +
                         RunProgram("sha256sum", {A}).Out.substr(0, 64) + "\n");
}

TEST(CliSend, FailuresExitOneWithTheMessage)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(1000));
    const std::string Capture = Dir.File("wire.bin");
    {
        const TRunResult R = Cli({"send", "--simulate", "--absent", A});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err, "Error waiting for port response.\n");
        EXPECT_EQ(R.Out, "");
    }
    {
        const TRunResult R = Cli({"send", "--simulate", "--stall-after=100", "--capture=" + Capture, A});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err, "Error waiting for port response.\n");
        EXPECT_NE(R.Out.find("(incomplete: 80 of 1000 bytes)"), std::string::npos) << R.Out;
        std::string Wire = "GD6R\x01";
        Wire += std::string("\xE8\x03\x00\x00", 4) + "A       V64";
        const std::vector<std::uint8_t> Content = Pattern(1000);
        Wire.append(Content.begin(), Content.begin() + 80);
        EXPECT_EQ(Slurp(Capture), Wire);
    }
    {
        const TRunResult R = Cli({"send", "--simulate", Dir.File("nothing.v64")});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err, "Cannot open file " + Dir.File("nothing.v64") + ".\n");
    }
}

// Only where the kernel has no I/O port permissions at all: elsewhere the child might really
// drive a port.
TEST(CliSend, RealPortWithoutPermissionNamesThePort)
{
    if (::ioperm(0x278, 3, 1) == 0 || errno != ENOSYS) GTEST_SKIP() << "I/O port permissions exist here";
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(10));
    for (const auto& [Option, Shown] :
         {std::pair{"--port=lpt1", "0x378"}, {"--port=lpt2", "0x278"}, {"--port=0xd010", "0xD010"}}) {
        const TRunResult R = Cli({"send", Option, A});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err.rfind(std::string("Cannot reach the printer port at ") + Shown + ": ", 0), 0u)
            << R.Err;
        EXPECT_EQ(R.Err.substr(R.Err.size() - 2), ".\n");
    }
}

TEST(CliSend, UsageErrorsExitTwo)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(10));
    const std::vector<std::vector<std::string>> Cases = {
        {},
        {"frobnicate"},
        {"send"},
        {"send", "--simulate"},
        {"send", "--absent", A},
        {"send", "--capture=x", A},
        {"send", "--simulate", "--absent", "--stall-after=3", A},
        {"send", "--simulate", "--stall-after=", A},
        {"send", "--simulate", "--stall-after=-1", A},
        {"send", "--simulate", "--stall-after=3x", A},
        {"send", "--simulate", "--port=lpt3", A},
        {"send", "--simulate", "--port=0x37B", A},
        {"send", "--simulate", "--port=0xFC", A},
        {"send", "--simulate", "--port=0xFFFC", A},
        {"send", "--simulate", "--port=0x10000", A},
        {"send", "--simulate", "--port=0x", A},
        {"send", "--simulate", "--colour", A},
    };
    for (const auto& Args : Cases) {
        const TRunResult R = Cli(Args);
        std::string Shown;
        for (const auto& W : Args) Shown += W + " ";
        EXPECT_EQ(R.ExitStatus, 2) << Shown;
        EXPECT_NE(R.Err.find("usage: skarvello-cli send"), std::string::npos) << Shown;
        EXPECT_EQ(R.Out, "") << Shown;
    }
    for (const std::vector<std::string>& Help : {std::vector<std::string>{"--help"}, {"send", "--help"}}) {
        const TRunResult R = Cli(Help);
        EXPECT_EQ(R.ExitStatus, 0);
        EXPECT_NE(R.Out.find("usage: skarvello-cli send"), std::string::npos);
    }
    // Accepted edges of the card range, and "--" before a file that looks like an option.
    const std::string Dash = Dir.Write("-odd.v64", Pattern(3));
    for (const char* Port : {"--port=0x100", "--port=0xFFF8", "--port=LPT2"}) {
        const TRunResult R = Cli({"send", "--simulate", Port, "--", Dash});
        EXPECT_EQ(R.ExitStatus, 0) << Port << R.Err;
    }
}

} // namespace
