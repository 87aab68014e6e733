// SPDX-License-Identifier: MIT
#pragma once
// The real printer port on Linux x86: port instructions after an ioperm grant.
#include <cstdint>
#include <string>
#include <vector>

#include "portio.h"

// The first act of a program that may carry CAP_SYS_RAWIO on its file: every capability leaves
// the effective set and stays only permitted, so that nothing the program reads or runs before
// the grant (its arguments, settings, /proc and /sys) meets an effective capability. A process
// started by root (real uid 0) keeps root's powers. Where the set cannot be changed, it says
// so on standard error and ends the process.
void HoldCapabilitiesBack();

// Asks the kernel for the data register (Base) and the control register (Base + 2) of each base,
// two one-register grants, with CAP_SYS_RAWIO effective around the ioperm calls alone. Then,
// unless the process was started by root, gives up every capability; and while a grant is held
// the process is not dumpable. Call after HoldCapabilitiesBack, once the port is worked out.
// Never throws: a refused grant is remembered and reported at the port's first use. Where the
// capabilities cannot be given up, it says so on standard error and ends the process.
void GrantPortAccess(const std::vector<std::uint16_t>& Bases);

// 0 when the register at Address was granted, the errno of the refusal otherwise, -1 when no
// grant of that register was asked for (the status register, Base + 1, never is).
int PortAccessError(std::uint16_t Address);

// The report of a refused grant of the port at Base: the reason and what to do. Error is the
// errno of the refusal, or 0 for a port not asked for at start; mind that this 0 is
// PortAccessError's -1, not its 0 (granted), since a granted port has no report. It reads
// LockdownFile (by default the kernel's) to tell when a lockdown is the cause.
std::string PortRefusalMessage(std::uint16_t Base, int Error,
                               const std::string& LockdownFile = "/sys/kernel/security/lockdown");

// Port instructions on granted registers. An access to a register whose grant was refused, or
// never asked for, raises Exception with PortRefusalMessage.
class TRealPort : public TPortIO {
public:
    std::uint8_t In(std::uint16_t Address) override;
    void Out(std::uint16_t Address, std::uint8_t Value) override;
};
