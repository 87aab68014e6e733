// SPDX-License-Identifier: MIT
#pragma once
// The parts of a transfer's framing that need no port: the name field and the percent sent.
#include <cstdint>
#include <string>

// The 11-byte name field for a path: the file name part upper-cased (ASCII only), its base
// padded to 8 and the rest after the first dot appended, cut or padded to 11.
std::string PackFileName(const std::string& FileName);

// Percent of a file sent after Position of Size bytes, as the progress events carry it.
std::uint8_t PercentSent(std::int64_t Position, std::int64_t Size);
