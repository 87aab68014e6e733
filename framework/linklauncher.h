// SPDX-License-Identifier: MIT
#pragma once
// Opens a link with the desktop's opener (xdg-open) in a process of its own, detached from the
// window and without its descriptors.
#include <string>

// Returns at once: the opener runs detached (its parent exits at once and is reaped here, the
// opener itself is adopted by init). That it could not be started is not reported.
void LaunchLink(const std::string& Link);

// What the child runs in place of the opener. Called in a forked child of a process with
// threads, so it must be async-signal-safe; Exec returns only on failure.
struct TLaunchSteps {
    void (*Exec)(const char* Path, char* const Argv[]);
};
// For tests: another step in place of execv (nullptr restores it).
void SetLaunchSteps(TLaunchSteps Steps);
