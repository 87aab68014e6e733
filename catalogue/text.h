// SPDX-License-Identifier: MIT
#pragma once
// Text without Qt: one character in UTF-8 or UTF-16, and a raw file name as both programs show
// it, which the window's texts are made from.
#include "base/escape.h"

#include <string>
#include <string_view>

// C as one UTF-16 unit, or two beyond U+FFFF, each given to Put.
template <class TPut>
void PutUtf16(char32_t C, TPut Put)
{
    if (C > 0xFFFF) {
        Put(static_cast<char16_t>(0xD800 + ((C - 0x10000) >> 10)));
        Put(static_cast<char16_t>(0xDC00 + ((C - 0x10000) & 0x3FF)));
    } else {
        Put(static_cast<char16_t>(C));
    }
}
inline void AppendUtf16(std::u16string& Out, char32_t C)
{
    PutUtf16(C, [&](char16_t Unit) { Out += Unit; });
}
// C in UTF-8.
void AppendUtf8(std::string& Out, char32_t C);

// A raw file name as shown, in UTF-16: valid UTF-8 decoded, and every byte that is not part of a
// valid sequence, and every format character (Cf, a byte-order mark included), as U+FFFD. Put(Unit) takes
// each UTF-16 unit in turn; there are never more units than bytes.
template <class TPut>
void PutShownName(std::string_view Raw, TPut Put)
{
    while (!Raw.empty()) {
        const auto Lead = static_cast<unsigned char>(Raw[0]);
        if (Lead < 0x80) {
            Put(static_cast<char16_t>(Lead));
            Raw.remove_prefix(1);
            continue;
        }
        char32_t Code;
        const std::size_t Length = DecodeOne(Raw, Code);
        // A format character would reorder, hide or join what is around it, so that one name
        // could read as another ("rtl" U+202E "gnp.v64" as "rtlv64.png"), or show nothing
        // itself: it is marked as a stray byte is.
        PutUtf16(Length == 0 || IsFormatControl(Code) ? 0xFFFD : Code, Put);
        Raw.remove_prefix(Length == 0 ? 1 : Length);
    }
}

// The same as one text.
std::u16string ShownName(std::string_view Raw);
