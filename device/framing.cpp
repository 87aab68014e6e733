#include "framing.h"

#include <algorithm>
#include <cmath>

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
    if (Size <= 0) return 0;
    // Extended precision, dividing first: 53 of 100 blocks give 52, not 53, and the progress
    // shown to the user keeps exactly those figures.
    const long double Ratio = static_cast<long double>(Position) / static_cast<long double>(Size);
    const long double Percent = Ratio * 100.0L;
    return static_cast<std::uint8_t>(std::trunc(Percent));
}
