// SPDX-License-Identifier: MIT
#include "handshake.h"

#include "base/portaddress.h"
#include "ctlbits.h"

namespace {

std::string FindingLine(TPortFinding Found, std::uint16_t Base, const std::string& PortChoiceHint)
{
    const std::string Address = FormatPortAddress(Base);
    if (Found == TPortFinding::NoPort)
        return "No printer port answers at " + Address +
               (PortChoiceHint.empty() ? "" : "; " + PortChoiceHint);
    return "The printer port at " + Address +
           " answers, but the unit does not: is it switched on, is its cable in, and is it waiting for a "
           "transfer?";
}

} // namespace

EPortTimeout::EPortTimeout(TPortFinding Found, std::uint16_t Base, const std::string& PortChoiceHint)
    : Exception("Error waiting for port response.\n" + FindingLine(Found, Base, PortChoiceHint)),
      Finding(Found)
{
}

void THandshake::Interrupted() const { throw EInterrupted(FSent, 0); }

// A wait lasts seconds on a real port: a stop request ends it too, checked after every read
// that failed (and so after the last one, before the time-out).
void THandshake::KeepWaiting(std::uint16_t Address, std::uint8_t Mask, std::uint8_t Want, std::int32_t Limit)
{
    if (Limit < 0) throw EPortTimeout();
    if (Limit == 0) {
        do {
            CheckStop();
        } while ((ReadPort(Address) & Mask) != Want);
        return;
    }
    for (std::int32_t Left = Limit - 1;; --Left) {
        CheckStop();
        if (Left == 0) throw EPortTimeout();
        if ((ReadPort(Address) & Mask) == Want) return;
    }
}

void THandshake::SyncDevice(const std::string& PortChoiceHint)
{
    const std::uint16_t Data = FBase;
    const std::uint16_t Control = FBase + ControlOffset;
    FSent = 0;
    std::uint8_t LastData = 0x00;
    auto Offer = [&](std::uint8_t Value) {
        WritePort(Data, Value);
        LastData = Value;
    };
    try {
        Offer(0x00);
        WritePort(Control, CtlReleased);
        WaitBitClear(Control, CtlSyncAck, PortTimeoutLimit);
        Offer(0xAA);
        WritePort(Control, CtlInitLow);
        WaitBitSet(Control, CtlSyncAck, PortTimeoutLimit);
        WritePort(Control, CtlReleased);
        WaitBitClear(Control, CtlSyncAck, PortTimeoutLimit);
        Offer(0x55);
        WritePort(Control, CtlInitLow);
        WaitBitSet(Control, CtlSyncAck, PortTimeoutLimit);
        WritePort(Control, CtlReleased);
        WaitBitClear(Control, CtlSyncAck, PortTimeoutLimit);
    } catch (const EPortTimeout&) {
        // A port's data register keeps what was written to it; an address with nothing
        // behind it reads 0xFF, and every value offered here differs from that.
        const bool PortThere = ReadPort(Data) == LastData;
        throw EPortTimeout(PortThere ? TPortFinding::NoUnit : TPortFinding::NoPort, FBase, PortChoiceHint);
    }
}

void THandshake::SendBytes(const std::uint8_t* Data, std::int32_t Count)
{
    const std::uint16_t Control = FBase + ControlOffset;
    CheckStop(); // before the phase read too: a stop leaves the port untouched
    // The phase lives in the port, not here: successive calls continue one alternation.
    TStrobeRun Run{FBase, Data, Count, (ReadPort(Control) & CtlStrobe) != 0, false, FStop};
    // The backend runs the loop up to a byte that cannot go at once: a stop request ends the
    // call here, a late acknowledge is waited for here, and the loop goes on from that byte.
    for (;;) {
        const TStrobeEnd End = FIO->StrobeOut(Run);
        FSent += static_cast<std::uint64_t>(End.Sent);
        if (End.Sent == Run.Count) return;
        Run.Data += End.Sent;
        Run.Count -= End.Sent;
        Run.StrobeHigh ^= (End.Sent & 1) != 0;
        Run.FirstAcknowledged = End.NoAcknowledge;
        if (!End.NoAcknowledge) {
            CheckStop();
            continue;
        }
        // The unit has taken the last byte when its acknowledge line shows the strobe's level:
        // the rest of the wait, its first read made.
        KeepWaiting(Control, CtlDataAck, Run.StrobeHigh ? CtlDataAck : 0, PortTimeoutLimit);
    }
}

void THandshake::WaitAcknowledge()
{
    const std::uint16_t Control = FBase + ControlOffset;
    CheckStop();
    const bool StrobeHigh = (ReadPort(Control) & CtlStrobe) != 0;
    WaitFor(Control, CtlDataAck, StrobeHigh ? CtlDataAck : 0, PortTimeoutLimit);
}
