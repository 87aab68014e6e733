// SPDX-License-Identifier: MIT
#pragma once
// The printer ports a machine may have, and whether a port answers at an address.
#include <cstdint>
#include <string>
#include <vector>

#include "portio.h"

struct TFoundPort {
    std::uint16_t Base;
    std::string Source; // where it was found, "; " between several, e.g. "legacy LPT1; parport0"
};

// The legacy addresses 0x378, 0x278 and 0x3BC (always, as a board's port need not be known
// to the kernel), the kernel's parallel-port driver and PCI parallel-port cards, read from
// Root's proc/ and sys/ only (and the pci.ids database for a card's name, where installed).
// Each base once, in address order (a card's base usually lies above the legacy ones).
// Unreadable or malformed entries are skipped.
std::vector<TFoundPort> FindPorts(const std::string& Root = "/");

enum class TPortState { Answers, NoAnswer };

// Writes two values to the data register at Base and reads each back: a port's data latch
// holds what was written, an address with nothing behind it reads 0xFF. The old value is
// written back. Apart from the grant, so that the window program, which lists the ports, holds
// no port code at all.
TPortState ProbePort(TPortIO& IO, std::uint16_t Base);
