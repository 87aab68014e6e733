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

void THandshake::WaitBitSet(std::uint16_t Address, std::uint8_t Mask, std::int32_t Limit)
{
    if (Limit == 0) {
        while ((ReadPort(Address) & Mask) == 0) CheckStop();
        return;
    }
    // A wait lasts seconds on a real port: a stop request ends it too, checked only after a
    // read that failed, so a unit that answers at once costs nothing more.
    for (std::int32_t Remaining = Limit; Remaining > 0; --Remaining) {
        if ((ReadPort(Address) & Mask) != 0) return;
        CheckStop();
    }
    throw EPortTimeout();
}

void THandshake::WaitBitClear(std::uint16_t Address, std::uint8_t Mask, std::int32_t Limit)
{
    if (Limit == 0) {
        while ((ReadPort(Address) & Mask) != 0) CheckStop();
        return;
    }
    for (std::int32_t Remaining = Limit; Remaining > 0; --Remaining) {
        if ((ReadPort(Address) & Mask) == 0) return;
        CheckStop();
    }
    throw EPortTimeout();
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
    const std::uint16_t DataReg = FBase;
    const std::uint16_t Control = FBase + ControlOffset;
    CheckStop(); // before the phase read too: a stop leaves the port untouched
    // The phase lives in the port, not here: successive calls continue one alternation.
    bool StrobeHigh = (ReadPort(Control) & CtlStrobe) != 0;
    for (std::int32_t I = 0; I < Count; ++I) {
        CheckStop();
        if (!StrobeHigh) {
            WaitBitClear(Control, CtlDataAck, PortTimeoutLimit);
            WritePort(DataReg, Data[I]);
            WritePort(Control, CtlStrobeHigh);
        } else {
            WaitBitSet(Control, CtlDataAck, PortTimeoutLimit);
            WritePort(DataReg, Data[I]);
            WritePort(Control, CtlReleased);
        }
        StrobeHigh = !StrobeHigh;
        ++FSent;
    }
}

void THandshake::WaitAcknowledge()
{
    const std::uint16_t Control = FBase + ControlOffset;
    CheckStop();
    if ((ReadPort(Control) & CtlStrobe) != 0)
        WaitBitSet(Control, CtlDataAck, PortTimeoutLimit);
    else
        WaitBitClear(Control, CtlDataAck, PortTimeoutLimit);
}
