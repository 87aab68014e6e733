// SPDX-License-Identifier: MIT
#include "gdsend.h"

#include "base/byteorder.h"
#include "base/readonlyfile.h"
#include "framing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The size field is filled from a signed 32-bit size; anything larger would go out wrapped.
constexpr std::int64_t MaxFileSize = 0x7FFFFFFF;
constexpr std::size_t MaxEntries = 255;

// A file of the transfer, closed on every path out of its record. Anything but a regular file
// (a directory, a FIFO) fails as a file that cannot be opened.
class TInputFile {
public:
    explicit TInputFile(const std::string& Path) : FFile(Open(Path))
    {
        struct stat St;
        if (::fstat(Fd(), &St) != 0 || !S_ISREG(St.st_mode)) throw EFOpenError("Cannot open file " + Path);
        Size = St.st_size;
    }

    int Fd() const { return FFile.Fd(); }
    std::int64_t Size = 0;

private:
    static TReadOnlyFile Open(const std::string& Path)
    {
        try {
            return TReadOnlyFile(Path);
        } catch (const EInOutError&) {
            throw EFOpenError("Cannot open file " + Path);
        }
    }
    TReadOnlyFile FFile;
};

// The order of an image from its first four bytes; the read position stays where it was.
TByteOrder OrderOf(int Fd)
{
    std::uint8_t First[4];
    ssize_t Got;
    do {
        Got = ::pread(Fd, First, sizeof First, 0);
    } while (Got < 0 && errno == EINTR);
    return Got > 0 ? ClassifyImage(First, static_cast<std::size_t>(Got)) : TByteOrder::Other;
}

bool NeedsConversion(TByteOrder Order) { return Order == TByteOrder::Big || Order == TByteOrder::Little; }

// Both conversions work on whole 32-bit words.
void CheckConvertible(const std::string& Path, TByteOrder Order, std::int64_t Size)
{
    if (!NeedsConversion(Order) || Size % 4 == 0) return;
    throw Exception("File " + Path + " is in the " +
                    (Order == TByteOrder::Big ? "cartridge's big-endian byte order (z64)"
                                              : "32-bit little-endian byte order (n64)") +
                    " but cannot be converted to the unit's order: its size, " + std::to_string(Size) +
                    " bytes, is not a multiple of 4");
}

// Up to Want bytes, as many as the file has: a conversion needs blocks of whole words.
ssize_t ReadFull(int Fd, std::uint8_t* Data, std::size_t Want)
{
    std::size_t Have = 0;
    while (Have < Want) {
        const ssize_t Got = ::read(Fd, Data + Have, Want - Have);
        if (Got < 0 && errno == EINTR) continue;
        if (Got < 0) return Got;
        if (Got == 0) break;
        Have += static_cast<std::size_t>(Got);
    }
    return static_cast<ssize_t>(Have);
}

std::string TooLargeMessage(const std::string& Path, std::int64_t Size)
{
    return "File " + Path + " is too large for the unit: " + std::to_string(Size) + " bytes, at most " +
           std::to_string(MaxFileSize) + " can be sent";
}

} // namespace

TGameDoctor::TGameDoctor(TPortIO& IO) : FHandshake(IO, LPT1Base), FPort(ppLPT1) {}

void TGameDoctor::SetPort(TParallelPort Value)
{
    FPort = Value;
    if (Value == ppLPT1)
        FHandshake.SetBase(LPT1Base);
    else if (Value == ppLPT2)
        FHandshake.SetBase(LPT2Base);
    FHandshake.PortIO().BaseChanged(FHandshake.Base());
}

void TGameDoctor::SetBaseAddress(std::uint16_t Value)
{
    FHandshake.SetBase(Value);
    FHandshake.PortIO().BaseChanged(Value);
}

void TGameDoctor::SendString(const std::string& S)
{
    FHandshake.SendBytes(reinterpret_cast<const std::uint8_t*>(S.data()),
                         static_cast<std::int32_t>(S.size()));
}

void TGameDoctor::SendInteger(std::int32_t Value)
{
    const auto U = static_cast<std::uint32_t>(Value);
    const std::uint8_t Bytes[4] = {static_cast<std::uint8_t>(U), static_cast<std::uint8_t>(U >> 8),
                                   static_cast<std::uint8_t>(U >> 16), static_cast<std::uint8_t>(U >> 24)};
    FHandshake.SendBytes(Bytes, 4);
}

void TGameDoctor::SendHeader(std::int32_t Size, const std::string& Name)
{
    SendInteger(Size);
    std::string Field = Name;
    Field.resize(11, ' '); // the field is fixed-width on the wire
    SendString(Field);
}

void TGameDoctor::SendFile(const std::string& FileName) { SendFiles(std::vector<std::string>{FileName}); }

void TGameDoctor::SendFiles(const std::vector<std::string>& Files)
{
    if (Files.empty()) return;

    // Refused before anything goes to the port: the count byte and the size fields could not
    // carry them, and the unit would be handed a corrupt delivery.
    if (Files.size() > MaxEntries)
        throw Exception("Too many files for one transfer: " + std::to_string(Files.size()) + ", at most " +
                        std::to_string(MaxEntries));
    std::uint64_t Total = 5; // the command and the count
    for (const std::string& Path : Files) {
        struct stat St;
        Total += 15;
        // A file that cannot be examined now fails later, at its turn, as an open error.
        if (::stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
        if (St.st_size > MaxFileSize) throw Exception(TooLargeMessage(Path, St.st_size));
        Total += static_cast<std::uint64_t>(St.st_size);
        if (ConvertToUnitOrder && St.st_size % 4 != 0) {
            std::optional<TReadOnlyFile> File;
            try {
                File.emplace(Path);
            } catch (const EInOutError&) {
                continue; // fails at its turn
            }
            CheckConvertible(Path, OrderOf(File->Fd()), St.st_size);
        }
    }

    FHandshake.SetStopFlag(StopFlag);
    try {
        SendTransfer(Files);
    } catch (const EInterrupted&) {
        throw EInterrupted(FHandshake.Sent(), Total);
    }
}

void TGameDoctor::SendTransfer(const std::vector<std::string>& Files)
{
    if (OnProgress) OnProgress(gdaSynchronizing, Files.front(), 1, 0);
    FHandshake.SyncDevice(PortChoiceHint);
    if (OnProgress) OnProgress(gdaSynchronized, Files.front(), 1, 0);

    std::string Command = "GD6R";
    Command += static_cast<char>(Files.size());
    SendString(Command);

    std::vector<std::uint8_t> Buffer(BlockSize);
    for (std::size_t Index = 0; Index < Files.size(); ++Index) {
        const std::string& Path = Files[Index];
        const auto FileNumber = static_cast<std::uint8_t>(Index + 1);
        TInputFile File(Path);
        // The file may have grown since the check above.
        if (File.Size > MaxFileSize) throw Exception(TooLargeMessage(Path, File.Size));
        const TByteOrder Order = ConvertToUnitOrder ? OrderOf(File.Fd()) : TByteOrder::Unit;
        // Checked again: the file may have changed since the check above.
        CheckConvertible(Path, Order, File.Size);
        const bool Convert = NeedsConversion(Order);
        SendHeader(static_cast<std::int32_t>(File.Size), PackFileName(Path));

        // Exactly the announced size goes out, even if the file grows meanwhile: more bytes
        // would be taken by the unit as the next record.
        std::int64_t Position = 0;
        while (Position < File.Size) {
            const auto Want =
                static_cast<std::size_t>(std::min<std::int64_t>(BlockSize, File.Size - Position));
            ssize_t Got =
                Convert ? ReadFull(File.Fd(), Buffer.data(), Want) : ::read(File.Fd(), Buffer.data(), Want);
            if (Got < 0 && errno == EINTR) continue;
            if (Got < 0) {
                const int Code = errno;
                throw EInOutError(Code, "Cannot read file " + Path + ": " + std::strerror(Code));
            }
            // A converted block is whole or not sent: its last word could be cut.
            if (Got == 0 || (Convert && static_cast<std::size_t>(Got) < Want))
                throw Exception("File " + Path + " ended after " + std::to_string(Position + Got) +
                                " of its " + std::to_string(File.Size) +
                                " bytes; it was changed while being sent");
            if (Convert) ToUnitOrder(Order, Buffer.data(), static_cast<std::size_t>(Got));
            FHandshake.SendBytes(Buffer.data(), static_cast<std::int32_t>(Got));
            Position += Got;
            if (OnProgress) OnProgress(gdaSending, Path, FileNumber, PercentSent(Position, File.Size));
        }
    }
    FHandshake.WaitAcknowledge();
}
