// SPDX-License-Identifier: MIT
#include "testsupport/bootsamples.h"

// The words were computed once, outside the program, by this Python (it rebuilds the images of
// MakeBootImage byte for byte: the same pattern, the one tail that gives each CRC-32):
//
// import zlib
// M = 0xFFFFFFFF
// def pattern(size, seed):
//     x, out = (seed * 2654435761 + 1) & M, bytearray(size)
//     for k in range(size):
//         x ^= (x << 13) & M; x ^= x >> 17; x ^= (x << 5) & M
//         out[k] = x & 0xFF
//     return out
// def solve_tail(prefix, target):  # the 4 bytes after prefix that give the CRC-32 target
//     f = lambda t: zlib.crc32(prefix + t.to_bytes(4, 'big'))
//     def reduce(v, t, basis):
//         for b in sorted(basis, reverse=True):
//             if v >> b & 1: v, t = v ^ basis[b][0], t ^ basis[b][1]
//         return v, t
//     basis = {}
//     for c in range(32):
//         v, t = reduce(f(1 << c) ^ f(0), 1 << c, basis)
//         basis[v.bit_length() - 1] = (v, t)
//     return reduce(target ^ f(0), 0, basis)[1].to_bytes(4, 'big')
// def words(chip, crc, seed, size):
//     img = pattern((size + 3) // 4 * 4, seed); img[0:4] = b'\x80\x37\x12\x40'
//     img[0xFFC:0x1000] = solve_tail(bytes(img[0x40:0xFFC]), crc)
//     assert zlib.crc32(bytes(img[0x40:0x1000])) == crc
//     s = {6103: 0xA3886759, 6105: 0xDF26F436, 6106: 0x1FEA617A}.get(chip, 0xF8CA4DDC)
//     t1 = t2 = t3 = t4 = t5 = t6 = s
//     img[0x1000:0x1008] = t2.to_bytes(4, 'big') + bytes(4)  # d == t2 and d == 0: no carry, not above
//     w = lambda at: int.from_bytes(img[at:at + 4], 'big')
//     for i in range(0x1000, 0x101000, 4):
//         d = w(i)
//         if (t6 + d) & M < t6: t4 = (t4 + 1) & M
//         t6 = (t6 + d) & M; t3 ^= d
//         r = ((d << (d & 31)) | (d >> (32 - (d & 31)))) & M
//         t5 = (t5 + r) & M
//         t2 ^= r if t2 > d else t6 ^ d
//         t1 = (t1 + ((w(0x750 + (i & 0xFF)) if chip == 6105 else t5) ^ d)) & M
//     if chip == 6103: return ((t6 ^ t4) + t3) & M, ((t5 ^ t2) + t1) & M
//     if chip == 6106: return (t6 * t4 + t3) & M, (t5 * t2 + t1) & M
//     return t6 ^ t4 ^ t3, t5 ^ t2 ^ t1
// for seed, (chip, crc) in enumerate([(6101, 0x6170A4A1), (7102, 0x009E9EA3), (6102, 0x90BB6CB5),
//                                     (6103, 0x0B050EE0), (6105, 0x98BC2C86), (6106, 0xACC8580A)], 1):
//     print(chip, *('0x%08X' % x for x in words(chip, crc, seed, 0x101040)))
const TBootSample BootSamples[6] = {
    {"6101", 0x6170A4A1, 0xF8CA4DDC, 1, 0x03C98AA8, 0x7002AE9E},
    {"7102", 0x009E9EA3, 0xF8CA4DDC, 2, 0x4738CB93, 0x0D9AB7EF},
    {"6102", 0x90BB6CB5, 0xF8CA4DDC, 3, 0x2D6457CD, 0x03EFAEB7},
    {"6103", 0x0B050EE0, 0xA3886759, 4, 0xDAB6F45E, 0xAEAA83B6},
    {"6105", 0x98BC2C86, 0xDF26F436, 5, 0xCD837BE5, 0xF65315E3},
    {"6106", 0xACC8580A, 0x1FEA617A, 6, 0xBDE31FD0, 0x9AA79CE0},
};

std::pair<std::uint32_t, std::uint32_t> SampleWords(const TBootSample& C, bool Right)
{
    if (Right) return {C.Crc1, C.Crc2};
    return C.Seed % 2 ? std::pair(C.Crc1, C.Crc2 ^ 1) : std::pair(C.Crc1 ^ 0x80000000, C.Crc2);
}

std::vector<std::uint8_t> BootSampleImage(TByteOrder Order, const TBootSample& C, bool Right,
                                          std::size_t Size)
{
    const auto [Crc1, Crc2] = SampleWords(C, Right);
    return MakeBootImage(Order, C.BootCodeCrc, {{0x10, Crc1}, {0x14, Crc2}, {0x1000, C.SumSeed}, {0x1004, 0}},
                         Size, C.Seed);
}
