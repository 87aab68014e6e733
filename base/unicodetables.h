// SPDX-License-Identifier: MIT
// The Unicode data of printed names: the format characters.
// Written by skarvello-unicode-tables from Qt 6.4.2: not to be edited. Remade from
// the source tree, with a build of it in build/:
//   cmake --build build --target skarvello-unicode-tables && build/tools/skarvello-unicode-tables .
#pragma once
#include "base/unicoderange.h"

#include <array>

namespace PrintTables {

// The QChar::UnicodeVersion of the data: characters assigned later have no entry.
inline constexpr int QtUnicodeVersion = 24;

inline constexpr std::array<TCodeRange, 21> FormatCharacters = {{
    {0xAD, 0xAD, 1}, {0x600, 0x605, 1}, {0x61C, 0x61C, 1}, {0x6DD, 0x6DD, 1}, {0x70F, 0x70F, 1}, {0x890, 0x891, 1}, {0x8E2, 0x8E2, 1}, {0x180E, 0x180E, 1}, {0x200B, 0x200F, 1}, {0x202A, 0x202E, 1},
    {0x2060, 0x2064, 1}, {0x2066, 0x206F, 1}, {0xFEFF, 0xFEFF, 1}, {0xFFF9, 0xFFFB, 1}, {0x110BD, 0x110BD, 1}, {0x110CD, 0x110CD, 1}, {0x13430, 0x13438, 1}, {0x1BCA0, 0x1BCA3, 1}, {0x1D173, 0x1D17A, 1}, {0xE0001, 0xE0001, 1},
    {0xE0020, 0xE007F, 1},
}};

} // namespace PrintTables
