// SPDX-License-Identifier: MIT
#pragma once
// skarvello-port, the printer port helper: the only program with the port capability.
// skarvello-cli hands a real port's send and the ports command over to it, in its own process,
// so its exit status, its signals and its lines are the command's.
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The helper beside this program's executable (a build tree), else the installed one; nothing
// where this machine has no port instructions and none was built.
std::optional<std::string> PortHelperPath();

// Replaces this process with the helper and Args; returns only when that fails, with the
// status after saying why. Instead, where given, then runs with the system's short reason
// ("Permission denied") and gives the status.
int RunPortHelper(const std::vector<std::string>& Args,
                  const std::function<int(const std::string& Reason)>& Instead = {});
