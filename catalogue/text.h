// SPDX-License-Identifier: MIT
#pragma once
// Text without Qt: one character in UTF-8 or UTF-16, and a raw file name as both programs show
// it, which the window's texts are made from.
#include <string>
#include <string_view>

// C as one UTF-16 unit, or two beyond U+FFFF.
void AppendUtf16(std::u16string& Out, char32_t C);
// C in UTF-8.
void AppendUtf8(std::string& Out, char32_t C);

// A raw file name as shown, in UTF-16: valid UTF-8 decoded (a byte-order mark is a character of
// the name like any other), and every byte that is not part of a valid sequence, and every
// bidirectional or invisible format control, as U+FFFD.
std::u16string ShownName(std::string_view Raw);
