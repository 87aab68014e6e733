// SPDX-License-Identifier: MIT
#pragma once
// The header probe without Qt: what one listed file holds that its catalogue row shows, and the
// texts of the row's game name and size as UTF-8, which the window's texts are made from too.
#include "base/byteorder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Whose game names are read: only images in the unit's order, or also those in the cartridge's
// and the 32-bit little-endian order, which are delivered converted when the user asks for it.
enum class TNameOrders { UnitOnly, Converted };

inline constexpr std::size_t GameNameLength = 20;

struct TImageFacts {
    // From the first four bytes; Other for a file too short for them and for an unread one.
    TByteOrder Order = TByteOrder::Other;
    // The system's error code when the file could not be read (the rest is then unset), or 0.
    int ErrorCode = 0;
    std::uint64_t Size = 0;
    // Whether the game name was read: an image in the unit's order, or one converted.
    bool Named = false;
    // The name's 20 bytes in reading order, as stored (code page 1252, not yet in capitals).
    char GameName[GameNameLength] = {};
};

// Opens Name relative to the open directory DirFd (or AT_FDCWD), reads its size and the header
// fields, and closes it. Never throws for I/O errors: they show in ErrorCode.
TImageFacts ProbeImage(int DirFd, const std::string& Name, TNameOrders Orders = TNameOrders::UnitOnly);

// The size column: megabits (the size divided by 131,072), then " MBit".
std::string BitsText(std::uint64_t Size);
inline constexpr std::string_view UnreadBitsText = "-- MBIT";
inline constexpr std::string_view IllegalNameText = "ILLEGAL NAME";

// The game-name column of a file that could be read, as UTF-8: the name in the code page's
// capitals, or IllegalNameText.
void AppendGameNameText(std::string& Out, const TImageFacts& Facts);
// The game-name column of a file that could not be read, for the system's error code Code.
std::string ErrorText(int Code);

// A byte of the Western Windows code page in that code page's capitals: letters whose capital
// the code page lacks (sharp s, micro sign) are left alone.
constexpr unsigned char Cp1252Upper(unsigned char C)
{
    if (C >= 'a' && C <= 'z') return C - 0x20;
    if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return C - 0x20;
    switch (C) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return C;
    }
}
// The character a byte of that code page stands for; the five bytes it leaves undefined stand
// for the C1 control of the same value, as the system's own conversion has them.
char16_t Cp1252Character(unsigned char C);

// The length of a system message without its trailing blanks, control characters and full
// stops, for UTF-8 and UTF-16 texts alike.
template <class TUnit>
std::size_t TrimmedMessageLength(std::basic_string_view<TUnit> Message)
{
    std::size_t End = Message.size();
    while (End > 0) {
        const auto U = static_cast<std::make_unsigned_t<TUnit>>(Message[End - 1]);
        if (U >= 33 && U != '.') break;
        --End;
    }
    return End;
}
