// SPDX-License-Identifier: MIT
#include "catalogue/text.h"

#include "base/escape.h"

#include <algorithm>

void AppendUtf16(std::u16string& Out, char32_t C)
{
    if (C > 0xFFFF) {
        Out += static_cast<char16_t>(0xD800 + ((C - 0x10000) >> 10));
        Out += static_cast<char16_t>(0xDC00 + ((C - 0x10000) & 0x3FF));
    } else {
        Out += static_cast<char16_t>(C);
    }
}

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
    for (std::size_t K = 1; K < N; ++K) Bytes[K] = static_cast<char>(0x80 | ((C >> (6 * (N - 1 - K))) & 0x3F));
    Out.append(Bytes, N);
}

std::u16string ShownName(std::string_view Raw)
{
    std::u16string Shown;
    Shown.reserve(Raw.size());
    while (!Raw.empty()) {
        char32_t Code;
        std::size_t Length = DecodeOne(Raw, Code);
        // A format control would reorder or hide what follows it, so that one name could read
        // as another ("rtl" U+202E "gnp.v64" as "rtlv64.png"): it is marked as a stray byte is.
        if (Length == 0 || IsFormatControl(Code)) {
            Shown += u'\uFFFD';
            Length = std::max<std::size_t>(Length, 1);
        } else {
            AppendUtf16(Shown, Code);
        }
        Raw.remove_prefix(Length);
    }
    return Shown;
}
