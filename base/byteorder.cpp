// SPDX-License-Identifier: MIT
#include "base/byteorder.h"

#include <cstring>
#include <utility>

// Tells an image's byte order from its first four bytes and converts data in place to the unit's
// order or the cartridge's own. ClassifyImage yields the order that both conversions take, and
// both leave Other untouched. Neither looks at the data to check that order, so converting the
// same buffer twice brings the old bytes back.
TByteOrder ClassifyImage(const std::uint8_t* First, std::size_t Count)
{
    if (Count < 4) return TByteOrder::Other;
    const auto Is = [First](std::uint8_t A, std::uint8_t B, std::uint8_t C, std::uint8_t D) {
        return First[0] == A && First[1] == B && First[2] == C && First[3] == D;
    };
    if (Is(0x37, 0x80, 0x40, 0x12)) return TByteOrder::Unit;
    if (Is(0x80, 0x37, 0x12, 0x40)) return TByteOrder::Big;
    if (Is(0x40, 0x12, 0x37, 0x80)) return TByteOrder::Little;
    return TByteOrder::Other;
}

const char* ByteOrderName(TByteOrder Order)
{
    switch (Order) {
    case TByteOrder::Unit: return "v64";
    case TByteOrder::Big: return "z64";
    case TByteOrder::Little: return "n64";
    case TByteOrder::Other: break;
    }
    return "-";
}

void ToUnitOrder(TByteOrder Order, std::uint8_t* Data, std::size_t Count)
{
    if (Order == TByteOrder::Big) {
        for (std::size_t I = 0; I + 1 < Count; I += 2) std::swap(Data[I], Data[I + 1]);
    } else if (Order == TByteOrder::Little) {
        // b0 b1 b2 b3 holds the cartridge's 3 2 1 0; the unit wants 1 0 3 2, that is b2 b3 b0 b1.
        for (std::size_t I = 0; I + 3 < Count; I += 4) {
            std::swap(Data[I], Data[I + 2]);
            std::swap(Data[I + 1], Data[I + 3]);
        }
    }
}

void ToCartridgeOrder(TByteOrder Order, std::uint8_t* Data, std::size_t Count)
{
    if (Order != TByteOrder::Unit && Order != TByteOrder::Little) return;
    // A whole word at a time: a checked megabyte goes through here for every image looked at.
    std::size_t I = 0;
    for (; I + 3 < Count; I += 4) {
        std::uint32_t W;
        std::memcpy(&W, Data + I, 4);
        // Little 40 12 37 80 is reversed and Unit 37 80 40 12 is swapped within each half; both
        // become 80 37 12 40, whatever the host's own byte order.
        W = Order == TByteOrder::Little ? __builtin_bswap32(W)
                                        : ((W & 0x00FF00FFu) << 8) | ((W >> 8) & 0x00FF00FFu);
        std::memcpy(Data + I, &W, 4);
    }
    // Unit works in pairs, so two or three leftover bytes still hold one pair; a last odd byte
    // stays as it is.
    if (Order == TByteOrder::Unit && I + 1 < Count) std::swap(Data[I], Data[I + 1]);
}
