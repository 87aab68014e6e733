// SPDX-License-Identifier: MIT
// The list of skarvello-cli ports, with each port probed.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/output.h"
#include "device/portscan.h"
#include "port/commands.h"

namespace {

std::string StateOf(TPortAccess& Access, std::uint16_t Base)
{
    switch (ProbePort(*Access.Open(Base), Base)) {
    case TPortState::Answers: return "answers";
    case TPortState::NoAnswer: break;
    }
    return "no answer";
}

} // namespace

int RunPortList(TPortAccess& Access)
{
    // Found before the grant, from /proc and /sys only, so that every port listed is asked for.
    const std::vector<TFoundPort> Found = FindPorts();
    std::vector<std::string> States(Found.size());
    std::vector<std::uint16_t> Asked;
    for (std::size_t I = 0; I < Found.size(); ++I) {
        if (const std::optional<std::string> Refused = Access.Refusal(Found[I].Base))
            States[I] = "not reachable: " + *Refused;
        else
            Asked.push_back(Found[I].Base);
    }
    const std::vector<std::optional<TPortDenial>> Denials = Access.Acquire(Asked);
    std::size_t Next = 0;
    TOutput Out(stdout);
    for (std::size_t I = 0; I < Found.size(); ++I) {
        if (States[I].empty()) {
            const std::optional<TPortDenial>& Denied = Denials[Next++];
            States[I] = Denied ? "not reachable: " + Denied->Reason : StateOf(Access, Found[I].Base);
        }
        Out.Text(PortsLine(Found[I], States[I]));
    }
    Out.Flush();
    if (Out.Failed()) {
        std::fprintf(stderr, "Cannot write the list of ports: %s.\n", std::strerror(Out.Error()));
        return 1;
    }
    return 0;
}
