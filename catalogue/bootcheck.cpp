// SPDX-License-Identifier: MIT
#include "catalogue/bootcheck.h"

#include "base/exceptions.h"
#include "base/readonlyfile.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BootCodeStart = 0x40;
// The words the 6105's sum mixes in come from its own boot code.
constexpr std::size_t MixedWordsOffset = 0x750;

struct TChipFacts {
    TBootChip Chip;
    std::uint32_t BootCodeCrc;
    std::uint32_t Seed;
    const char* Name;
};

constexpr TChipFacts Chips[] = {
    {TBootChip::C6101, 0x6170A4A1, 0xF8CA4DDC, "6101"}, {TBootChip::C7102, 0x009E9EA3, 0xF8CA4DDC, "7102"},
    {TBootChip::C6102, 0x90BB6CB5, 0xF8CA4DDC, "6102"}, {TBootChip::C6103, 0x0B050EE0, 0xA3886759, "6103"},
    {TBootChip::C6105, 0x98BC2C86, 0xDF26F436, "6105"}, {TBootChip::C6106, 0xACC8580A, 0x1FEA617A, "6106"},
};

const TChipFacts* FactsOf(TBootChip Chip)
{
    for (const TChipFacts& F : Chips)
        if (F.Chip == Chip) return &F;
    return nullptr;
}

std::uint32_t BigWord(const std::uint8_t* P)
{
    return std::uint32_t(P[0]) << 24 | std::uint32_t(P[1]) << 16 | std::uint32_t(P[2]) << 8 | P[3];
}

std::uint32_t LittleWord(const std::uint8_t* P)
{
    return std::uint32_t(P[3]) << 24 | std::uint32_t(P[2]) << 16 | std::uint32_t(P[1]) << 8 | P[0];
}

// The cartridge's word at P of an image in Order, read where it lies: the megabyte is summed
// without a pass that converts it first.
template <TByteOrder Order>
std::uint32_t WordAt(const std::uint8_t* P)
{
    if constexpr (Order == TByteOrder::Little)
        return LittleWord(P);
    else if constexpr (Order == TByteOrder::Unit)
        return std::rotl(LittleWord(P), 16);
    else
        return BigWord(P);
}

TBootChip ChipOf(const std::uint8_t* Image)
{
    const auto Crc = static_cast<std::uint32_t>(
        ::crc32(0, Image + BootCodeStart, static_cast<uInt>(BootCodeEnd - BootCodeStart)));
    for (const TChipFacts& F : Chips)
        if (F.BootCodeCrc == Crc) return F.Chip;
    return TBootChip::Unknown;
}

struct TSums {
    std::uint32_t T1, T2, T3, T4, T5, T6;
};

// Image: the boot code in the cartridge's order, the megabyte after it in Order.
template <TByteOrder Order, bool MixesBootCode>
TSums Accumulate(std::uint32_t Seed, const std::uint8_t* Image)
{
    std::uint32_t T1 = Seed, T2 = Seed, T3 = Seed, T5 = Seed;
    // T6 in the low half; each carry out of it, which T4 counts, lands in the high half.
    std::uint64_t Sum = Seed;
#pragma GCC unroll 4
    for (std::size_t I = BootCodeEnd; I < CheckedEnd; I += 4) {
        const std::uint32_t D = WordAt<Order>(Image + I);
        Sum += D;
        const auto T6 = static_cast<std::uint32_t>(Sum);
        T3 ^= D;
        const std::uint32_t R = std::rotl(D, static_cast<int>(D & 31));
        T5 += R;
        // A select of two values at hand, not a branch that random data mispredicts.
        const std::uint32_t Other = T6 ^ D;
        T2 ^= T2 > D ? R : Other;
        if constexpr (MixesBootCode)
            T1 += BigWord(Image + MixedWordsOffset + (I & 0xFF)) ^ D;
        else
            T1 += T5 ^ D;
    }
    return {T1, T2, T3, Seed + static_cast<std::uint32_t>(Sum >> 32), T5, static_cast<std::uint32_t>(Sum)};
}

template <TByteOrder Order>
TSums AccumulateFor(const TChipFacts& Chip, const std::uint8_t* Image)
{
    return Chip.Chip == TBootChip::C6105 ? Accumulate<Order, true>(Chip.Seed, Image)
                                         : Accumulate<Order, false>(Chip.Seed, Image);
}

TChecksumWords ComputeWords(const TChipFacts& Chip, TByteOrder Order, const std::uint8_t* Image)
{
    const TSums S = Order == TByteOrder::Unit     ? AccumulateFor<TByteOrder::Unit>(Chip, Image)
                    : Order == TByteOrder::Little ? AccumulateFor<TByteOrder::Little>(Chip, Image)
                                                  : AccumulateFor<TByteOrder::Big>(Chip, Image);
    switch (Chip.Chip) {
    case TBootChip::C6103: return {(S.T6 ^ S.T4) + S.T3, (S.T5 ^ S.T2) + S.T1};
    case TBootChip::C6106: return {S.T6 * S.T4 + S.T3, S.T5 * S.T2 + S.T1};
    default: return {S.T6 ^ S.T4 ^ S.T3, S.T5 ^ S.T2 ^ S.T1};
    }
}

[[noreturn]] void RaiseInOutError(int Code) { throw EInOutError(Code, std::strerror(Code)); }

// One read on a regular file, which is asked for no more than it holds.
std::size_t ReadFirst(int Fd, std::uint8_t* Buffer, std::size_t Count)
{
    std::size_t Done = 0;
    while (Done < Count) {
        const ssize_t N = ::pread(Fd, Buffer + Done, Count - Done, static_cast<off_t>(Done));
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) RaiseInOutError(errno);
        if (N == 0) break;
        Done += static_cast<std::size_t>(N);
    }
    return Done;
}

} // namespace

const char* BootChipName(TBootChip Chip)
{
    const TChipFacts* F = FactsOf(Chip);
    return F ? F->Name : "unknown";
}

const char* VerdictName(TBootVerdict Verdict)
{
    switch (Verdict) {
    case TBootVerdict::Right: return "right";
    case TBootVerdict::Wrong: return "wrong";
    case TBootVerdict::Unchecked: break;
    }
    return "unchecked";
}

std::string WordText(std::uint32_t Word)
{
    char Text[11];
    std::snprintf(Text, sizeof Text, "0x%08X", static_cast<unsigned>(Word));
    return Text;
}

TBootFacts CheckBootBytes(std::uint8_t* Data, std::size_t Count)
{
    TBootFacts Facts;
    Facts.Order = ClassifyImage(Data, Count);
    if (Facts.Order == TByteOrder::Other) return Facts;
    Count = std::min(Count, CheckedEnd);
    ToCartridgeOrder(Facts.Order, Data, std::min(Count, BootCodeEnd));
    if (Count >= ChecksumOffset + 8)
        Facts.Stored = TChecksumWords{BigWord(Data + ChecksumOffset), BigWord(Data + ChecksumOffset + 4)};
    if (Count < BootCodeEnd) return Facts;
    Facts.Chip = ChipOf(Data);
    const TChipFacts* Chip = FactsOf(Facts.Chip);
    if (!Chip || Count < CheckedEnd) return Facts;
    Facts.Computed = ComputeWords(*Chip, Facts.Order, Data);
    Facts.Verdict = *Facts.Computed == *Facts.Stored ? TBootVerdict::Right : TBootVerdict::Wrong;
    return Facts;
}

void StoreChecksumWords(TByteOrder Order, const TChecksumWords& Words, std::uint8_t* Out)
{
    for (int K = 0; K < 4; ++K) {
        Out[K] = static_cast<std::uint8_t>(Words.Crc1 >> (24 - 8 * K));
        Out[4 + K] = static_cast<std::uint8_t>(Words.Crc2 >> (24 - 8 * K));
    }
    ToCartridgeOrder(Order, Out, 8);
}

TBootFacts TBootChecker::CheckOpen(int Fd)
{
    try {
        struct stat St {};
        if (::fstat(Fd, &St) != 0) RaiseInOutError(errno);
        // A device, which has no length, is asked for the whole span and gives what it has; a
        // pipe cannot be read at an offset and is reported as the read's error.
        std::size_t Want = CheckedEnd;
        if (S_ISREG(St.st_mode)) Want = static_cast<std::size_t>(std::min<off_t>(St.st_size, CheckedEnd));
        // On a page boundary: the kernel copies into a misaligned buffer at a third of the speed.
        if (!FBuffer) FBuffer.reset(static_cast<std::uint8_t*>(std::aligned_alloc(4096, CheckedEnd)));
        if (!FBuffer) throw std::bad_alloc();
        return CheckBootBytes(FBuffer.get(), ReadFirst(Fd, FBuffer.get(), Want));
    } catch (const EInOutError& E) {
        TBootFacts Facts;
        Facts.ErrorCode = E.ErrorCode;
        return Facts;
    }
}

namespace {

template <typename TOpen> TBootFacts CheckOpened(TBootChecker& Checker, const TOpen& Open)
{
    try {
        TReadOnlyFile File = Open();
        TBootFacts Facts = Checker.CheckOpen(File.Fd());
        File.Close();
        return Facts;
    } catch (const EInOutError& E) {
        TBootFacts Facts;
        Facts.ErrorCode = E.ErrorCode;
        return Facts;
    }
}

} // namespace

TBootFacts TBootChecker::Check(int DirFd, const std::string& Name)
{
    return CheckOpened(*this, [&] { return TReadOnlyFile(DirFd, Name); });
}

TBootFacts TBootChecker::Check(const std::string& Path)
{
    return CheckOpened(*this, [&] { return TReadOnlyFile(Path); });
}

std::string BootText(const TBootFacts& Facts)
{
    if (Facts.ErrorCode != 0 || Facts.Order == TByteOrder::Other) return {};
    if (Facts.Chip == TBootChip::Unknown) return "Boot chip unknown";
    std::string Text = std::string("Boot chip ") + BootChipName(Facts.Chip) + ", ";
    switch (Facts.Verdict) {
    case TBootVerdict::Right: return Text + "checksum right";
    case TBootVerdict::Wrong: return Text + "checksum wrong";
    case TBootVerdict::Unchecked: break;
    }
    return Text + "too short to check";
}
