// SPDX-License-Identifier: MIT
#include "framing.h"

#include "base/extended.h"

#include <algorithm>

std::string PackFileName(const std::string& FileName)
{
    const std::size_t Slash = FileName.rfind('/');
    std::string Name = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
    for (char& C : Name)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    const std::size_t Dot = Name.find('.');
    std::string Field = Name.substr(0, std::min<std::size_t>(Dot, 11));
    if (Field.size() < 8) Field.resize(8, ' ');
    if (Dot != std::string::npos) {
        Field += Name.substr(Dot + 1);
        if (Field.size() > 11) Field.resize(11);
    }
    Field.resize(11, ' ');
    return Field;
}

std::uint8_t PercentSent(std::int64_t Position, std::int64_t Size)
{
    // Extended precision, dividing first: 53 of 100 blocks give 52, not 53, and the progress
    // shown to the user keeps exactly those figures on every processor, whatever its long double.
    return static_cast<std::uint8_t>(ExtendedPercent(Position, Size));
}
