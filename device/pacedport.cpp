#include "pacedport.h"

#include <time.h>

namespace {

std::uint64_t Now()
{
    timespec T;
    ::clock_gettime(CLOCK_MONOTONIC, &T);
    return static_cast<std::uint64_t>(T.tv_sec) * 1000000000u + static_cast<std::uint64_t>(T.tv_nsec);
}

// A busy wait, not a sleep: a real port access does not give the processor away either, and
// no sleep is as short or as exact as a microsecond.
void HoldUntil(std::uint64_t Deadline)
{
    while (Now() < Deadline) {}
}

} // namespace

std::uint8_t TPacedPort::In(std::uint16_t Address)
{
    const std::uint64_t Deadline = Now() + FPace;
    ++FAccesses;
    const std::uint8_t Value = FInner.In(Address);
    HoldUntil(Deadline);
    return Value;
}

void TPacedPort::Out(std::uint16_t Address, std::uint8_t Value)
{
    const std::uint64_t Deadline = Now() + FPace;
    ++FAccesses;
    FInner.Out(Address, Value);
    HoldUntil(Deadline);
}
