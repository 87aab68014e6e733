// SPDX-License-Identifier: MIT
#pragma once
// A port that logs every register access and answers reads from a script, for the tests that
// need the exact order of accesses.
#include <cstdint>
#include <functional>
#include <vector>

#include "device/portio.h"

struct TPortAccess {
    bool Write;
    std::uint16_t Address;
    std::uint8_t Value; // written, or returned by the read
    bool operator==(const TPortAccess&) const = default;
};

inline TPortAccess Rd(std::uint16_t Address, std::uint8_t Value) { return {false, Address, Value}; }
inline TPortAccess Wr(std::uint16_t Address, std::uint8_t Value) { return {true, Address, Value}; }

class TRecordingPort : public TPortIO {
public:
    // Answer: the value of the Nth read (0-based) of Address.
    using TAnswer = std::function<std::uint8_t(std::uint16_t Address, std::uint64_t N)>;
    explicit TRecordingPort(TAnswer A, bool Log = true) : FAnswer(std::move(A)), FLog(Log) {}

    std::uint8_t In(std::uint16_t Address) override
    {
        const std::uint8_t V = FAnswer(Address, Reads++);
        if (FLog) Accesses.push_back(Rd(Address, V));
        return V;
    }
    void Out(std::uint16_t Address, std::uint8_t Value) override
    {
        ++Writes;
        if (FLog) Accesses.push_back(Wr(Address, Value));
    }

    std::vector<TPortAccess> Accesses;
    std::uint64_t Reads = 0;
    std::uint64_t Writes = 0;

private:
    TAnswer FAnswer;
    bool FLog;
};

// Passes every access on to Inner and logs it.
class TLoggingPort : public TPortIO {
public:
    explicit TLoggingPort(TPortIO& Inner) : FInner(Inner) {}
    std::uint8_t In(std::uint16_t Address) override
    {
        const std::uint8_t V = FInner.In(Address);
        Accesses.push_back(Rd(Address, V));
        return V;
    }
    void Out(std::uint16_t Address, std::uint8_t Value) override
    {
        FInner.Out(Address, Value);
        Accesses.push_back(Wr(Address, Value));
    }
    void BaseChanged(std::uint16_t Base) override { FInner.BaseChanged(Base); }
    std::vector<TPortAccess> Accesses;

private:
    TPortIO& FInner;
};

#include <ostream>
inline std::ostream& operator<<(std::ostream& S, const TPortAccess& A)
{
    return S << (A.Write ? "Out(0x" : "In(0x") << std::hex << A.Address << ", 0x" << unsigned{A.Value}
             << std::dec << ")";
}
