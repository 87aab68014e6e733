// SPDX-License-Identifier: MIT
#pragma once
// For the programs that hold no privilege: whatever a user's environment makes them load or run
// runs with nothing.

// Gives up every capability the process was started with (someone ran setcap on its file), or
// asks nothing of the kernel when there is none; one that cannot be given up ends the process
// with a line naming Program. The bounding set stays: a program this one runs as root gets
// root's powers back, as the printer port helper needs.
void GiveUpEveryCapability(const char* Program);
