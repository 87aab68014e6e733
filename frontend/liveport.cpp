// SPDX-License-Identifier: MIT
#include "liveport.h"

#include "longwork.h"

namespace {
// At about a microsecond an access on a real port, far more often than KeepAlive acts, and
// rare enough that reading its clock costs nothing beside the accesses.
constexpr unsigned AccessesPerCheck = 256;
} // namespace

void TLivePort::Tick()
{
    if (++FAccesses % AccessesPerCheck == 0) KeepAlive();
}

std::uint8_t TLivePort::In(std::uint16_t Address)
{
    Tick();
    return FInner->In(Address);
}

void TLivePort::Out(std::uint16_t Address, std::uint8_t Value)
{
    Tick();
    FInner->Out(Address, Value);
}
