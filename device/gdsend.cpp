// SPDX-License-Identifier: MIT
#include "gdsend.h"

#include "base/escape.h"
#include "framing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

// The size field is filled from a signed 32-bit size; anything larger would go out wrapped.
constexpr std::int64_t MaxFileSize = 0x7FFFFFFF;
constexpr std::size_t MaxEntries = 255;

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
    throw Exception("File " + EscapeName(Path) + " is in the " +
                    (Order == TByteOrder::Big ? "cartridge's big-endian byte order (z64)"
                                              : "32-bit little-endian byte order (n64)") +
                    " but cannot be converted to the unit's order: its size, " + std::to_string(Size) +
                    " bytes, is not a multiple of 4");
}

// Up to Want bytes from At on, as many as the file has: a conversion needs blocks of whole words.
ssize_t ReadFull(int Fd, std::uint8_t* Data, std::size_t Want, std::int64_t At)
{
    std::size_t Have = 0;
    while (Have < Want) {
        const ssize_t Got = ::pread(Fd, Data + Have, Want - Have, static_cast<off_t>(At + Have));
        if (Got < 0 && errno == EINTR) continue;
        if (Got < 0) return Got;
        if (Got == 0) break;
        Have += static_cast<std::size_t>(Got);
    }
    return static_cast<ssize_t>(Have);
}

std::string TooLargeMessage(const std::string& Path, std::int64_t Size)
{
    return "File " + EscapeName(Path) + " is too large for the unit: " + std::to_string(Size) +
           " bytes, at most " + std::to_string(MaxFileSize) + " can be sent";
}

void CheckEntryCount(std::size_t Count)
{
    // Refused before anything goes to the port: the count byte could not carry them.
    if (Count > MaxEntries)
        throw Exception("Too many files for one transfer: " + std::to_string(Count) + ", at most " +
                        std::to_string(MaxEntries));
}

// The refusal of an entry that cannot be opened, or is no regular file, and why.
EFOpenError OpenError(const std::string& Entry, const std::string& Reason)
{
    return EFOpenError("Cannot open file " + EscapeName(Entry) + ": " + Reason);
}

TReadOnlyFile OpenEntry(const std::string& Entry)
{
    try {
        return TReadOnlyFile::Regular(Entry);
    } catch (const EInOutError& E) {
        throw OpenError(Entry, E.what());
    }
}

[[noreturn]] void RaiseReadError(const std::string& Path)
{
    const int Code = errno;
    throw EInOutError(Code, "Cannot read file " + EscapeName(Path) + ": " + std::strerror(Code));
}

// Refuses a file whose first block does not read whole or that reads on past its size: a
// synthetic file's size (procfs, sysfs) is a guess, 0 or a page, and sending it would cut or
// pad what the unit gets.
void CheckLengthIsSize(int Fd, std::int64_t Size, const std::string& Path)
{
    std::vector<std::uint8_t> First(static_cast<std::size_t>(std::min<std::int64_t>(Size, BlockSize)));
    std::uint8_t Past;
    const ssize_t Head = ReadFull(Fd, First.data(), First.size(), 0);
    const ssize_t Beyond = Head < 0 ? Head : ReadFull(Fd, &Past, 1, Size);
    if (Beyond < 0) RaiseReadError(Path);
    if (static_cast<std::size_t>(Head) < First.size() || Beyond != 0)
        throw Exception(EscapeName(Path) + " cannot be sent: its size (" + std::to_string(Size) +
                        ") is not its length");
}

[[noreturn]] void RaiseChanged(const std::string& Path)
{
    throw Exception(EscapeName(Path) +
                    " changed while it was being sent; the unit has an incomplete or mixed copy");
}

XXH3_state_s* NewDigest()
{
    XXH3_state_t* State = XXH3_createState();
    if (State == nullptr || XXH3_128bits_reset(State) != XXH_OK) {
        XXH3_freeState(State);
        throw std::bad_alloc();
    }
    return State;
}

} // namespace

TTransferFile::TTransferFile(std::string Entry, bool Convert)
    : FEntry(std::move(Entry)), FFile(OpenEntry(FEntry))
{
    if (::fstat(Fd(), &FOpened) != 0) throw OpenError(FEntry, std::strerror(errno));
    if (S_ISDIR(FOpened.st_mode)) throw OpenError(FEntry, std::strerror(EISDIR));
    if (!S_ISREG(FOpened.st_mode)) throw OpenError(FEntry, "not a regular file");
    // Opened without blocking so that a FIFO in its place could not hang the open; a regular
    // file is read in the plain mode.
    const int Flags = ::fcntl(Fd(), F_GETFL);
    if (Flags != -1) ::fcntl(Fd(), F_SETFL, Flags & ~O_NONBLOCK);
    if (Size() > MaxFileSize) throw Exception(TooLargeMessage(FEntry, Size()));
    CheckLengthIsSize(Fd(), Size(), FEntry);
    FOrder = OrderOf(Fd());
    if (Convert) {
        CheckConvertible(FEntry, FOrder, Size());
        FConverted = NeedsConversion(FOrder);
    }
}

std::vector<TTransferFile> OpenTransferFiles(const std::vector<std::string>& Files, bool Convert)
{
    std::vector<TTransferFile> Opened;
    Opened.reserve(Files.size());
    for (const std::string& Entry : Files) Opened.emplace_back(Entry, Convert);
    return Opened;
}

void TContentReader::TFreeState::operator()(XXH3_state_s* State) const { XXH3_freeState(State); }

TContentReader::TContentReader(const TTransferFile& File, std::uint8_t* Buffer)
    : FFile(File), FBuffer(Buffer), FDigest(NewDigest())
{
}

TContentReader::~TContentReader() = default;

std::size_t TContentReader::Next()
{
    const auto Want = static_cast<std::size_t>(std::min<std::int64_t>(BlockSize, FFile.Size() - FPosition));
    ssize_t Got;
    do {
        // A converted block is whole words: its last word must not be cut.
        Got = FFile.Converted() ? ReadFull(FFile.Fd(), FBuffer, Want, FPosition)
                                : ::pread(FFile.Fd(), FBuffer, Want, static_cast<off_t>(FPosition));
    } while (Got < 0 && errno == EINTR);
    if (Got < 0) RaiseReadError(FFile.Entry());
    if (Got == 0 || (FFile.Converted() && static_cast<std::size_t>(Got) < Want))
        throw Exception("File " + EscapeName(FFile.Entry()) + " ended after " +
                        std::to_string(FPosition + Got) + " of its " + std::to_string(FFile.Size()) +
                        " bytes; it was changed while being sent");
    XXH3_128bits_update(FDigest.get(), FBuffer, static_cast<std::size_t>(Got));
    FPosition += Got;
    return static_cast<std::size_t>(Got);
}

void TContentReader::Verify()
{
    struct stat Now;
    if (::fstat(FFile.Fd(), &Now) != 0) RaiseReadError(FFile.Entry());
    if (Now.st_size != FFile.Size()) RaiseChanged(FFile.Entry());
    const std::unique_ptr<XXH3_state_s, TFreeState> Again(NewDigest());
    for (std::int64_t At = 0; At < FFile.Size();) {
        const auto Want = static_cast<std::size_t>(std::min<std::int64_t>(BlockSize, FFile.Size() - At));
        const ssize_t Got = ReadFull(FFile.Fd(), FBuffer, Want, At);
        if (Got < 0) RaiseReadError(FFile.Entry());
        if (static_cast<std::size_t>(Got) < Want) RaiseChanged(FFile.Entry());
        XXH3_128bits_update(Again.get(), FBuffer, Want);
        At += Got;
    }
    if (!XXH128_isEqual(XXH3_128bits_digest(FDigest.get()), XXH3_128bits_digest(Again.get())))
        RaiseChanged(FFile.Entry());
}

void ReadAsSent(const TTransferFile& File, std::uint8_t* Buffer)
{
    TContentReader Content(File, Buffer);
    while (!Content.AtEnd()) Content.Next();
    Content.Verify();
}

TGameDoctor::TGameDoctor(TPortIO& IO) : FHandshake(IO, LPT1Base) {}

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

void TGameDoctor::SendOpenedFiles(const std::vector<TTransferFile>& Files)
{
    if (Files.empty()) return;
    CheckEntryCount(Files.size());
    std::uint64_t Total = CommandBytes;
    for (const TTransferFile& File : Files) Total += HeaderBytes + static_cast<std::uint64_t>(File.Size());

    FHandshake.SetStopFlag(StopFlag);
    bool Synchronised = false;
    try {
        SendTransfer(Files, Synchronised);
    } catch (const EInterrupted&) {
        throw EInterrupted(FHandshake.Sent(), Total);
    } catch (const EPortTimeout& E) {
        if (!Synchronised) throw;
        // The same report, its finding kept, with a second line on how far it got: the same
        // count an interruption gives, and the file whose record holds the last byte put on the
        // lines, which the unit did not take (its wait may have come with the next file's).
        const std::uint64_t Sent = FHandshake.Sent();
        std::size_t File = 0;
        for (std::uint64_t End = CommandBytes; File + 1 < Files.size(); ++File) {
            End += HeaderBytes + static_cast<std::uint64_t>(Files[File].Size());
            if (Sent <= End) break;
        }
        throw EPortTimeout(E, "after " + std::to_string(Sent) + " of " + std::to_string(Total) + " bytes (file " +
                                  std::to_string(File + 1) + " of " + std::to_string(Files.size()) + ", " +
                                  EscapeName(Files[File].Entry()) + ")");
    }
}

void TGameDoctor::SendTransfer(const std::vector<TTransferFile>& Files, bool& Synchronised)
{
    const std::string& First = Files.front().Entry();
    if (OnProgress) OnProgress(gdaSynchronizing, First, 1, 0);
    FHandshake.SyncDevice(PortChoiceHint);
    Synchronised = true;
    if (OnProgress) OnProgress(gdaSynchronized, First, 1, 0);

    std::string Command = "GD6R";
    Command += static_cast<char>(Files.size());
    SendString(Command);

    std::vector<std::uint8_t> Buffer(BlockSize);
    for (std::size_t Index = 0; Index < Files.size(); ++Index)
        SendContent(Files[Index], static_cast<std::uint8_t>(Index + 1), Buffer.data());
    FHandshake.WaitAcknowledge();
}

void TGameDoctor::SendContent(const TTransferFile& File, std::uint8_t FileNumber, std::uint8_t* Buffer)
{
    SendHeader(static_cast<std::int32_t>(File.Size()), PackFileName(File.Entry()));
    // Exactly the announced size goes out, even if the file grows meanwhile: more bytes would be
    // taken by the unit as the next record.
    TContentReader Content(File, Buffer);
    while (!Content.AtEnd()) {
        const std::size_t Got = Content.Next();
        if (File.Converted()) ToUnitOrder(File.Order(), Buffer, Got);
        FHandshake.SendBytes(Buffer, static_cast<std::int32_t>(Got));
        // Blocks read before and after a write would reach the unit as one image.
        if (Content.AtEnd()) Content.Verify();
        if (OnProgress)
            OnProgress(gdaSending, File.Entry(), FileNumber, PercentSent(Content.Position(), File.Size()));
    }
}
