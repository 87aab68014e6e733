#pragma once
// THandshake: the register-level protocol with the unit on one printer port. Bounded waits on
// the unit's acknowledge lines, the synchronisation, and bytes sent with a toggling strobe.
#include <cstdint>

#include "base/exceptions.h"
#include "portio.h"

// Register reads that every wait allows.
constexpr std::int32_t PortTimeoutLimit = 4000000;

class EPortTimeout : public Exception {
public:
    EPortTimeout() : Exception("Error waiting for port response") {}
};

class THandshake {
public:
    // IO is not owned and must outlive the handshake. Base: the port's data register.
    THandshake(TPortIO& IO, std::uint16_t Base) : FIO(&IO), FBase(Base) {}

    void SetPortIO(TPortIO& IO) { FIO = &IO; }
    TPortIO& PortIO() const { return *FIO; }
    void SetBase(std::uint16_t Value) { FBase = Value; }
    std::uint16_t Base() const { return FBase; }

    std::uint8_t ReadPort(std::uint16_t Address) { return FIO->In(Address); }
    void WritePort(std::uint16_t Address, std::uint8_t Value) { FIO->Out(Address, Value); }
    // Limit counts reads, not time; 0 waits without bound, a negative Limit raises at once.
    void WaitBitSet(std::uint16_t Address, std::uint8_t Mask, std::int32_t Limit);
    void WaitBitClear(std::uint16_t Address, std::uint8_t Mask, std::int32_t Limit);
    void SyncDevice();
    void SendBytes(const std::uint8_t* Data, std::int32_t Count);

private:
    TPortIO* FIO;
    std::uint16_t FBase;
};
