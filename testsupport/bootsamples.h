// SPDX-License-Identifier: MIT
#pragma once
// Images for the boot checks, one for each chip, and the checksum words they hold when right,
// computed once outside the program.
#include "testsupport/images.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Past the checked megabyte, where a sum over the whole file would go wrong.
inline constexpr std::size_t BootSampleSize = 0x101040;

struct TBootSample {
    const char* Name;
    std::uint32_t BootCodeCrc, SumSeed, Seed, Crc1, Crc2;
};

// 6101, 7102, 6102, 6103, 6105 and 6106, in that order.
extern const TBootSample BootSamples[6];

// The header's words: the right ones, or with one of them wrong (either alone must show).
std::pair<std::uint32_t, std::uint32_t> SampleWords(const TBootSample& C, bool Right);

std::vector<std::uint8_t> BootSampleImage(TByteOrder Order, const TBootSample& C, bool Right,
                                          std::size_t Size = BootSampleSize);
