// SPDX-License-Identifier: MIT
#include "base/escape.h"

#include "base/unicodetables.h"

#include <cstdint>

// Decodes bytes one UTF-8 sequence at a time and rewrites whatever must not reach a terminal raw.
// DecodeOne validates the sequence, AppendPrinted picks raw text, a doubled backslash or hex and
// reports the columns, and the two escaping functions loop over it until the view is empty or the
// width is used up. PrintedColumns measures finished text with the same decoder and width tables,
// so its sum matches the columns counted while escaping.
std::size_t DecodeOne(std::string_view Bytes, char32_t& Code)
{
    const auto B = [&](std::size_t I) { return static_cast<std::uint8_t>(Bytes[I]); };
    const std::uint8_t Lead = B(0);
    std::size_t Length;
    char32_t Min;
    if (Lead < 0x80) {
        Code = Lead;
        // C0 and C1 could only begin overlong forms and 80 to BF are continuation bytes, so none
        // of them may lead.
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
    // Min catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800, and is refused.
    if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
    return Length;
}

namespace {

bool IsHidden(char32_t Code)
{
    return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F) || Code == 0x2028 || Code == 0x2029 ||
           IsFormatControl(Code);
}

// Returns the columns the escapes take.
std::size_t AppendHex(std::string& Out, std::string_view Bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    for (const char C : Bytes) {
        const auto Byte = static_cast<std::uint8_t>(C);
        Out += "\\x";
        Out += Hex[Byte >> 4];
        Out += Hex[Byte & 0xF];
    }
    return 4 * Bytes.size();
}

// Takes the first character (or stray byte) off Bytes and appends it to Out as printed; returns
// the columns it takes there.
std::size_t AppendPrinted(std::string& Out, std::string_view& Bytes, std::string_view AlsoHex)
{
    char32_t Code = 0;
    const std::size_t Length = DecodeOne(Bytes, Code);
    std::size_t Columns;
    if (Length == 0) {
        Columns = AppendHex(Out, Bytes.substr(0, 1));
    } else if (Code == U'\\') {
        Out += "\\\\";
        // The cast keeps only the low byte, so without the 0x80 test U+0122 would match a quote in
        // AlsoHex.
        Columns = 2;
    } else if (IsHidden(Code) || (Code < 0x80 && AlsoHex.find(static_cast<char>(Code)) != AlsoHex.npos)) {
        Columns = AppendHex(Out, Bytes.substr(0, Length));
    } else {
        Out.append(Bytes.substr(0, Length));
        Columns = TerminalColumns(Code);
    }
    // A stray byte still takes one off, or the callers' loops would never end.
    Bytes.remove_prefix(Length == 0 ? 1 : Length);
    return Columns;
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
    while (!Bytes.empty()) AppendPrinted(Out, Bytes, AlsoHex);
    return Out;
}

std::string EscapeNameWithin(std::string_view Bytes, std::size_t Columns, std::size_t& Used)
{
    std::string Out;
    Used = 0;
    while (!Bytes.empty()) {
        const std::size_t Kept = Out.size();
        std::string_view Rest = Bytes;
        const std::size_t More = AppendPrinted(Out, Rest, {});
        // A zero-width mark still fits when the columns are used up, so "e" and its accent both
        // stay in a width of 1.
        if (Used + More > Columns) {
            Out.resize(Kept);
            break;
        }
        Used += More;
        Bytes = Rest;
    }
    return Out;
}

std::size_t TerminalColumns(char32_t C)
{
    // No combining mark lies below U+0300, so these skip the tables.
    if (C < 0x300) return 1;
    if (RangeValue(PrintTables::ZeroColumns, C) != 0) return 0;
    return RangeValue(PrintTables::TwoColumns, C) != 0 ? 2 : 1;
}

std::size_t PrintedColumns(std::string_view Printed)
{
    std::size_t Columns = 0;
    while (!Printed.empty()) {
        char32_t Code = 0;
        const std::size_t Length = DecodeOne(Printed, Code);
        Columns += Length == 0 ? 1 : TerminalColumns(Code);
        Printed.remove_prefix(Length == 0 ? 1 : Length);
    }
    return Columns;
}
