// SPDX-License-Identifier: MIT
#include "base/portaddress.h"

#include <charconv>
#include <cstdio>

// Converts printer port bases between the text a user types and a 16-bit number. ParsePortAddress
// tries the two names, then hexadecimal checked by IsValidPortBase; PortOption goes the other way
// and leaves unnamed bases to FormatPortAddress.
bool IsValidPortBase(unsigned Value) { return Value % 4 == 0 && Value >= 0x100 && Value <= 0xFFF8; }

std::optional<std::uint16_t> ParsePortAddress(const std::string& Text)
{
    std::string Lower = Text;
    for (char& C : Lower)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    if (Lower == "lpt1") return LPT1Base;
    if (Lower == "lpt2") return LPT2Base;
    if (Lower.size() <= 2 || Lower.size() > 6 || Lower.compare(0, 2, "0x") != 0) return std::nullopt;
    unsigned Value = 0;
    const char* End = Lower.data() + Lower.size();
    // Comparing ptr with End refuses trailing characters, as in "0x378z". The length check above
    // leaves at most four digits, so Value cannot overflow.
    if (std::from_chars(Lower.data() + 2, End, Value, 16).ptr != End || !IsValidPortBase(Value))
        return std::nullopt;
    return static_cast<std::uint16_t>(Value);
}

std::string PortOption(std::uint16_t Base)
{
    return Base == LPT1Base ? "lpt1" : Base == LPT2Base ? "lpt2" : FormatPortAddress(Base);
}

std::string FormatPortAddress(std::uint16_t Base)
{
    char Text[8];
    std::snprintf(Text, sizeof Text, "0x%04X", unsigned{Base});
    return Text;
}
