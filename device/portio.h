// SPDX-License-Identifier: MIT
#pragma once
// The register operations that the device link needs of a printer port. Each backend (the real
// port, the simulated unit, the recording port of the tests) implements In and Out.
#include <csignal>
#include <cstdint>

#include "ctlbits.h"

// A run of data bytes for the toggle handshake (TPortIO::StrobeOut).
struct TStrobeRun {
    std::uint16_t Base; // the data register; the control register follows at ControlOffset
    const std::uint8_t* Data;
    std::int32_t Count;
    bool StrobeHigh;        // the strobe's level before the first byte
    bool FirstAcknowledged; // the first byte's acknowledge was read already (and the stop flag)
    const volatile std::sig_atomic_t* Stop; // not 0: no further byte
};

struct TStrobeEnd {
    std::int32_t Sent;  // bytes sent
    bool NoAcknowledge; // the next byte's read did not show its acknowledge; else all went, or a stop
};

// For each byte: the stop flag, one read of the control register, which must show the unit's
// acknowledge at the strobe's level, then the byte to the data register and the strobe toggled.
// It ends at the first byte that cannot go at once, and leaves waiting and its limits to the caller.
template <class TPort>
TStrobeEnd StrobeBytes(TPort& IO, const TStrobeRun& Run)
{
    // Locals, so that no store of a byte makes the compiler read them again.
    const std::uint16_t Data = Run.Base;
    const std::uint16_t Control = Run.Base + ControlOffset;
    const std::uint8_t* const Bytes = Run.Data;
    const std::int32_t Count = Run.Count;
    const volatile std::sig_atomic_t* const Stop = Run.Stop;
    bool High = Run.StrobeHigh;
    std::int32_t I = 0;
    if (Run.FirstAcknowledged && Count > 0) {
        IO.Out(Data, Bytes[0]);
        IO.Out(Control, High ? CtlReleased : CtlStrobeHigh);
        High = !High;
        I = 1;
    }
    for (; I < Count; ++I, High = !High) {
        if (*Stop != 0) return {I, false};
        if ((IO.In(Control) & CtlDataAck) != (High ? CtlDataAck : 0)) return {I, true};
        IO.Out(Data, Bytes[I]);
        IO.Out(Control, High ? CtlReleased : CtlStrobeHigh);
    }
    return {Count, false};
}

class TPortIO {
public:
    virtual ~TPortIO() = default;
    virtual std::uint8_t In(std::uint16_t Address) = 0;
    virtual void Out(std::uint16_t Address, std::uint8_t Value) = 0;
    // The link's port now has its data register at Base. A backend that stands for a device
    // on the cable (the simulated unit) moves with it; the real port has nothing to do.
    virtual void BaseChanged(std::uint16_t /*Base*/) {}
    // StrobeBytes through In and Out. A backend whose accesses cost less than a call (the
    // simulated unit) runs the same loop on itself, with its accesses inline.
    virtual TStrobeEnd StrobeOut(const TStrobeRun& Run) { return StrobeBytes(*this, Run); }
};
