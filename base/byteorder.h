// SPDX-License-Identifier: MIT
#pragma once
// The three byte orders in which cartridge images circulate, told apart by their first four bytes,
// and the conversion into the order the unit stores (every 16-bit word with its bytes exchanged).
#include <cstddef>
#include <cstdint>

enum class TByteOrder {
    Unit,   // 37 80 40 12, usually .v64
    Big,    // 80 37 12 40, the cartridge's own order, usually .z64
    Little, // 40 12 37 80, 32-bit words reversed, usually .n64
    Other,  // anything else, a file shorter than four bytes included
};

TByteOrder ClassifyImage(const std::uint8_t* First, std::size_t Count);

// "v64", "z64", "n64" or "-".
const char* ByteOrderName(TByteOrder Order);

// Rewrites Data in place from Order into the unit's order. Data must start on a 4-byte boundary
// of the image; Big needs an even Count, Little a multiple of 4. Unit and Other are left alone.
void ToUnitOrder(TByteOrder Order, std::uint8_t* Data, std::size_t Count);

// Rewrites Data in place from Order into the cartridge's own order, under the same conditions.
// Each of these exchanges undoes itself, so the same call takes cartridge bytes back into Order.
void ToCartridgeOrder(TByteOrder Order, std::uint8_t* Data, std::size_t Count);
