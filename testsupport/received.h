// SPDX-License-Identifier: MIT
#pragma once
// The simulated unit's report as skarvello-cli send --simulate prints it, read back.
#include <cstdint>
#include <string>
#include <vector>

struct TReceivedLine {
    int Number = 0;
    std::string NameField; // as printed, between the quotes
    std::uint64_t Size = 0;
    std::string Sha256;
    bool operator==(const TReceivedLine&) const = default;
};

// The lines of the form `received N "NAMEFIELD" SIZE SHA256` among Lines, in order.
std::vector<TReceivedLine> ReceivedLines(const std::vector<std::string>& Lines);
