// SPDX-License-Identifier: MIT
#pragma once
// One line of skarvello-cli ports.
#include <string>

#include "device/portscan.h"

// The address, where the port was found and its state, tab-separated and ended with a newline.
// The source comes from outside (a card's name in pci.ids): it is escaped as every name is.
std::string PortsLine(const TFoundPort& Port, const std::string& State);
