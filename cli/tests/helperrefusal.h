// SPDX-License-Identifier: MIT
#pragma once
// What the printer port helper answers, for whoever runs the tests on this machine, before it
// asks the kernel for the port: a user who is not root may not name every base, and cannot take
// the lock where no package made its directory or outside the port's group.
#include <cstdint>
#include <optional>
#include <string>

#include "device/portlock.h"
#include "device/portpermit.h"

inline std::optional<std::string> RefusalBeforeThePort(std::uint16_t Base)
{
    if (std::optional<std::string> Refused = PortRefusal(Base, ThisProcessPortPermission())) return Refused;
    // Held only for the question, so that the helper's own try finds it free.
    if (const TPortLock Lock = TPortLock::Take(Base); Lock.State() == TPortLock::TState::Failed)
        return Lock.Message();
    return std::nullopt;
}
