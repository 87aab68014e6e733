// SPDX-License-Identifier: MIT
// What the commands ask of the system before they run, and how the progress line reads.
#include "cli/commands.h"
#include "cli/progressline.h"

#include <gtest/gtest.h>

namespace {

// Only a real port's delivery goes to the printer port helper, with the checked words in the
// one form the helper reads; the help, usage errors, dry runs and the simulated unit stay here.
TEST(PrepareCommand, HandsOnlyTheRealPortToTheHelper)
{
    using TWords = std::vector<std::string>;
    const std::pair<TWords, TWords> Cases[] = {
        {{"a.v64"}, {"send", "--port=0x0378", "--", "a.v64"}},
        {{"--port=lpt2", "-q", "--events", "a.v64", "--to-unit-order", "b.z64"},
         {"send", "--events", "--quiet", "--to-unit-order", "--port=0x0278", "--", "a.v64", "b.z64"}},
        {{"--port", "0xd010", "--", "--port=lpt1"}, {"send", "--port=0xD010", "--", "--port=lpt1"}},
        {{"--simulate", "a.v64"}, {}},
        {{"--simulate", "--port=0xD010", "a.v64"}, {}},
        {{"--dry-run", "a.v64"}, {}},
        {{"--help", "a.v64"}, {}},
        {{"--port=lpt3", "a.v64"}, {}},
        {{"--absent", "a.v64"}, {}},
        {{}, {}},
    };
    for (const auto& [Args, Helper] : Cases) {
        std::string Shown;
        for (const std::string& A : Args) Shown += A + " ";
        const TPreparedCommand Prepared = PrepareSend(Args);
        EXPECT_EQ(Prepared.Helper, Helper) << Shown;
    }
    EXPECT_EQ(PrepareList({"."}).Helper, std::vector<std::string>{});
    EXPECT_EQ(PreparePorts({}).Helper, std::vector<std::string>{"ports"});
    EXPECT_EQ(PreparePorts({"x"}).Helper, std::vector<std::string>{});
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

    // A long name gives way, within Width - 1 terminal columns, so the line never wraps: cut
    // between characters (a wide one takes two, a mark none) and never inside an escape.
    const std::string Rest = "  52%  4358144 of 8388608 bytes  --  --:-- left";
    const std::string Ze = "\xe3\x82\xbc", A = "\xc3\xa4", Acute = "\xcc\x81";
    struct TCase {
        std::string Name;
        std::size_t Width;
        std::string Shown;
    };
    std::string Wide, Marked;
    for (int I = 0; I < 40; ++I) Wide += Ze, Marked += "a" + Acute;
    const TCase Cases[] = {
        {A + A + A + A + A + A + A + A + ".v64", 60, "2/3 " + A + A + A + A + A + "..." + Rest},
        {Wide, 60, "2/3 " + Ze + Ze + "..." + Rest},
        {Wide, 61, "2/3 " + Ze + Ze + Ze + "..." + Rest},
        {Marked, 62, "2/3 a" + Acute + "a" + Acute + "a" + Acute + "a" + Acute + "a" + Acute + "a" + Acute +
                         "a" + Acute + "..." + Rest},
        {"ab\x1b[31m", 62, "2/3 ab\\x1B[31m" + Rest},
        {"ab\x1b[31m", 61, "2/3 ab\\x1B..." + Rest},
        {"ab\x1b[31m", 60, "2/3 ab..." + Rest},
        {Wide, 55, "2/3 ..." + Rest},
        {Wide, 54, "2/3 " + Rest},
        {Wide, 20, "2/3   52%  4358144 "},
    };
    for (const TCase& C : Cases) {
        S.Name = C.Name;
        EXPECT_EQ(ProgressText(S, C.Width), C.Shown) << C.Width;
    }
}

} // namespace
