// SPDX-License-Identifier: MIT
#pragma once
// One delivery as the command line shows it, through any port backend: the progress line on a
// terminal, the events on standard output, and the signals that stop it. Both the simulated
// unit's run and the printer port helper's go through here, so they read alike.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/output.h"
#include "device/gdsend.h"
#include "device/portio.h"

struct TDeliveryView {
    std::uint16_t Base = LPT1Base;
    bool Events = false;
    bool Quiet = false;
    bool Simulated = false; // said in the progress line's waiting text
};

struct TDeliveryEnd {
    std::string Error; // empty when every file went
    int Stopped = 0;   // the signal that stopped it, 0 when none did
};

// A reader that went away, or a file size limit, must not cut a delivery short: writes fail
// instead, and the failure is reported once the unit has everything. Before the files are opened.
void IgnoreOutputSignals();

// Whether a signal asked the delivery to stop: a write that waits must not hold it.
bool StopAsked();

// Sends Files through IO at View.Base; what the link raises is returned, not thrown.
TDeliveryEnd Deliver(TPortIO& IO, const std::vector<TTransferFile>& Files, const TDeliveryView& View,
                     TOutput& Out);
