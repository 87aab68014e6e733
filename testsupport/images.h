// SPDX-License-Identifier: MIT
#pragma once
// Test contents: pattern bytes and cartridge images in each byte order.
#include "base/byteorder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Bytes that differ from block to block, so a lost, repeated or misplaced block shows. The same
// Size and Seed always give the same bytes.
std::vector<std::uint8_t> Pattern(std::size_t Size, std::uint32_t Seed = 1);

// An image of Size bytes in Order: the cartridge header (80 37 12 40 in the cartridge's own
// order) with Name20, exactly 20 characters, as the internal name at offset 32, the rest
// Pattern bytes. Built here without base's conversion, so tests of it are not circular. A Size
// below 52 cuts the header; Other gives the cartridge's order with the signature's first byte
// changed.
std::vector<std::uint8_t> MakeImage(TByteOrder Order, std::string_view Name20, std::size_t Size = 64,
                                    std::uint32_t Seed = 1);

// An image of Size bytes in Order for the boot checks: Pattern bytes of Seed with the
// cartridge's signature, then Words (offset and big-endian word in the cartridge's order: the
// header's checksum words at 0x10 and 0x14, say), then the last four bytes of the boot code
// (0xFFC to 0xFFF) solved so that the CRC-32 of 0x40 to 0xFFF is BootCodeCrc. Built here with a
// CRC-32 of its own and without base's conversion.
std::vector<std::uint8_t> MakeBootImage(TByteOrder Order, std::uint32_t BootCodeCrc,
                                        const std::vector<std::pair<std::size_t, std::uint32_t>>& Words,
                                        std::size_t Size, std::uint32_t Seed);

std::vector<std::uint8_t> Bytes(std::string_view Text);
std::string Text(const std::vector<std::uint8_t>& Bytes);
