// SPDX-License-Identifier: MIT
#include "catalogue/text.h"

// Encodes single code points as UTF-8 and gathers the UTF-16 units of a raw file name's shown form
// into one string.
void AppendUtf8(std::string& Out, char32_t C)
{
    if (C < 0x80) {
        Out += static_cast<char>(C);
        return;
    }
    char Bytes[4];
    std::size_t N;
    if (C < 0x800) {
        N = 2, Bytes[0] = static_cast<char>(0xC0 | (C >> 6));
    } else if (C < 0x10000) {
        N = 3, Bytes[0] = static_cast<char>(0xE0 | (C >> 12));
    } else {
        N = 4, Bytes[0] = static_cast<char>(0xF0 | (C >> 18));
    }
    // Each later byte carries six bits, highest first: U+20AC has N = 3 and gives E2 82 AC.
    for (std::size_t K = 1; K < N; ++K)
        Bytes[K] = static_cast<char>(0x80 | ((C >> (6 * (N - 1 - K))) & 0x3F));
    Out.append(Bytes, N);
}

std::u16string ShownName(std::string_view Raw)
{
    std::u16string Shown;
    Shown.reserve(Raw.size());
    PutShownName(Raw, [&](char16_t Unit) { Shown += Unit; });
    return Shown;
}
