// SPDX-License-Identifier: MIT
// The list of skarvello-cli ports, with each free port probed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/output.h"
#include "device/portlock.h"
#include "device/portscan.h"
#include "port/commands.h"

namespace {

struct TListed {
    TFoundPort Port;
    std::optional<TPortLock> Lock; // held: to be probed
    std::string State;             // when it is not probed
};

std::string StateOf(TPortAccess& Access, std::uint16_t Base)
{
    switch (ProbePort(*Access.Open(Base), Base)) {
    case TPortState::Answers: return "answers";
    case TPortState::NoAnswer: break;
    }
    return "no answer";
}

int WriteList(const std::vector<TListed>& Listed)
{
    std::vector<std::string> Lines;
    for (const TListed& L : Listed) Lines.push_back(PortsLine(L.Port, L.State));
    return WritePortsLines(Lines);
}

} // namespace

int RunPortListUnreachable(const std::string& Reason)
{
    std::vector<TListed> Listed;
    for (TFoundPort& Port : FindPorts()) Listed.push_back({std::move(Port), std::nullopt, "not reachable: " + Reason});
    return WriteList(Listed);
}

int RunPortList(TPortAccess& Access)
{
    // Found before the grant, from /proc and /sys only, so that every port listed is asked for.
    std::vector<TListed> Listed;
    std::vector<std::uint16_t> Free;
    for (TFoundPort& Port : FindPorts()) {
        TListed L{std::move(Port), std::nullopt, {}};
        if (const std::optional<std::string> Refused = Access.Refusal(L.Port.Base)) {
            L.State = "not reachable: " + *Refused;
        } else {
            // Without waiting: a probe's writes would go between a delivery's data and its strobe.
            TPortLock Lock = TPortLock::Take(L.Port.Base, PortLockDir, 0, TPortLock::TPurpose::Probe);
            if (Lock.State() == TPortLock::TState::InUse)
                L.State = "in use";
            else if (Lock.State() == TPortLock::TState::Failed)
                L.State = "not reachable: " + Lock.Message();
            else
                Free.push_back(L.Port.Base), L.Lock.emplace(std::move(Lock));
        }
        Listed.push_back(std::move(L));
    }
    const std::vector<std::optional<TPortDenial>> Denials = Access.Acquire(Free);
    std::size_t Next = 0;
    for (TListed& L : Listed) {
        if (L.Lock) {
            const std::optional<TPortDenial>& Denied = Denials[Next++];
            L.State = Denied ? "not reachable: " + Denied->Reason : StateOf(Access, L.Port.Base);
        }
    }
    return WriteList(Listed);
}
