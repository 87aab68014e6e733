#pragma once
// The real printer port on Linux x86: port instructions after an ioperm grant.
#include <cstdint>
#include <string>
#include <vector>

#include "portio.h"

// Asks the kernel for the three registers of each base address, then gives up every
// capability of the process. Call first thing in main(), before any other library starts.
// Never throws: a refused grant is remembered and reported at the port's first use. Where
// the capabilities cannot be given up, it says so on standard error and ends the process.
void GrantPortAccess(const std::vector<std::uint16_t>& Bases);

// 0 when the register at Address was granted, the errno of the refusal otherwise, -1 when
// no grant covering Address was asked for.
int PortAccessError(std::uint16_t Address);

// Port instructions on granted registers. The first access to a register whose grant was
// refused raises Exception naming the port's address, the system's reason and what to do.
class TRealPort : public TPortIO {
public:
    std::uint8_t In(std::uint16_t Address) override;
    void Out(std::uint16_t Address, std::uint8_t Value) override;
};
