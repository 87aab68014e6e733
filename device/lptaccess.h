// SPDX-License-Identifier: MIT
#pragma once
// The real printer port on Linux x86: port instructions after an ioperm grant.
#include <cstdint>
#include <string>
#include <vector>

#include "portio.h"

// Asks the kernel for the three registers of each base address, then gives up every
// capability of the process. Call first thing in main(); only the constructors of shared
// libraries run before it.
// Never throws: a refused grant is remembered and reported at the port's first use. Where
// the capabilities cannot be given up, it says so on standard error and ends the process.
void GrantPortAccess(const std::vector<std::uint16_t>& Bases);

// Gives back every port that GrantPortAccess obtained (ioperm(Base, 3, 0) needs no privilege).
// The kernel keeps the grant across fork and execve: a child calls this before it runs another
// program. Async-signal-safe, so it may run between fork and exec.
void RevokePortAccess();

// 0 when the register at Address was granted, the errno of the refusal otherwise, -1 when
// no grant covering Address was asked for.
int PortAccessError(std::uint16_t Address);

// The report of a refused grant of the port at Base (Error: 0 for one not asked for at start):
// the reason and what to do. It reads LockdownFile (by default the kernel's) to tell when
// a lockdown is the cause.
std::string PortRefusalMessage(std::uint16_t Base, int Error,
                               const std::string& LockdownFile = "/sys/kernel/security/lockdown");

// Port instructions on granted registers. An access to a register whose grant was refused, or
// never asked for, raises Exception with PortRefusalMessage.
class TRealPort : public TPortIO {
public:
    std::uint8_t In(std::uint16_t Address) override;
    void Out(std::uint16_t Address, std::uint8_t Value) override;
};
