// SPDX-License-Identifier: MIT
#pragma once
// Blanks off both ends of a text: of a line of a system file, of a typed pattern.
#include <string_view>

// Text without the characters of Blanks at its start and end; empty when nothing else is in it.
constexpr std::string_view Trimmed(std::string_view Text, std::string_view Blanks = " \t")
{
    const std::size_t First = Text.find_first_not_of(Blanks);
    if (First == std::string_view::npos) return {};
    return Text.substr(First, Text.find_last_not_of(Blanks) - First + 1);
}
