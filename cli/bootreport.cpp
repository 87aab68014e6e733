// SPDX-License-Identifier: MIT
#include "cli/bootreport.h"

#include "base/escape.h"

#include <cstring>

std::optional<std::string> BootRefusal(const std::string& File, const TBootFacts& Facts, TBootNeed Need)
{
    const std::string Name = EscapeName(File);
    if (Facts.ErrorCode != 0) return "Cannot read file " + Name + ": " + std::strerror(Facts.ErrorCode);
    if (Facts.Order == TByteOrder::Other)
        return Name +
               " is not a cartridge image: it starts with none of 80 37 12 40, 37 80 40 12 and 40 12 37 80";
    if (Need == TBootNeed::Image) return std::nullopt;
    if (Facts.Chip == TBootChip::Unknown)
        return Name + " has a boot code of no known chip, so its checksum words cannot be computed";
    if (Facts.Verdict == TBootVerdict::Unchecked)
        return Name + " is too short to be checked: its checksum words cover bytes 0x1000 to 0x100FFF";
    return std::nullopt;
}

std::string BootFields(const TBootFacts& Facts)
{
    if (Facts.ErrorCode != 0 || Facts.Order == TByteOrder::Other) return "- -";
    return std::string(BootChipName(Facts.Chip)) + " " + VerdictName(Facts.Verdict);
}

std::optional<std::string> BootWarning(const std::string& File, const TBootFacts& Facts)
{
    if (Facts.ErrorCode != 0 || Facts.Verdict != TBootVerdict::Wrong) return std::nullopt;
    return EscapeName(File) + " will not boot: its checksum words are " + WordText(Facts.Stored->Crc1) + " " +
           WordText(Facts.Stored->Crc2) + ", its boot code (" + BootChipName(Facts.Chip) + ") needs " +
           WordText(Facts.Computed->Crc1) + " " + WordText(Facts.Computed->Crc2);
}
