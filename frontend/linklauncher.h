// SPDX-License-Identifier: MIT
#pragma once
// Opens a link with the desktop's opener (xdg-open) in a process of its own that holds none of
// this program's printer port grant: the kernel keeps ioperm permissions across fork and
// execve, so a browser started plainly would inherit them, and so would all it starts.
#include <string>

// Returns at once: the opener runs detached (its parent exits at once and is reaped here, the
// opener itself is adopted by init). That it could not be started is not reported.
void LaunchLink(const std::string& Link);

// What the child runs between fork and the opener. Both are called in a forked child of a
// process with threads, so they must be async-signal-safe; Exec returns only on failure.
struct TLaunchSteps {
    void (*Revoke)();
    void (*Exec)(const char* Path, char* const Argv[]);
};
// For tests: other steps in place of the port revoke and execv (nullptr members restore each).
void SetLaunchSteps(TLaunchSteps Steps);
