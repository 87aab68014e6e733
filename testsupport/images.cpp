// SPDX-License-Identifier: MIT
#include "testsupport/images.h"

#include <algorithm>
#include <stdexcept>

// Makes repeatable test bytes and builds cartridge images on them. Pattern steps a 32-bit xorshift
// generator and keeps the low byte of each state. MakeImage lays the signature and name over such
// bytes, rearranges the whole buffer for the wanted order, and cuts it to size last.
std::vector<std::uint8_t> Pattern(std::size_t Size, std::uint32_t Seed)
{
    std::vector<std::uint8_t> V(Size);
    std::uint32_t X = Seed * 2654435761u + 1;
    for (auto& B : V) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        B = static_cast<std::uint8_t>(X);
    }
    return V;
}

namespace {

// Big holds whole words in the cartridge's order; Other changes the signature's first byte.
std::vector<std::uint8_t> InOrder(TByteOrder Order, std::vector<std::uint8_t> Image, std::size_t Size)
{
    switch (Order) {
    case TByteOrder::Big: break;
    case TByteOrder::Other: Image[0] = 0x81; break;
    case TByteOrder::Unit:
        for (std::size_t K = 0; K + 1 < Image.size(); K += 2) std::swap(Image[K], Image[K + 1]);
        break;
    case TByteOrder::Little:
        for (std::size_t K = 0; K + 3 < Image.size(); K += 4)
            std::reverse(Image.begin() + K, Image.begin() + K + 4);
        break;
    }
    Image.resize(Size);
    return Image;
}

} // namespace

std::vector<std::uint8_t> MakeImage(TByteOrder Order, std::string_view Name20, std::size_t Size,
                                    std::uint32_t Seed)
{
    if (Name20.size() != 20) throw std::invalid_argument("an image name has 20 characters");
    // Whole words, so the last partial word of an odd size is cut from a converted word.
    std::vector<std::uint8_t> Image = Pattern(std::max<std::size_t>((Size + 3) / 4 * 4, 52), Seed);
    const std::uint8_t Signature[4] = {0x80, 0x37, 0x12, 0x40};
    std::copy(Signature, Signature + 4, Image.begin());
    std::copy(Name20.begin(), Name20.end(), Image.begin() + 32);
    return InOrder(Order, std::move(Image), Size);
}

namespace {

// Bit by bit, the reflected polynomial 0xEDB88320; State is the register before its final
// inversion.
std::uint32_t CrcUpdate(std::uint32_t State, const std::uint8_t* Data, std::size_t Count)
{
    for (std::size_t I = 0; I < Count; ++I) {
        State ^= Data[I];
        for (int Bit = 0; Bit < 8; ++Bit) State = (State >> 1) ^ (0xEDB88320u & (0u - (State & 1)));
    }
    return State;
}

std::uint32_t CrcWithTail(std::uint32_t State, std::uint32_t Tail)
{
    const std::uint8_t Bytes[4] = {std::uint8_t(Tail >> 24), std::uint8_t(Tail >> 16),
                                   std::uint8_t(Tail >> 8), std::uint8_t(Tail)};
    return ~CrcUpdate(State, Bytes, 4);
}

// The four bytes (as a big-endian word) after the prefix whose register is State that make the
// CRC Target. The CRC is affine in them, and bijective, so Gaussian elimination over GF(2) on
// its 32 columns finds the one answer.
std::uint32_t SolveTail(std::uint32_t State, std::uint32_t Target)
{
    const std::uint32_t Base = CrcWithTail(State, 0);
    // Equation R: bit R of each column, and bit R of what they must give at bit 32.
    std::uint64_t Eq[32] = {};
    for (int Col = 0; Col < 32; ++Col) {
        const std::uint32_t Column = CrcWithTail(State, 1u << Col) ^ Base;
        for (int R = 0; R < 32; ++R) Eq[R] |= std::uint64_t((Column >> R) & 1) << Col;
    }
    for (int R = 0; R < 32; ++R) Eq[R] |= std::uint64_t(((Target ^ Base) >> R) & 1) << 32;
    for (int Col = 0; Col < 32; ++Col) {
        int Pivot = Col;
        while (Pivot < 32 && !((Eq[Pivot] >> Col) & 1)) ++Pivot;
        if (Pivot == 32) throw std::logic_error("the CRC's last four bytes do not span it");
        std::swap(Eq[Col], Eq[Pivot]);
        for (int R = 0; R < 32; ++R)
            if (R != Col && ((Eq[R] >> Col) & 1)) Eq[R] ^= Eq[Col];
    }
    std::uint32_t Tail = 0;
    for (int R = 0; R < 32; ++R) Tail |= std::uint32_t((Eq[R] >> 32) & 1) << R;
    return Tail;
}

void PutBig(std::vector<std::uint8_t>& Image, std::size_t At, std::uint32_t Word)
{
    for (int K = 0; K < 4; ++K) Image[At + K] = static_cast<std::uint8_t>(Word >> (24 - 8 * K));
}

} // namespace

std::vector<std::uint8_t> MakeBootImage(TByteOrder Order, std::uint32_t BootCodeCrc,
                                        const std::vector<std::pair<std::size_t, std::uint32_t>>& Words,
                                        std::size_t Size, std::uint32_t Seed)
{
    std::vector<std::uint8_t> Image = Pattern(std::max<std::size_t>((Size + 3) / 4 * 4, 0x1000), Seed);
    const std::uint8_t Signature[4] = {0x80, 0x37, 0x12, 0x40};
    std::copy(Signature, Signature + 4, Image.begin());
    for (const auto& [At, Word] : Words)
        if (At + 4 <= Image.size()) PutBig(Image, At, Word);
    PutBig(Image, 0xFFC, SolveTail(CrcUpdate(~0u, Image.data() + 0x40, 0xFFC - 0x40), BootCodeCrc));
    return InOrder(Order, std::move(Image), Size);
}

std::vector<std::uint8_t> Bytes(std::string_view Text) { return {Text.begin(), Text.end()}; }

std::string Text(const std::vector<std::uint8_t>& Bytes) { return {Bytes.begin(), Bytes.end()}; }
