// SPDX-License-Identifier: MIT
#pragma once
// The port as the windowed program uses it: a wait for the unit can last seconds, so every
// few hundred register accesses the windows get their turn (KeepAlive).
#include <cstdint>

#include "device/portio.h"

class TLivePort : public TPortIO {
public:
    // Inner is not owned and must outlive the wrapper.
    explicit TLivePort(TPortIO& Inner) : FInner(&Inner) {}
    std::uint8_t In(std::uint16_t Address) override;
    void Out(std::uint16_t Address, std::uint8_t Value) override;
    void BaseChanged(std::uint16_t Base) override { FInner->BaseChanged(Base); }

private:
    TPortIO* FInner;
    unsigned FAccesses = 0;
    void Tick();
};
