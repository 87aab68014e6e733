// SPDX-License-Identifier: MIT
#pragma once
// What the simulation options choose: a simulated unit in place of the port, how it behaves,
// and how fast its registers answer.
#include <cstdint>
#include <optional>

enum class TSimMode {
    Unit,       // answers every handshake
    Absent,     // a port with nothing on its cable: the control register reads back as written
    StallAfter, // takes the given number of bytes after a synchronisation, then no more
    NoPort,     // no port at the address at all: every read gives 0xFF, writes are lost
};

struct TSimOptions {
    bool Simulate = false;
    TSimMode Mode = TSimMode::Unit;
    std::uint64_t StallAfter = 0;
    std::optional<std::uint64_t> Pace; // nanoseconds per register access

    bool operator==(const TSimOptions&) const = default;
};
