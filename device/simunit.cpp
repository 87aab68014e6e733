// SPDX-License-Identifier: MIT
#include "simunit.h"

#include "base/escape.h"
#include "base/exceptions.h"
#include "ctlbits.h"
#include "gdsend.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t HashChunk = 32768;
constexpr std::size_t CaptureChunk = 65536;

struct TDigest {
    TDigest() : Ctx(EVP_MD_CTX_new())
    {
        if (Ctx == nullptr || EVP_DigestInit_ex(Ctx, EVP_sha256(), nullptr) != 1) {
            EVP_MD_CTX_free(Ctx);
            throw Exception("SHA-256 is not available");
        }
    }
    ~TDigest() { EVP_MD_CTX_free(Ctx); }
    TDigest(const TDigest&) = delete;
    TDigest& operator=(const TDigest&) = delete;

    void Update(const std::uint8_t* Data, std::size_t Size)
    {
        if (Size != 0) EVP_DigestUpdate(Ctx, Data, Size);
    }
    // Digest of what was fed so far plus Tail, leaving this context untouched.
    std::string HexWith(const std::uint8_t* Tail, std::size_t TailSize) const
    {
        EVP_MD_CTX* Copy = EVP_MD_CTX_new();
        unsigned char Md[EVP_MAX_MD_SIZE];
        unsigned int Len = 0;
        if (Copy == nullptr || EVP_MD_CTX_copy_ex(Copy, Ctx) != 1 ||
            (TailSize != 0 && EVP_DigestUpdate(Copy, Tail, TailSize) != 1) ||
            EVP_DigestFinal_ex(Copy, Md, &Len) != 1) {
            EVP_MD_CTX_free(Copy);
            throw Exception("SHA-256 failed");
        }
        EVP_MD_CTX_free(Copy);
        static const char Hex[] = "0123456789abcdef";
        std::string S;
        for (unsigned int I = 0; I < Len; ++I) {
            S += Hex[Md[I] >> 4];
            S += Hex[Md[I] & 15];
        }
        return S;
    }
    EVP_MD_CTX* Ctx;
};

} // namespace

struct TSimulatedUnit::Impl {
    enum class TState { Idle, Command, Count, Size, Name, Content, Faulted, Stalled };

    // What every access looks at first. Without a port, addresses no 16-bit access can reach.
    std::uint32_t DataAddress = 0;
    std::uint32_t ControlAddress = 0;
    std::uint8_t DataLatch = 0;     // what the PC last wrote to the data register
    std::uint8_t Control = CtlInit; // and to the control register
    // What the PC reads there. With a unit on the cable, bits 1 and 3 are the unit's own lines
    // (CtlDataAck, CtlSyncAck) and the others as written; without one, all as written.
    std::uint8_t ControlRead = CtlInit;
    // Content bytes go to Pending[PendingSize] without a look at anything else while
    // PendingSize < FastEnd: none of them fills the hash chunk, ends the file or reaches the
    // take limit, and nothing is captured. Taken and ContentLeft do not count them until Settle().
    std::size_t PendingSize = 0;
    std::size_t FastEnd = 0; // 0: no such bytes
    std::size_t FastFrom = 0;
    std::uint64_t Taken = 0;
    std::uint64_t ContentLeft = 0;

    std::uint16_t Base;
    TSimMode Mode;
    std::uint64_t TakeLimit; // bytes the unit takes after a synchronisation

    bool SawAA = false;
    TState State = TState::Idle;
    std::size_t Field = 0; // bytes of the current command, size or name field so far
    std::uint32_t FilesLeft = 0;
    std::uint32_t SizeField = 0;

    TCaptureSink Sink; // empty: no capture
    std::vector<std::uint8_t> CapturePending;
    std::vector<std::uint8_t> Captured;
    std::function<void()>* OnTransferEnd = nullptr;
    std::vector<TReceivedFile> Files;
    std::unique_ptr<TDigest> Digest; // of the file being received
    std::string Fault;
    std::array<std::uint8_t, HashChunk> Pending;

    Impl(std::uint16_t B, TSimMode M, std::uint64_t N)
        : Mode(M), TakeLimit(M == TSimMode::StallAfter ? N : UINT64_MAX)
    {
        AttachTo(B);
    }

    void AttachTo(std::uint16_t B)
    {
        Base = B;
        constexpr std::uint32_t Unreachable = 0x20000;
        DataAddress = Mode == TSimMode::NoPort ? Unreachable : B;
        ControlAddress = Mode == TSimMode::NoPort ? Unreachable : B + ControlOffset;
    }

    // The accesses, inline wherever they are made.
    [[gnu::always_inline]] std::uint8_t In(std::uint16_t Address) const
    {
        if (Address == ControlAddress) return ControlRead;
        if (Address == DataAddress) return DataLatch;
        return 0xFF; // nothing drives the other lines
    }

    [[gnu::always_inline]] void Out(std::uint16_t Address, std::uint8_t Value)
    {
        if (Address == DataAddress) {
            DataLatch = Value;
            return;
        }
        if (Address != ControlAddress) return;
        const std::uint8_t Changed = Control ^ Value;
        Control = Value;
        // The content of an image is nearly every byte of a transfer: its path is this, no more.
        if (Changed == CtlStrobe && PendingSize < FastEnd) [[likely]] {
            Pending[PendingSize++] = DataLatch;
            // The acknowledge line copies the strobe; select-in is low on this path.
            static_assert(CtlDataAck == CtlStrobe << 1);
            ControlRead =
                static_cast<std::uint8_t>((Value & ~(CtlDataAck | CtlSyncAck)) | (Value & CtlStrobe) << 1);
            return;
        }
        ControlWritten(Changed);
    }

    // A port with nothing on its cable reads back as written; the unit drives bits 1 and 3.
    void Drive()
    {
        constexpr std::uint8_t UnitLines = CtlDataAck | CtlSyncAck;
        ControlRead = Mode == TSimMode::Absent
                          ? Control
                          : static_cast<std::uint8_t>((Control & ~UnitLines) | (ControlRead & UnitLines));
    }

    void SetLine(std::uint8_t Line, bool High)
    {
        ControlRead = static_cast<std::uint8_t>(High ? ControlRead | Line : ControlRead & ~Line);
    }

    // A byte taken is acknowledged by copying the strobe to the acknowledge line.
    void AckStrobe() { SetLine(CtlDataAck, (Control & CtlStrobe) != 0); }

    std::size_t FastTaken() const { return FastEnd != 0 ? PendingSize - FastFrom : 0; }

    // Counts the bytes taken on the fast path and ends it.
    void Settle()
    {
        const std::size_t Fast = FastTaken();
        Taken += Fast;
        ContentLeft -= Fast;
        FastEnd = 0;
    }

    // Opens the fast path for as many content bytes as may take it.
    void Rearm()
    {
        Settle();
        if (State != TState::Content || Sink || (ControlRead & CtlSyncAck) != 0) return;
        FastFrom = PendingSize;
        FastEnd = PendingSize + static_cast<std::size_t>(std::min<std::uint64_t>(
                                    {ContentLeft - 1, Pending.size() - 1 - PendingSize, TakeLimit - Taken}));
    }

    // Every control write but the strobe of a content byte on the fast path.
    [[gnu::noinline]] void ControlWritten(std::uint8_t Changed)
    {
        Settle(); // off until the end, whatever throws on the way (a sink, a handler)
        if (Mode != TSimMode::Absent && State != TState::Stalled) {
            if (Changed & CtlInit)
                InitEdge((Control & CtlInit) == 0);
            else if (Changed & CtlStrobe)
                Take(DataLatch);
        }
        Drive();
        Rearm();
    }

    bool InTransfer() const
    {
        return State != TState::Idle && State != TState::Faulted && State != TState::Stalled;
    }

    // Faults are rare: their messages stay out of the path of every byte.
    [[gnu::cold, gnu::noinline]] void SetFault(const std::string& Text)
    {
        const bool Stops = InTransfer();
        if (Fault.empty()) Fault = Text;
        State = TState::Faulted;
        if (Stops) EndTransfer();
    }
    [[gnu::cold, gnu::noinline]] void BadSyncByte(std::uint8_t B)
    {
        char Text[64];
        std::snprintf(Text, sizeof Text, "bad synchronisation byte 0x%02X", B);
        SetFault(Text);
    }
    [[gnu::cold, gnu::noinline]] void BadCommandByte(std::uint8_t B, std::size_t Offset)
    {
        char Text[64];
        std::snprintf(Text, sizeof Text, "bad command byte 0x%02X at offset %zu", B, Offset);
        SetFault(Text);
    }

    void FlushCapture()
    {
        if (CapturePending.empty()) return;
        // Cleared first: a sink that throws must not see the same bytes again.
        std::vector<std::uint8_t> Chunk;
        Chunk.swap(CapturePending);
        CapturePending.reserve(CaptureChunk);
        Sink(Chunk.data(), Chunk.size());
    }

    void CaptureByte(std::uint8_t B)
    {
        CapturePending.push_back(B);
        if (CapturePending.size() == CaptureChunk) FlushCapture();
    }

    void EndTransfer()
    {
        FlushCapture();
        if (OnTransferEnd && *OnTransferEnd) (*OnTransferEnd)();
    }

    void InitEdge(bool Low)
    {
        // The unit answers the initialise line on select-in and latches a sync byte as it falls.
        SetLine(CtlSyncAck, Low);
        if (!Low) return;
        if (DataLatch == 0xAA) {
            SawAA = true;
            State = TState::Idle;
        } else if (DataLatch == 0x55 && SawAA) {
            SawAA = false;
            StartTransfer();
        } else {
            SawAA = false;
            BadSyncByte(DataLatch);
        }
    }

    void StartTransfer()
    {
        FlushCapture();
        Files.clear();
        Captured.clear();
        Digest.reset();
        PendingSize = 0;
        Fault.clear();
        Taken = 0;
        Field = 0;
        State = TState::Command;
        AckStrobe();
    }

    void FlushDigest()
    {
        Digest->Update(Pending.data(), PendingSize);
        PendingSize = 0;
    }

    void EndFile()
    {
        FlushDigest();
        Files.back().Received = Files.back().Size;
        Files.back().Sha256 = Digest->HexWith(nullptr, 0);
        Digest.reset();
        Field = 0;
        SizeField = 0;
        if (--FilesLeft != 0) {
            State = TState::Size;
            return;
        }
        State = TState::Idle;
        EndTransfer();
    }

    void Take(std::uint8_t B)
    {
        if (!InTransfer()) return;
        if (Taken == TakeLimit) {
            State = TState::Stalled;
            EndTransfer();
            return;
        }
        ++Taken;
        AckStrobe();
        if (Sink) CaptureByte(B);
        switch (State) {
        case TState::Content:
            Pending[PendingSize++] = B;
            if (PendingSize == Pending.size()) FlushDigest();
            if (--ContentLeft == 0) EndFile();
            break;
        case TState::Command:
            if (B != static_cast<std::uint8_t>("GD6R"[Field])) {
                BadCommandByte(B, Field);
                break;
            }
            if (++Field == 4) State = TState::Count;
            break;
        case TState::Count:
            FilesLeft = B;
            Field = 0;
            SizeField = 0;
            State = TState::Size;
            if (B == 0) {
                State = TState::Idle;
                EndTransfer();
            }
            break;
        case TState::Size:
            SizeField |= static_cast<std::uint32_t>(B) << (8 * Field);
            if (++Field == 4) {
                Files.emplace_back();
                Files.back().Size = SizeField;
                Field = 0;
                State = TState::Name;
            }
            break;
        case TState::Name:
            Files.back().NameField += static_cast<char>(B);
            if (++Field == 11) {
                Digest = std::make_unique<TDigest>();
                ContentLeft = SizeField;
                State = TState::Content;
                if (ContentLeft == 0) EndFile();
            }
            break;
        default: break;
        }
    }
};

TSimulatedUnit::TSimulatedUnit(std::uint16_t Base, TSimMode Mode, std::uint64_t StallAfter)
    : P(std::make_unique<Impl>(Base, Mode, StallAfter))
{
    P->OnTransferEnd = &OnTransferEnd;
    P->CapturePending.reserve(CaptureChunk);
}

TSimulatedUnit::TSimulatedUnit(std::uint16_t Base, const TSimOptions& Options)
    : TSimulatedUnit(Base, Options.Mode, Options.StallAfter)
{
}

TSimulatedUnit::~TSimulatedUnit() = default;

std::uint8_t TSimulatedUnit::In(std::uint16_t Address) { return P->In(Address); }

void TSimulatedUnit::Out(std::uint16_t Address, std::uint8_t Value) { P->Out(Address, Value); }

TStrobeEnd TSimulatedUnit::StrobeOut(const TStrobeRun& Run) { return StrobeBytes(*P, Run); }

void TSimulatedUnit::SetCaptureSink(TCaptureSink Sink)
{
    P->FlushCapture();
    P->Sink = std::move(Sink);
    P->Rearm();
}

void TSimulatedUnit::FlushCapture() { P->FlushCapture(); }

void TSimulatedUnit::SetCapture(bool Enabled)
{
    if (!Enabled) {
        SetCaptureSink(nullptr);
        return;
    }
    Impl* U = P.get();
    SetCaptureSink([U](const std::uint8_t* Data, std::size_t Size) {
        U->Captured.insert(U->Captured.end(), Data, Data + Size);
    });
}

const std::vector<std::uint8_t>& TSimulatedUnit::Captured()
{
    FlushCapture();
    return P->Captured;
}

std::vector<TReceivedFile> TSimulatedUnit::Files() const
{
    std::vector<TReceivedFile> Result = P->Files;
    if (!Result.empty() && Result.back().Sha256.empty()) {
        // Still arriving: the digest covers what came so far, which is nothing while the
        // name field is incomplete, so every line keeps its digest column.
        TReceivedFile& Last = Result.back();
        if (P->Digest) {
            Last.Received = Last.Size - (P->ContentLeft - P->FastTaken());
            Last.Sha256 = P->Digest->HexWith(P->Pending.data(), P->PendingSize);
        } else {
            Last.Sha256 = TDigest().HexWith(nullptr, 0);
        }
    }
    return Result;
}

std::string TSimulatedUnit::Fault() const { return P->Fault; }

std::string TSimulatedUnit::Summary() const
{
    std::string S;
    const std::vector<TReceivedFile> List = Files();
    for (std::size_t I = 0; I < List.size(); ++I) {
        const TReceivedFile& F = List[I];
        S += "received " + std::to_string(I + 1) + " \"" + EscapeName(F.NameField, "\"") + "\" " +
             std::to_string(F.Size) + " " + F.Sha256;
        if (F.NameField.size() < 11)
            S += " (incomplete: header cut short)";
        else if (F.Received < F.Size)
            S += " (incomplete: " + std::to_string(F.Received) + " of " + std::to_string(F.Size) + " bytes)";
        S += "\n";
    }
    return S;
}

void TSimulatedUnit::AttachTo(std::uint16_t Base) { P->AttachTo(Base); }

std::uint16_t TSimulatedUnit::Base() const { return P->Base; }
