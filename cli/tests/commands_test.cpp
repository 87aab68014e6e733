// SPDX-License-Identifier: MIT
// What the commands ask of the system before they run, and how the progress line reads.
#include "cli/commands.h"
#include "cli/progressline.h"

#include <gtest/gtest.h>

namespace {

TEST(PrepareCommand, AsksForThePortOnlyWhenItDrivesTheRealOne)
{
    const std::pair<std::vector<std::string>, std::vector<std::uint16_t>> Cases[] = {
        {{"a.v64"}, {0x378}},
        {{"--port=lpt2", "a.v64"}, {0x278}},
        {{"--port", "0xD010", "a.v64"}, {0xD010}},
        {{"--simulate", "a.v64"}, {}},
        {{"--simulate", "--port=0xD010", "a.v64"}, {}},
        {{"--simulate", "--absent", "a.v64"}, {}},
        {{"--help", "a.v64"}, {}},
        {{"--port=lpt3", "a.v64"}, {}},
        {{"--absent", "a.v64"}, {}},
        {{}, {}},
    };
    for (const auto& [Args, Ports] : Cases) {
        std::string Shown;
        for (const std::string& A : Args) Shown += A + " ";
        EXPECT_EQ(PrepareSend(Args).Ports, Ports) << Shown;
    }
    EXPECT_EQ(PrepareList({"."}).Ports, std::vector<std::uint16_t>{});
}

TEST(ProgressLine, ShowsNameFiguresRateAndTimeLeftWithinTheWidth)
{
    TProgressState S;
    S.Name = "racer.v64";
    S.Percent = 52;
    S.Sent = 4358144;
    S.Size = 8388608;
    S.TotalSent = 4358144;
    S.Total = 8388608;
    S.Seconds = 36;
    EXPECT_EQ(ProgressText(S, 80), "racer.v64  52%  4358144 of 8388608 bytes  118.2 KiB/s  0:34 left");

    S.FileNumber = 2;
    S.FileCount = 3;
    S.TotalSent = 3 * 1048576;
    S.Total = 3 * 1048576 + 7200 * 1048576.0;
    S.Seconds = 1.5;
    EXPECT_EQ(ProgressText(S, 80), "2/3 racer.v64  52%  4358144 of 8388608 bytes  2.0 MiB/s  1:00:00 left");

    // Too early for a rate.
    S.Seconds = 0.1;
    EXPECT_EQ(ProgressText(S, 80), "2/3 racer.v64  52%  4358144 of 8388608 bytes  --  --:-- left");

    // A long name gives way (to 59 columns here), cut between UTF-8 sequences, so the line never wraps.
    S.Name = "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4.v64";
    EXPECT_EQ(ProgressText(S, 60), "2/3 \xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4..."
                                   "  52%  4358144 of 8388608 bytes  --  --:-- left");
}

} // namespace
