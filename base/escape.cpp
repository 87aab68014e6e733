// SPDX-License-Identifier: MIT
#include "base/escape.h"

#include "base/unicodetables.h"

#include <cstdint>

std::size_t DecodeOne(std::string_view Bytes, char32_t& Code)
{
    const auto B = [&](std::size_t I) { return static_cast<std::uint8_t>(Bytes[I]); };
    const std::uint8_t Lead = B(0);
    std::size_t Length;
    char32_t Min;
    if (Lead < 0x80) {
        Code = Lead;
        return 1;
    } else if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2, Code = Lead & 0x1F, Min = 0x80;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3, Code = Lead & 0x0F, Min = 0x800;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4, Code = Lead & 0x07, Min = 0x10000;
    } else {
        return 0;
    }
    if (Bytes.size() < Length) return 0;
    for (std::size_t I = 1; I < Length; ++I) {
        if ((B(I) & 0xC0) != 0x80) return 0;
        Code = (Code << 6) | (B(I) & 0x3F);
    }
    if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
    return Length;
}

namespace {

bool IsHidden(char32_t Code)
{
    return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F) || Code == 0x2028 || Code == 0x2029 ||
           IsFormatControl(Code);
}

void AppendHex(std::string& Out, std::string_view Bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    for (const char C : Bytes) {
        const auto Byte = static_cast<std::uint8_t>(C);
        Out += "\\x";
        Out += Hex[Byte >> 4];
        Out += Hex[Byte & 0xF];
    }
}

} // namespace

bool IsFormatControl(char32_t Code)
{
    return Code >= 0xAD && RangeValue(PrintTables::FormatCharacters, Code) != 0;
}

std::string EscapeName(std::string_view Bytes, std::string_view AlsoHex)
{
    std::string Out;
    Out.reserve(Bytes.size());
    while (!Bytes.empty()) {
        char32_t Code = 0;
        std::size_t Length = DecodeOne(Bytes, Code);
        if (Length == 0) {
            Length = 1;
            AppendHex(Out, Bytes.substr(0, 1));
        } else if (Code == U'\\') {
            Out += "\\\\";
        } else if (IsHidden(Code) || (Code < 0x80 && AlsoHex.find(static_cast<char>(Code)) != AlsoHex.npos)) {
            AppendHex(Out, Bytes.substr(0, Length));
        } else {
            Out.append(Bytes.substr(0, Length));
        }
        Bytes.remove_prefix(Length);
    }
    return Out;
}
