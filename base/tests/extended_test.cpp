// SPDX-License-Identifier: MIT
#include "base/extended.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

using u128 = unsigned __int128;

TEST(ExtendedPercent, WorkedExamplesAndEdges)
{
    constexpr std::int64_t Block = 32768;
    const struct {
        std::int64_t Position, Size, Percent;
    } Cases[] = {
        // Whole blocks of a 100-block file: the division rounds below the exact ratio.
        {53 * Block, 100 * Block, 52},
        {59 * Block, 100 * Block, 58},
        {29 * Block, 100 * Block, 29},
        {50 * Block, 100 * Block, 50},
        {100 * Block, 100 * Block, 100},
        {32768, 40000, 81}, // the first block of a 40,000-byte file
        {40000, 40000, 100},
        {0, 40000, 0},
        {1, 3, 33},
        {2, 3, 66},
        // Near 2^31 and beyond: int64 operands stay exact in the 64-bit significand.
        {2147483647, 2147483648, 99},
        {std::int64_t{53} << 24, std::int64_t{100} << 24, 52},
        {(std::int64_t{1} << 62) - 1, std::int64_t{1} << 62, 99},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 100},
        // Position * 100 / 2^62 exactly half a unit in the last place below k: the tie goes to
        // k's even significand. One whole unit below, k - 1.
        {static_cast<std::int64_t>(((u128{26} << 62) - 4) / 100), std::int64_t{1} << 62, 26},
        {static_cast<std::int64_t>(((u128{52} << 62) - 8) / 100), std::int64_t{1} << 62, 52},
        {static_cast<std::int64_t>(((u128{79} << 62) - 16) / 100), std::int64_t{1} << 62, 79},
        {static_cast<std::int64_t>(((u128{83} << 62) - 32) / 100), std::int64_t{1} << 62, 82},
        {5, 0, 0},
        {-1, 10, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ExtendedPercent(C.Position, C.Size), C.Percent) << C.Position << " of " << C.Size;
}

TEST(ExtendedEstimate, WorkedExamplesAndEdges)
{
    const struct {
        std::int64_t LastIndex;
        float Done;
        std::int64_t Seconds, Estimate;
    } Cases[] = {
        // A whole value that shows one less: 15 / (15 / 7) is just short of 7.
        {15, 15, 7, 6},
        // The five-file clock example: 1 and 4, 2 and 4, 2 and 2, 3 and 3.
        {4, 1, 1, 4},
        {4, 2, 2, 4},
        {4, 3, 2, 2},
        {4, 4, 3, 3},
        {2, 1, 1, 2},
        {100, 29, 1, 3},
        // Done as the float it is: 33554433 is held as 33554432, so the rate is exactly 2^24
        // and the estimate just over 2; unrounded it would be just under 2.
        {33554434, 33554433.0f, 2, 2},
        {16777217, 16777217.0f, 1, 1},
        // 2^31 - 1 is held as 2^31: the rate passes the last index and the estimate is 0.
        {2147483647, 2147483647.0f, 1, 0},
        {2147483647, 1, 59, 126701535173},
        {std::numeric_limits<std::int64_t>::max(), 1e-30f, 1000000, std::numeric_limits<std::int64_t>::max()},
        {10, 0, 1, 0},
        {10, 1, 0, 0},
        {0, 1, 1, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ExtendedEstimate(C.LastIndex, C.Done, C.Seconds), C.Estimate)
            << C.LastIndex << " / (" << C.Done << " / " << C.Seconds << ")";
}

// Where long double is the x87 type, the hardware is the reference.
TEST(Extended, MatchesTheX87WherePresent)
{
    if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "long double is not the 80-bit type";
    std::mt19937_64 Random(20261222);
    for (int K = 0; K < 5000; ++K) {
        // Sizes of every magnitude, positions up to the size, a few at the block boundaries.
        const std::int64_t Size = 1 + static_cast<std::int64_t>(Random() >> (Random() % 63 + 1));
        const std::int64_t Position =
            K % 4 == 0
                ? std::min<std::int64_t>(Size, (Random() % 4096) * 32768)
                : static_cast<std::int64_t>(static_cast<std::uint64_t>(Size) * (Random() % 1001) / 1000);
        const long double Ratio = static_cast<long double>(Position) / static_cast<long double>(Size);
        const long double Percent = Ratio * 100.0L;
        ASSERT_EQ(ExtendedPercent(Position, Size), static_cast<std::int64_t>(Percent))
            << Position << " of " << Size;

        const std::int64_t LastIndex =
            1 + static_cast<std::int64_t>(Random() % (K % 2 ? 100000 : 4294967296));
        const float Done = static_cast<float>(1 + Random() % static_cast<std::uint64_t>(LastIndex));
        const std::int64_t Seconds = 1 + static_cast<std::int64_t>(Random() % (K % 3 ? 60 : 100000));
        const long double Rate = static_cast<long double>(Done) / static_cast<long double>(Seconds);
        const long double Estimate = static_cast<long double>(LastIndex) / Rate;
        ASSERT_EQ(ExtendedEstimate(LastIndex, Done, Seconds), static_cast<std::int64_t>(Estimate))
            << LastIndex << " / (" << Done << " / " << Seconds << ")";
    }
}

} // namespace
