// SPDX-License-Identifier: MIT
#pragma once
// Who runs the printer port helper, checked before it reads anything or touches a port: the
// file capability is all it may carry, and only in the machine's own user namespace does it mean
// what it says.
#include <optional>
#include <string>
#include <string_view>

// Nothing when the real and effective user ids agree and so do the group ids; otherwise the
// refusal: a set-user-ID or set-group-ID copy would keep its owner's powers after the drop.
std::optional<std::string> ChangedIdentityRefusal();

// Whether UidMap (the text of /proc/PID/uid_map) maps the whole range of ids to itself, as the
// initial user namespace's does ("0 0 4294967295").
bool MapsWholeRange(std::string_view UidMap);

struct TNamespaceRefusal {
    std::string Message; // the whole refusal, a sentence without its full stop
    std::string Reason;  // why no port is reachable, for the list of ports
};

// Nothing in the initial user namespace; otherwise the refusal. Inside another one root's uid
// is nobody's outside, and the kernel grants no port there.
std::optional<TNamespaceRefusal> NamespaceRefusal(const std::string& UidMapFile = "/proc/self/uid_map");
