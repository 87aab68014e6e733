// SPDX-License-Identifier: MIT
#pragma once
// THandshake: the register-level protocol with the unit on one printer port. Bounded waits on
// the unit's acknowledge lines, the synchronisation, and bytes sent with a toggling strobe.
#include <csignal>
#include <cstdint>

#include <string>

#include "base/exceptions.h"
#include "portio.h"

// Register reads that every wait allows.
constexpr std::int32_t PortTimeoutLimit = 4000000;

// What a synchronisation that timed out found at the port's address.
enum class TPortFinding {
    None,   // not looked at: the time-out came later in the transfer
    NoPort, // the data register does not hold what was written to it: nothing is there
    NoUnit, // a port is there, but the unit does not answer
};

class EPortTimeout : public Exception {
public:
    EPortTimeout() : Exception("Error waiting for port response") {}
    // "Error waiting for port response.", then one line on what was found at Base, with no
    // full stop of its own (the report adds one). PortChoiceHint completes the NoPort line.
    EPortTimeout(TPortFinding Found, std::uint16_t Base, const std::string& PortChoiceHint);
    // Earlier's report, ended with a full stop, and Line under it; the finding kept.
    EPortTimeout(const EPortTimeout& Earlier, const std::string& Line)
        : Exception(Earlier.Message() + ".\n" + Line), Finding(Earlier.Finding)
    {
    }
    TPortFinding Finding = TPortFinding::None;
};

// A transfer stopped on request (TGameDoctor::StopFlag) after Sent of its Total bytes.
class EInterrupted : public Exception {
public:
    EInterrupted(std::uint64_t SentBytes, std::uint64_t TotalBytes)
        : Exception("Interrupted after " + std::to_string(SentBytes) + " of " + std::to_string(TotalBytes) +
                    " bytes"),
          Sent(SentBytes), Total(TotalBytes)
    {
    }
    std::uint64_t Sent;
    std::uint64_t Total;
};

class THandshake {
public:
    // IO is not owned and must outlive the handshake. Base: the port's data register.
    THandshake(TPortIO& IO, std::uint16_t Base) : FIO(&IO), FBase(Base) {}

    TPortIO& PortIO() const { return *FIO; }
    void SetBase(std::uint16_t Value) { FBase = Value; }
    std::uint16_t Base() const { return FBase; }

    std::uint8_t ReadPort(std::uint16_t Address) { return FIO->In(Address); }
    void WritePort(std::uint16_t Address, std::uint8_t Value) { FIO->Out(Address, Value); }
    // Reads Address until its Mask bits equal Want; EPortTimeout when Limit reads did not show
    // it. Limit counts reads, not time; 0 waits without bound, a negative Limit raises at once.
    // Inline up to the first read: a unit that answers at once costs that read and nothing more.
    void WaitFor(std::uint16_t Address, std::uint8_t Mask, std::uint8_t Want, std::int32_t Limit)
    {
        if (Limit >= 0 && (ReadPort(Address) & Mask) == Want) [[likely]]
            return;
        KeepWaiting(Address, Mask, Want, Limit);
    }
    // Until every bit of Mask reads 1, or every bit reads 0.
    void WaitBitSet(std::uint16_t Address, std::uint8_t Mask, std::int32_t Limit)
    {
        WaitFor(Address, Mask, Mask, Limit);
    }
    void WaitBitClear(std::uint16_t Address, std::uint8_t Mask, std::int32_t Limit)
    {
        WaitFor(Address, Mask, 0, Limit);
    }
    // Starts a new count of bytes sent. When one of its waits times out, it reads the data
    // register once to tell an empty address from a silent unit (EPortTimeout::Finding);
    // PortChoiceHint goes into the message for an empty address.
    void SyncDevice(const std::string& PortChoiceHint = {});
    void SendBytes(const std::uint8_t* Data, std::int32_t Count);
    // Waits, as the next byte would, for the unit to acknowledge the last byte sent: without
    // it, a last byte the unit never took would pass for delivered.
    void WaitAcknowledge();

    // While *Flag is not 0, no further byte is sent and every wait ends: EInterrupted, with
    // the bytes sent since the synchronisation and a Total of 0 (the caller knows the total).
    void SetStopFlag(const volatile std::sig_atomic_t* Flag) { FStop = Flag != nullptr ? Flag : &NeverStop; }
    // Counted as the backend's loop returns (TPortIO::StrobeOut), before any wait or stop.
    std::uint64_t Sent() const { return FSent; }

private:
    // The rest of a wait whose first read failed (or, with a negative Limit, never came).
    [[gnu::noinline]] void KeepWaiting(std::uint16_t Address, std::uint8_t Mask, std::uint8_t Want,
                                       std::int32_t Limit);
    // Looked at before every byte: one load and one test.
    void CheckStop() const
    {
        if (*FStop != 0) [[unlikely]]
            Interrupted();
    }
    [[noreturn, gnu::cold, gnu::noinline]] void Interrupted() const;
    inline static const volatile std::sig_atomic_t NeverStop = 0;

    TPortIO* FIO;
    std::uint16_t FBase;
    const volatile std::sig_atomic_t* FStop = &NeverStop;
    std::uint64_t FSent = 0;
};
