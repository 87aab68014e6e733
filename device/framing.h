// SPDX-License-Identifier: MIT
#pragma once
// The parts of a transfer's framing that need no port: the name field and the percent sent.
#include <cstdint>
#include <string>

// The 11-byte name field for a path: the file name part upper-cased (ASCII only); the part
// before the first dot cut to 11 and padded to 8, the part after that dot (the dot itself
// dropped) appended; the whole cut or padded with blanks to 11. "racer.v64" -> "RACER   V64".
std::string PackFileName(const std::string& FileName);

// Percent of a file sent after Position of Size bytes, as the progress events carry it.
std::uint8_t PercentSent(std::int64_t Position, std::int64_t Size);
