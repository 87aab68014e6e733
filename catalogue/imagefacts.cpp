// SPDX-License-Identifier: MIT
#include "catalogue/imagefacts.h"

#include "base/escape.h"
#include "base/exceptions.h"
#include "base/readonlyfile.h"
#include "catalogue/text.h"

#include <array>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr off_t NameOffset = 32;
// What stands for name bytes beyond the end of a short image: a blank, so the name keeps its
// 20 characters and reads as padding rather than as stray control characters.
constexpr char MissingNameByte = ' ';

// 0x80-0x9F of code page 1252.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

[[noreturn]] void RaiseInOutError(int Code) { throw EInOutError(Code, std::strerror(Code)); }

// One read per field: on a regular file a short read means the end of the file, so asking again
// would only cost a second call. EINTR is retried so a signal does not turn into an error row.
std::size_t ReadAt(int Fd, unsigned char* Buffer, std::size_t Count, off_t Offset)
{
    for (;;) {
        ssize_t N = ::pread(Fd, Buffer, Count, Offset);
        if (N >= 0) return static_cast<std::size_t>(N);
        if (errno != EINTR) RaiseInOutError(errno);
    }
}

// Name character K of an image of Order is stored at K ^ StoredIndexMask(Order).
std::size_t StoredIndexMask(TByteOrder Order)
{
    switch (Order) {
    case TByteOrder::Big: return 0;    // the cartridge's own order
    case TByteOrder::Little: return 3; // 32-bit words reversed
    default: return 1;                 // the unit's: the bytes of each 16-bit word exchanged
    }
}

void ProbeOpenedFile(int DirFd, const std::string& Name, TImageFacts& Facts, TNameOrders Orders)
{
    TReadOnlyFile File(DirFd, Name);
    Facts.Size = static_cast<std::uint64_t>(File.Size());

    std::array<unsigned char, 4> Signature;
    std::size_t SignatureLength = ReadAt(File.Fd(), Signature.data(), Signature.size(), 0);
    const TByteOrder Order = ClassifyImage(Signature.data(), SignatureLength);

    std::array<unsigned char, GameNameLength> Stored;
    std::size_t StoredLength = ReadAt(File.Fd(), Stored.data(), Stored.size(), NameOffset);

    const bool Converted =
        Orders == TNameOrders::Converted && (Order == TByteOrder::Big || Order == TByteOrder::Little);
    Facts.Named = Order == TByteOrder::Unit || Converted;
    if (Facts.Named) {
        const std::size_t Mask = StoredIndexMask(Order);
        for (std::size_t K = 0; K < GameNameLength; ++K) {
            std::size_t From = K ^ Mask;
            Facts.GameName[K] = From < StoredLength ? static_cast<char>(Stored[From]) : MissingNameByte;
        }
    }

    File.Close();
    Facts.Order = Order;
}

} // namespace

TImageFacts ProbeImage(int DirFd, const std::string& Name, TNameOrders Orders)
{
    TImageFacts Facts;
    try {
        ProbeOpenedFile(DirFd, Name, Facts, Orders);
    } catch (const EInOutError& E) {
        // An error in a later step replaces what the earlier ones found.
        Facts = TImageFacts();
        Facts.ErrorCode = E.ErrorCode;
    }
    return Facts;
}

std::string BitsText(std::uint64_t Size)
{
    char Bits[32];
    char* End = std::to_chars(Bits, Bits + 24, Size / 131072).ptr;
    std::memcpy(End, " MBit", 5);
    return std::string(Bits, End + 5);
}

void AppendGameNameText(std::string& Out, const TImageFacts& Facts)
{
    if (!Facts.Named) {
        Out += IllegalNameText;
        return;
    }
    // Nearly every name is ASCII, which is its own UTF-8.
    char Ascii[GameNameLength];
    std::size_t K = 0;
    for (; K < GameNameLength; ++K) {
        const auto B = static_cast<unsigned char>(Facts.GameName[K]);
        if (B >= 0x80) break;
        Ascii[K] = static_cast<char>(Cp1252Upper(B));
    }
    Out.append(Ascii, K);
    for (; K < GameNameLength; ++K)
        AppendUtf8(Out, Cp1252Character(Cp1252Upper(static_cast<unsigned char>(Facts.GameName[K]))));
}

std::string ErrorText(int Code)
{
    // The message is in the locale's encoding, which is taken for UTF-8 as Qt takes it: a
    // leading byte-order mark dropped, each byte of an invalid sequence a U+FFFD.
    static constexpr std::string_view Bom = "\xEF\xBB\xBF";
    std::string_view Raw = std::strerror(Code);
    if (Raw.substr(0, Bom.size()) == Bom) Raw.remove_prefix(Bom.size());
    std::string Message;
    while (!Raw.empty()) {
        char32_t C;
        std::size_t Length = DecodeOne(Raw, C);
        if (Length == 0) {
            AppendUtf8(Message, 0xFFFD);
            Length = 1;
        } else {
            Message.append(Raw.substr(0, Length));
        }
        Raw.remove_prefix(Length);
    }
    Message.resize(TrimmedMessageLength(std::string_view(Message)));
    return "BAD SHIT (ERROR " + std::to_string(Code) + ": " + Message + ")";
}

char16_t Cp1252Character(unsigned char C) { return (C >= 0x80 && C <= 0x9F) ? Cp1252High[C - 0x80] : C; }
