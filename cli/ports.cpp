// SPDX-License-Identifier: MIT
// skarvello-cli ports: every printer port this machine may have, and whether one answers.
#include "base/portaddress.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "device/lptaccess.h"
#include "device/portscan.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const TCommandLine& Parser()
{
    static const TCommandLine P = CommandParser({});
    return P;
}

std::string StateText(std::uint16_t Base)
{
    TRealPort Port;
    const int Error = PortAccessError(Base);
    switch (ProbePort(Port, Base, Error)) {
    case TPortState::Answers: return "answers";
    case TPortState::NoAnswer: return "no answer";
    case TPortState::NotReachable: break;
    }
    return "not reachable: " +
           std::string(Error > 0 ? std::strerror(Error) : "the program did not ask for access at start-up");
}

int RunPorts(const std::vector<TFoundPort>& Found)
{
    TOutput Out(stdout);
    for (const TFoundPort& Port : Found) Out.Text(PortsLine(Port, StateText(Port.Base)));
    Out.Flush();
    if (Out.Failed()) {
        std::fprintf(stderr, "Cannot write the list of ports: %s.\n", std::strerror(Out.Error()));
        return 1;
    }
    return 0;
}

} // namespace

TPreparedCommand PreparePorts(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    const std::string Problem =
        Args.Operands.empty() ? std::string() : "ports takes no operand, not " + Args.Operands.front();
    if (auto Done = HelpOrUsageError(Parser(), Args, Problem)) return *Done;
    // Found before the grant, from /proc and /sys only, so that every port listed is asked for.
    std::vector<TFoundPort> Found = FindPorts();
    std::vector<std::uint16_t> Bases;
    for (const TFoundPort& Port : Found) Bases.push_back(Port.Base);
    return {Bases, [Found = std::move(Found)] { return RunPorts(Found); }};
}
