// SPDX-License-Identifier: MIT
#pragma once
// A port backend that gives every register access of another one a fixed duration, as a real
// port access holds the processor for about a microsecond: deliveries at the real pace without
// the hardware.
#include <cstdint>

#include "portio.h"

class TPacedPort : public TPortIO {
public:
    // Inner is not owned and must outlive this port.
    TPacedPort(TPortIO& Inner, std::uint64_t Nanoseconds);

    std::uint8_t In(std::uint16_t Address) override;
    void Out(std::uint16_t Address, std::uint8_t Value) override;
    void BaseChanged(std::uint16_t Base) override { FInner.BaseChanged(Base); }

    // Register accesses made so far: times the pace, the port's own share of a delivery's time.
    std::uint64_t Accesses() const { return FAccesses; }

private:
    void Begin();
    void End();

    TPortIO& FInner;
    std::uint64_t FPace;
    std::uint64_t FClockCost;
    std::uint64_t FAccesses = 0;
    std::uint64_t FDue = 0;       // when the current access may end
    std::uint64_t FOvershoot = 0; // how far the last hold ran past its due time
};
