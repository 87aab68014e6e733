// SPDX-License-Identifier: MIT
#pragma once
// The two register operations that the device link needs of a printer port. Each backend
// (the real port, the simulated unit, the recording port of the tests) implements them.
#include <cstdint>

class TPortIO {
public:
    virtual ~TPortIO() = default;
    virtual std::uint8_t In(std::uint16_t Address) = 0;
    virtual void Out(std::uint16_t Address, std::uint8_t Value) = 0;
    // The link's port now has its data register at Base. A backend that stands for a device
    // on the cable (the simulated unit) moves with it; the real port has nothing to do.
    virtual void BaseChanged(std::uint16_t /*Base*/) {}
};
