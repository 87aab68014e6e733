// SPDX-License-Identifier: MIT
#pragma once
// The entries of the checked-in Unicode tables and their look-ups: each table is sorted by code.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

struct TCodeMap {
    char32_t Code, Mapped;
};
// The codes Start to Start + Length - 1 of a pool stand for Code.
struct TCodeSpan {
    char32_t Code;
    std::uint32_t Start, Length;
};
struct TCodeRange {
    char32_t First, Last;
    unsigned Value;
};

template <std::size_t N>
const TCodeSpan* FindSpan(const std::array<TCodeSpan, N>& Table, char32_t C)
{
    const auto At = std::lower_bound(Table.begin(), Table.end(), C,
                                     [](const TCodeSpan& S, char32_t Code) { return S.Code < Code; });
    return At != Table.end() && At->Code == C ? &*At : nullptr;
}

// The value of the range holding C, 0 outside every range.
template <std::size_t N>
unsigned RangeValue(const std::array<TCodeRange, N>& Table, char32_t C)
{
    const auto After = std::upper_bound(Table.begin(), Table.end(), C,
                                        [](char32_t Code, const TCodeRange& R) { return Code < R.First; });
    return After != Table.begin() && C <= (After - 1)->Last ? (After - 1)->Value : 0;
}
