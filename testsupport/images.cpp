// SPDX-License-Identifier: MIT
#include "testsupport/images.h"

#include <algorithm>
#include <stdexcept>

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

std::vector<std::uint8_t> Bytes(std::string_view Text) { return {Text.begin(), Text.end()}; }

std::string Text(const std::vector<std::uint8_t>& Bytes) { return {Bytes.begin(), Bytes.end()}; }
