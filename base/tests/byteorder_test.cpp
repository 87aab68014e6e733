// SPDX-License-Identifier: MIT
#include "base/byteorder.h"
#include "testsupport/images.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// Checks on small arrays that the first four bytes of an image decide its byte order and that each
// order converts to the unit's. ClassifyImage is given every signature, a shuffled one, a short
// one and an empty one, and its answer goes on to ByteOrderName. ToUnitOrder then works in place
// on the same eight bytes stored in different orders.
TEST(ByteOrder, ClassifiesTheFirstFourBytes)
{
    struct TCase {
        std::vector<std::uint8_t> First;
        TByteOrder Order;
        const char* Name;
    };
    const TCase Cases[] = {
        {{0x37, 0x80, 0x40, 0x12, 0x00}, TByteOrder::Unit, "v64"},
        {{0x80, 0x37, 0x12, 0x40}, TByteOrder::Big, "z64"},
        {{0x40, 0x12, 0x37, 0x80}, TByteOrder::Little, "n64"},
        {{0x12, 0x40, 0x80, 0x37}, TByteOrder::Other, "-"},
        {{0x37, 0x80, 0x40}, TByteOrder::Other, "-"}, // too short to hold a signature
        {{}, TByteOrder::Other, "-"},
    };
    for (const TCase& C : Cases) {
        const TByteOrder Order = ClassifyImage(C.First.data(), C.First.size());
        EXPECT_EQ(Order, C.Order) << C.Name;
        EXPECT_STREQ(ByteOrderName(Order), C.Name);
    }
}

// The same cartridge bytes 00 01 02 ... in each order must come out identical in the unit's order.
TEST(ByteOrder, EveryOrderConvertsToTheUnitsBytes)
{
    const std::array<std::uint8_t, 8> Cartridge = {0x80, 0x37, 0x12, 0x40, 0xA0, 0xA1, 0xA2, 0xA3};
    // Cartridge with the two bytes of each pair swapped: 80 37 becomes 37 80.
    const std::vector<std::uint8_t> Unit = {0x37, 0x80, 0x40, 0x12, 0xA1, 0xA0, 0xA3, 0xA2};
    std::vector<std::uint8_t> Big(Cartridge.begin(), Cartridge.end());
    // Cartridge with each group of four reversed: 80 37 12 40 becomes 40 12 37 80.
    std::vector<std::uint8_t> Little = {0x40, 0x12, 0x37, 0x80, 0xA3, 0xA2, 0xA1, 0xA0};

    ToUnitOrder(TByteOrder::Big, Big.data(), Big.size());
    ToUnitOrder(TByteOrder::Little, Little.data(), Little.size());
    EXPECT_EQ(Big, Unit);
    EXPECT_EQ(Little, Unit);

    std::vector<std::uint8_t> Same = Unit;
    ToUnitOrder(TByteOrder::Unit, Same.data(), Same.size());
    // Neither Unit nor Other may change a byte, so both run over the same buffer before the one
    // comparison.
    ToUnitOrder(TByteOrder::Other, Same.data(), Same.size());
    EXPECT_EQ(Same, Unit);
}

// Images made in each order without base's conversion come out as the cartridge's bytes, and
// the same call takes them back. The sizes end inside a word, where a word-wise pass slips.
TEST(ByteOrder, EveryOrderConvertsToTheCartridgesBytesAndBack)
{
    const struct {
        TByteOrder Order;
        std::size_t Size;
    } Cases[] = {
        {TByteOrder::Unit, 4096},   {TByteOrder::Unit, 4098}, {TByteOrder::Unit, 4094},
        {TByteOrder::Little, 4096}, {TByteOrder::Big, 4097},  {TByteOrder::Other, 4096},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(ByteOrderName(C.Order)) + " " + std::to_string(C.Size));
        const std::vector<std::uint8_t> Stored = MakeImage(C.Order, "TWENTY CHARACTERS   ", C.Size);
        std::vector<std::uint8_t> Expected = MakeImage(TByteOrder::Big, "TWENTY CHARACTERS   ", C.Size);
        if (C.Order == TByteOrder::Other) Expected = Stored;
        std::vector<std::uint8_t> Bytes = Stored;
        ToCartridgeOrder(C.Order, Bytes.data(), Bytes.size());
        EXPECT_EQ(Bytes, Expected);
        ToCartridgeOrder(C.Order, Bytes.data(), Bytes.size());
        EXPECT_EQ(Bytes, Stored);
    }
}
