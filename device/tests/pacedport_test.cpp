// SPDX-License-Identifier: MIT
// The paced port: the same accesses as its inner port, each held for at least the pace.
#include <gtest/gtest.h>

#include <chrono>

#include "device/gdsend.h"
#include "device/pacedport.h"
#include "device/simunit.h"
#include "recordingport.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"
#include "testsupport/sendfiles.h"

namespace {

// Checks a wrapper port from both ends: a scripted, logging inner port shows what reaches it, and
// a simulated unit behind the wrapper shows that a real transfer still works. The second test
// turns to time and measures a lower bound alone.
TEST(PacedPort, PassesEveryAccessAndTheBaseOn)
{
    // The answer is the low byte of address plus read count, so 0x37A gives 0x7A, then 0x7B. A
    // repeated, dropped or cached read would shift the values.
    TRecordingPort Inner([](std::uint16_t A, std::uint64_t N) { return static_cast<std::uint8_t>(A + N); });
    TPacedPort Port(Inner, 100);
    Port.Out(0x378, 0x55);
    EXPECT_EQ(Port.In(0x37A), 0x7A);
    EXPECT_EQ(Port.In(0x37A), 0x7B);
    EXPECT_EQ(Inner.Accesses, (std::vector<TPortAccess>{Wr(0x378, 0x55), Rd(0x37A, 0x7A), Rd(0x37A, 0x7B)}));
    EXPECT_EQ(Port.Accesses(), 3u);

    TScratchDir Dir;
    TSimulatedUnit Unit;
    TPacedPort Paced(Unit, 100);
    TGameDoctor GD(Paced);
    GD.SetBaseAddress(0xD010);
    EXPECT_EQ(Unit.Base(), 0xD010);
    SendFile(GD, Dir.Write("abc.v64", Bytes("abc")));
    ASSERT_EQ(Unit.Files().size(), 1u);
    EXPECT_EQ(Unit.Files()[0].Received, 3u);
}

TEST(PacedPort, EveryAccessTakesAtLeastThePace)
{
    TRecordingPort Inner([](std::uint16_t, std::uint64_t) -> std::uint8_t { return 0; }, false);
    const std::uint64_t Pace = 20000;
    TPacedPort Port(Inner, Pace);
    const auto Start = std::chrono::steady_clock::now();
    for (int I = 0; I < 1000; ++I) {
        Port.In(0x37A);
        Port.Out(0x378, 0);
    }
    const auto Took = std::chrono::steady_clock::now() - Start;
    // 2000 accesses at 20000 ns each make 40 ms. There is no upper bound, since the scheduler may
    // stretch the run.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::nanoseconds>(Took).count(), 2000 * Pace);
}

} // namespace
