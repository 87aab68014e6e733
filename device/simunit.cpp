// SPDX-License-Identifier: MIT
#include "simunit.h"

#include "base/escape.h"
#include "base/exceptions.h"
#include "ctlbits.h"
#include "gdsend.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t HashChunk = 32768;
constexpr std::size_t CaptureChunk = 65536;

struct TDigest {
    TDigest() : Ctx(EVP_MD_CTX_new())
    {
        if (Ctx == nullptr || EVP_DigestInit_ex(Ctx, EVP_sha256(), nullptr) != 1)
            throw Exception("SHA-256 is not available");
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

    std::uint16_t Base;
    TSimMode Mode;
    std::uint64_t TakeLimit; // bytes the unit takes after a synchronisation

    // The lines: what the PC last wrote, and what the unit drives on bits 1 and 3.
    std::uint8_t DataLatch = 0;
    std::uint8_t Control = CtlInit;
    bool DataAck = false;
    bool SyncAck = false;

    bool SawAA = false;
    TState State = TState::Idle;
    std::uint64_t Taken = 0;
    std::size_t Field = 0; // bytes of the current command, size or name field so far
    std::uint32_t FilesLeft = 0;
    std::uint32_t SizeField = 0;
    std::uint64_t ContentLeft = 0;

    TCaptureSink Sink; // empty: no capture
    std::vector<std::uint8_t> CapturePending;
    std::vector<std::uint8_t> Captured;
    std::function<void()>* OnTransferEnd = nullptr;
    std::vector<TReceivedFile> Files;
    std::unique_ptr<TDigest> Digest; // of the file being received
    std::array<std::uint8_t, HashChunk> Pending;
    std::size_t PendingSize = 0;
    std::string Fault;

    Impl(std::uint16_t B, TSimMode M, std::uint64_t N)
        : Base(B), Mode(M), TakeLimit(M == TSimMode::StallAfter ? N : UINT64_MAX)
    {
    }

    bool InTransfer() const
    {
        return State != TState::Idle && State != TState::Faulted && State != TState::Stalled;
    }

    void SetFault(const std::string& Text)
    {
        const bool Stops = InTransfer();
        if (Fault.empty()) Fault = Text;
        State = TState::Faulted;
        if (Stops) EndTransfer();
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

    [[gnu::noinline]] void EndTransfer()
    {
        FlushCapture();
        if (OnTransferEnd && *OnTransferEnd) (*OnTransferEnd)();
    }

    void InitEdge(bool Low)
    {
        // The unit answers the initialise line on select-in and latches a sync byte as it falls.
        SyncAck = Low;
        if (!Low) return;
        if (DataLatch == 0xAA) {
            SawAA = true;
            State = TState::Idle;
        } else if (DataLatch == 0x55 && SawAA) {
            SawAA = false;
            StartTransfer();
        } else {
            SawAA = false;
            char Text[64];
            std::snprintf(Text, sizeof Text, "bad synchronisation byte 0x%02X", DataLatch);
            SetFault(Text);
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
        DataAck = (Control & CtlStrobe) != 0;
    }

    [[gnu::noinline]] void FlushDigest()
    {
        Digest->Update(Pending.data(), PendingSize);
        PendingSize = 0;
    }

    void ContentStep()
    {
        if (PendingSize == Pending.size()) FlushDigest();
        if (--ContentLeft == 0) EndFile();
    }

    [[gnu::noinline]] void EndFile()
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

    // Everything but the content bytes, which Out() handles inline.
    [[gnu::noinline]] void Take(std::uint8_t B)
    {
        if (!InTransfer()) return;
        if (Taken == TakeLimit) {
            State = TState::Stalled;
            EndTransfer();
            return;
        }
        ++Taken;
        DataAck = (Control & CtlStrobe) != 0;
        if (Sink) CaptureByte(B);
        switch (State) {
        case TState::Content:
            Pending[PendingSize++] = B;
            ContentStep();
            break;
        case TState::Command:
            if (B != static_cast<std::uint8_t>("GD6R"[Field])) {
                char Text[64];
                std::snprintf(Text, sizeof Text, "bad command byte 0x%02X at offset %zu", B, Field);
                SetFault(Text);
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

TSimulatedUnit::~TSimulatedUnit() = default;

std::uint8_t TSimulatedUnit::In(std::uint16_t Address)
{
    if (P->Mode == TSimMode::NoPort) return 0xFF;
    if (Address == P->Base + ControlOffset) {
        if (P->Mode == TSimMode::Absent) return P->Control;
        std::uint8_t V = P->Control & ~(CtlDataAck | CtlSyncAck);
        if (P->DataAck) V |= CtlDataAck;
        if (P->SyncAck) V |= CtlSyncAck;
        return V;
    }
    if (Address == P->Base) return P->DataLatch;
    return 0xFF; // nothing drives the other lines
}

void TSimulatedUnit::Out(std::uint16_t Address, std::uint8_t Value)
{
    if (P->Mode == TSimMode::NoPort) return;
    if (Address == P->Base) {
        P->DataLatch = Value;
        return;
    }
    if (Address != P->Base + ControlOffset) return;
    Impl& U = *P;
    const std::uint8_t Changed = U.Control ^ Value;
    U.Control = Value;
    // The content of an image is nearly every byte of a transfer: keep its path short.
    if (Changed == CtlStrobe && U.State == Impl::TState::Content && U.Taken != U.TakeLimit && !U.Sink) {
        ++U.Taken;
        U.DataAck = (Value & CtlStrobe) != 0;
        U.Pending[U.PendingSize++] = U.DataLatch;
        U.ContentStep();
        return;
    }
    if (U.Mode == TSimMode::Absent || U.State == Impl::TState::Stalled) return;
    if (Changed & CtlInit)
        U.InitEdge((Value & CtlInit) == 0);
    else if (Changed & CtlStrobe)
        U.Take(U.DataLatch);
}

void TSimulatedUnit::SetCaptureSink(TCaptureSink Sink)
{
    P->FlushCapture();
    P->Sink = std::move(Sink);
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
            Last.Received = Last.Size - P->ContentLeft;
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

void TSimulatedUnit::AttachTo(std::uint16_t Base) { P->Base = Base; }

std::uint16_t TSimulatedUnit::Base() const { return P->Base; }
