// SPDX-License-Identifier: MIT
// skarvello-cli ports: every printer port this machine may have, and whether one answers. The
// probe writes to the ports, so the printer port helper lists them where there is one.
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/porthelper.h"
#include "device/portscan.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const TCommandLine& Parser()
{
    // Built on the first call, then shared by the parsing and by the help or usage answer in
    // PreparePorts.
    static const TCommandLine P = CommandParser({});
    return P;
}

// Without port instructions, or without the helper, no port is reachable; the list still says
// where they are, for the completion and for a user outside the port's group.
int ListUnreachable(const std::string& Reason)
{
    std::vector<std::string> Lines;
    for (const TFoundPort& Port : FindPorts()) Lines.push_back(PortsLine(Port, "not reachable: " + Reason));
    return WritePortsLines(Lines);
}

} // namespace

TPreparedCommand PreparePorts(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    std::optional<std::string> Problem;
    if (!Args.Operands.empty()) Problem = "ports takes no operand, not " + Args.Operands.front();
    if (auto Done = HelpOrUsageError(Parser(), Args, Problem)) return *Done;
    if (!PortHelperPath()) return {{}, [] { return ListUnreachable(std::strerror(ENOSYS)); }};
    return {{"ports"}, [] { return 0; }, ListUnreachable};
}
