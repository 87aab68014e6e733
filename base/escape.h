// SPDX-License-Identifier: MIT
#pragma once
// Names as the programs print them: one line, safe for a terminal, and reversible. A backslash
// becomes "\\"; every byte outside valid UTF-8, and every byte of a control character (C0, DEL,
// C1) or of U+2028/U+2029, becomes "\xHH" (upper-case hex); everything else stays as it is. So
// "\\" -> '\' and "\xHH" -> byte 0xHH give back the exact bytes.
#include <string>
#include <string_view>

std::string EscapeName(std::string_view Bytes);
