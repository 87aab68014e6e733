// SPDX-License-Identifier: MIT
#pragma once
// The two results the program computes in extended floating point (a 64-bit significand, each
// operation rounded to nearest, ties to even), done in integers so every processor gives the
// x87's answer, whatever its own long double is.
#include <cstdint>

// trunc(round(round(Position / Size) * 100)): the percent of a file sent. The division comes
// first, so 53 of 100 blocks give 52. 0 when Size is not positive or Position negative.
std::int64_t ExtendedPercent(std::int64_t Position, std::int64_t Size);

// trunc(round(LastIndex / round(Done / Seconds))): the rebuild's time estimate, Done exactly as
// the single-precision value it is. 0 unless Done and Seconds are positive; saturates at the
// largest int64.
std::int64_t ExtendedEstimate(std::int64_t LastIndex, float Done, std::int64_t Seconds);
