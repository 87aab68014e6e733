// SPDX-License-Identifier: MIT
#pragma once
// The two things the printer port helper does: the real port's part of skarvello-cli send, and
// the listing and probe of skarvello-cli ports. Each returns the process's exit status.
#include <string>
#include <vector>

#include "device/portaccess.h"

// Args: [--events] [--quiet] [--to-unit-order] --port=BASE -- FILE..., as skarvello-cli
// writes them after its own checks. The port is checked, locked and acquired before any file
// is opened; every file is opened with every capability given up.
int RunPortSend(TPortAccess& Access, const std::vector<std::string>& Args);

// Every port the scan finds with its state; one in use by a delivery is not probed.
int RunPortList(TPortAccess& Access);

// Every port the scan finds, none of them reachable, for Reason: where the helper refuses to
// run, the list still says where the ports are, as it does for a user who cannot run it.
int RunPortListUnreachable(const std::string& Reason);
