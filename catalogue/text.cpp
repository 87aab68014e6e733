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
