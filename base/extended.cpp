// SPDX-License-Identifier: MIT
#include "base/extended.h"

#include <bit>
#include <limits>

namespace {

using u128 = unsigned __int128;

// A non-negative value Significand * 2^Exponent, the significand's top bit set; zero when the
// significand is 0.
struct TExtended {
    std::uint64_t Significand = 0;
    int Exponent = 0;
};

// Moves the highest set bit up to bit 63 and lowers the exponent by the same amount, so no bit is
// lost: 100 has 57 leading zeros and becomes (100 << 57) * 2^-57.
TExtended FromInteger(std::uint64_t Value)
{
    // countl_zero gives 64 for zero, and a 64-bit value must not be shifted by 64.
    if (Value == 0) return {};
    const int Shift = std::countl_zero(Value);
    return {Value << Shift, -Shift};
}

// Every finite float is exact in the wider type.
TExtended FromFloat(float Value)
{
    const std::uint32_t Bits = std::bit_cast<std::uint32_t>(Value);
    const int Biased = static_cast<int>((Bits >> 23) & 0xFF);
    const std::uint32_t Fraction = Bits & 0x7FFFFF;
    if (Biased == 0) { // subnormal or zero
        TExtended E = FromInteger(Fraction);
        if (E.Significand) E.Exponent -= 149;
        return E;
    }
    TExtended E = FromInteger(Fraction | 0x800000);
    // 150 is the exponent bias 127 plus the 23 fraction bits. For 1.0f, Biased is 127 and the
    // exponent goes from -40 to -63, which is 2^63 * 2^-63.
    E.Exponent += Biased - 150;
    return E;
}

// Rounds Kept (64 bits, top bit set) by what was cut off, given as above, at or below half.
TExtended Round(std::uint64_t Kept, int Exponent, bool AboveHalf, bool ExactlyHalf)
{
    if (AboveHalf || (ExactlyHalf && (Kept & 1))) {
        // A significand of all ones wraps to 0 here; the true value 2^64 is stored as 2^63 with
        // the exponent one higher.
        if (++Kept == 0) {
            Kept = std::uint64_t{1} << 63;
            ++Exponent;
        }
    }
    return {Kept, Exponent};
}

// B must not be zero. Both callers see to that by returning early for operands that are not
// positive.
TExtended Divide(TExtended A, TExtended B)
{
    if (A.Significand == 0) return {};
    const u128 Numerator = static_cast<u128>(A.Significand) << 64;
    const u128 Quotient = Numerator / B.Significand; // 2^63 < Quotient < 2^65
    const std::uint64_t Remainder = static_cast<std::uint64_t>(Numerator % B.Significand);
    const int Exponent = A.Exponent - B.Exponent - 64;
    if (Quotient >> 64) {
        // A 65-bit quotient loses its lowest bit. If that bit is clear, the part cut off is below
        // half whatever the remainder; if it is set, the remainder tells a tie from more than
        // half.
        const bool Guard = Quotient & 1;
        return Round(static_cast<std::uint64_t>(Quotient >> 1), Exponent + 1, Guard && Remainder != 0,
                     Guard && Remainder == 0);
    }
    // The fraction Remainder / B against one half, without overflowing 2 * Remainder.
    const std::uint64_t Rest = B.Significand - Remainder;
    return Round(static_cast<std::uint64_t>(Quotient), Exponent, Remainder > Rest, Remainder == Rest);
}

TExtended Multiply(TExtended A, TExtended B)
{
    if (A.Significand == 0 || B.Significand == 0) return {};
    const u128 Product = static_cast<u128>(A.Significand) * B.Significand; // 2^126 <= Product < 2^128
    // The product has 127 or 128 bits; the shift leaves exactly the top 64, so Round gets a
    // significand with its top bit set.
    const int Shift = (Product >> 127) ? 64 : 63;
    const u128 Cut = Product & ((u128{1} << Shift) - 1);
    const u128 Half = u128{1} << (Shift - 1);
    return Round(static_cast<std::uint64_t>(Product >> Shift), A.Exponent + B.Exponent + Shift, Cut > Half,
                 Cut == Half);
}

std::int64_t Truncate(TExtended E)
{
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    // The significand is below 2^64, so an exponent of -64 or less means a value under 1. Leaving
    // here also keeps the shift below under 64.
    if (E.Significand == 0 || E.Exponent <= -64) return 0;
    if (E.Exponent < 0) {
        const std::uint64_t Whole = E.Significand >> -E.Exponent;
        return Whole > static_cast<std::uint64_t>(Largest) ? Largest : static_cast<std::int64_t>(Whole);
    }
    return Largest; // at least 2^63
}

} // namespace

std::int64_t ExtendedPercent(std::int64_t Position, std::int64_t Size)
{
    if (Size <= 0 || Position < 0) return 0;
    const TExtended Ratio = Divide(FromInteger(static_cast<std::uint64_t>(Position)),
                                   FromInteger(static_cast<std::uint64_t>(Size)));
    return Truncate(Multiply(Ratio, FromInteger(100)));
}

std::int64_t ExtendedEstimate(std::int64_t LastIndex, float Done, std::int64_t Seconds)
{
    // Written as !(Done > 0) so that a NaN is turned away too; Done <= 0 would let it through.
    if (!(Done > 0) || Seconds <= 0 || LastIndex <= 0) return 0;
    if (Done > std::numeric_limits<float>::max()) return 0; // infinity
    const TExtended Rate = Divide(FromFloat(Done), FromInteger(static_cast<std::uint64_t>(Seconds)));
    return Truncate(Divide(FromInteger(static_cast<std::uint64_t>(LastIndex)), Rate));
}
