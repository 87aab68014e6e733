// SPDX-License-Identifier: MIT
#pragma once
// Printer port base addresses as users write them: lpt1, lpt2, or 0xHHHH for a card elsewhere.
#include <cstdint>
#include <optional>
#include <string>

constexpr std::uint16_t LPT1Base = 0x378;
constexpr std::uint16_t LPT2Base = 0x278;
// The printer port of a monochrome display card.
constexpr std::uint16_t MdaBase = 0x3BC;

// Where a user of skarvello-cli chooses another port, ending the report of a port that does not
// answer; the window, which runs the same command, puts its own way in its place.
inline constexpr const char* CommandLinePortHint =
    "give another address with --port (skarvello-cli ports lists the ports this machine has)";

// 0x378 and 0x278; a card's base is a multiple of 4 from 0x100 to 0xFFF8. The first page of
// addresses belongs to the board; the limit is not the three registers used here (0xFFFC would
// hold those) but a printer port's whole block of eight addresses, base to base+7 with the
// EPP registers, which must end below 0x10000.
bool IsValidPortBase(unsigned Value);

// "lpt1", "lpt2" (any case) or a hexadecimal base with 0x; nothing when the text names no port.
std::optional<std::uint16_t> ParsePortAddress(const std::string& Text);

// "0x0378": four upper-case hexadecimal digits.
std::string FormatPortAddress(std::uint16_t Base);

// The port as --port takes it: "lpt1", "lpt2", or the address ("0xD010").
std::string PortOption(std::uint16_t Base);
