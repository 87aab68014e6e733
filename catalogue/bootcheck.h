// SPDX-License-Identifier: MIT
#pragma once
// Whether an image will boot: the lockout chip its boot code expects (a cartridge with another
// chip gives a black screen) and whether the two checksum words of its header match the
// megabyte after the boot code, which the console's boot code checks before it starts a game.
#include "base/byteorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

enum class TBootChip { Unknown, C6101, C7102, C6102, C6103, C6105, C6106 };
enum class TBootVerdict { Right, Wrong, Unchecked };

// Offsets in the cartridge's order: the boot code ends where the checked megabyte starts.
inline constexpr std::size_t BootCodeEnd = 0x1000;
inline constexpr std::size_t CheckedEnd = 0x101000;
inline constexpr std::size_t ChecksumOffset = 0x10;

struct TChecksumWords {
    std::uint32_t Crc1 = 0, Crc2 = 0;
    bool operator==(const TChecksumWords&) const = default;
};

struct TBootFacts {
    // The system's error code when the file could not be read (the rest is then unset), or 0.
    int ErrorCode = 0;
    // Other: no image at all.
    TByteOrder Order = TByteOrder::Other;
    TBootChip Chip = TBootChip::Unknown;
    // Unchecked for an unknown chip and for an image that ends before the checked megabyte does.
    TBootVerdict Verdict = TBootVerdict::Unchecked;
    std::optional<TChecksumWords> Stored;   // absent only in a file too short to hold them
    std::optional<TChecksumWords> Computed; // absent when unchecked
};

// "6101" ... "6106", or "unknown".
const char* BootChipName(TBootChip Chip);
// "right", "wrong" or "unchecked".
const char* VerdictName(TBootVerdict Verdict);
// "0x" and eight upper-case hexadecimal digits.
std::string WordText(std::uint32_t Word);

// Data: the first Count bytes of a file, in its own order; only the first CheckedEnd count.
// The first BootCodeEnd of them are left in the cartridge's order.
TBootFacts CheckBootBytes(std::uint8_t* Data, std::size_t Count);

// The eight bytes at ChecksumOffset that hold Words in an image of Order.
void StoreChecksumWords(TByteOrder Order, const TChecksumWords& Words, std::uint8_t* Out);

// Reads the first CheckedEnd bytes of a file in one read, never more, into a buffer kept for
// the next file. Never throws for I/O errors: they show in ErrorCode.
class TBootChecker {
public:
    // Name relative to the open directory DirFd (or AT_FDCWD).
    TBootFacts Check(int DirFd, const std::string& Name);
    // A path of any length, as TReadOnlyFile opens it.
    TBootFacts Check(const std::string& Path);
    // A file already open; its offset is left alone.
    TBootFacts CheckOpen(int Fd);

private:
    struct TFree {
        void operator()(std::uint8_t* P) const { std::free(P); }
    };
    std::unique_ptr<std::uint8_t[], TFree> FBuffer;
};

// What the window's tooltip adds: "Boot chip 6102, checksum right" (or "checksum wrong", or
// "too short to check"), "Boot chip unknown"; empty for a file that is no image or unread.
std::string BootText(const TBootFacts& Facts);
