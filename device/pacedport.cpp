// SPDX-License-Identifier: MIT
#include "pacedport.h"

#include <algorithm>
#include <time.h>

namespace {

std::uint64_t Now()
{
    timespec T;
    ::clock_gettime(CLOCK_MONOTONIC, &T);
    return static_cast<std::uint64_t>(T.tv_sec) * 1000000000u + static_cast<std::uint64_t>(T.tv_nsec);
}

// What one clock read costs, measured once per process.
std::uint64_t ClockReadCost()
{
    static const std::uint64_t Cost = [] {
        constexpr std::uint64_t Reads = 1000;
        const std::uint64_t Start = Now();
        for (std::uint64_t I = 1; I < Reads; ++I) Now();
        return (Now() - Start) / Reads;
    }();
    return Cost;
}

// A busy wait, not a sleep: a real port access does not give the processor away either, and
// no sleep is as short or as exact as a microsecond. Returns the reading that ended it.
std::uint64_t HoldUntil(std::uint64_t Deadline)
{
    for (;;)
        if (const std::uint64_t T = Now(); T >= Deadline) return T;
}

} // namespace

TPacedPort::TPacedPort(TPortIO& Inner, std::uint64_t Nanoseconds)
    : FInner(Inner), FPace(Nanoseconds), FClockCost(Nanoseconds > 0 ? ClockReadCost() : 0)
{
}

// The software's time between two accesses counts, as it does on a real port. The last hold's
// overshoot and this clock read are the emulation's own: charged access after access they add
// several percent to a delivery, so they are taken off again. The due times stay at least a
// pace apart, so a delivery never runs faster than accesses times the pace.
void TPacedPort::Begin()
{
    ++FAccesses;
    const std::uint64_t Start = Now();
    // The first access holds a full pace from its start: there is no earlier hold to carry over.
    const std::uint64_t Own = FDue == 0 ? 0 : FOvershoot + FClockCost;
    FDue = std::max(FDue, Start > Own ? Start - Own : 0) + FPace;
}

// More than a pace over is not the emulation's doing (the inner port's own work, or the process
// was preempted, which would delay a real port too) and is not given back in a burst.
void TPacedPort::End() { FOvershoot = std::min(HoldUntil(FDue) - FDue, FPace); }

std::uint8_t TPacedPort::In(std::uint16_t Address)
{
    Begin();
    const std::uint8_t Value = FInner.In(Address);
    End();
    return Value;
}

void TPacedPort::Out(std::uint16_t Address, std::uint8_t Value)
{
    Begin();
    FInner.Out(Address, Value);
    End();
}
