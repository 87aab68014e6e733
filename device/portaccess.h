// SPDX-License-Identifier: MIT
#pragma once
// How a program reaches a printer port's registers: whether it may use a base, the privileged
// step that gets it the registers, and the registers themselves. A way of reaching them other
// than port instructions after an ioperm grant is one more implementation of this.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "portio.h"

struct TPortDenial {
    std::string Reason;  // short, for a list of ports ("Operation not permitted")
    std::string Message; // the whole report: the reason and what to do
};

class TPortAccess {
public:
    virtual ~TPortAccess() = default;
    // Nothing when this process may ask for Base; otherwise the refusal, before any access.
    virtual std::optional<std::string> Refusal(std::uint16_t Base) const = 0;
    // The privileged step for every base at once, then whatever privilege it took given up:
    // one result for each base, nothing where it was granted. Called once.
    virtual std::vector<std::optional<TPortDenial>> Acquire(const std::vector<std::uint16_t>& Bases) = 0;
    // The registers of a base Acquire granted; raises Exception for any other.
    virtual std::unique_ptr<TPortIO> Open(std::uint16_t Base) = 0;
};
