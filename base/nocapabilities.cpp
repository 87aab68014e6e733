// SPDX-License-Identifier: MIT
#include "base/nocapabilities.h"

#include <cap-ng.h>

#include <cstdio>
#include <cstdlib>

// Reads the process's capabilities into libcap-ng's own state, which the checks query, and returns
// early if none is held; otherwise clears, applies and reads again.
void GiveUpEveryCapability(const char* Program)
{
    if (capng_get_caps_process() != 0) std::_Exit(1);
    if (capng_have_capabilities(CAPNG_SELECT_CAPS) == CAPNG_NONE &&
        capng_have_permitted_capabilities() == CAPNG_NONE)
        return;
    capng_clear(CAPNG_SELECT_CAPS);
    // The second read refills that state from the kernel, so the checks test what the process
    // really holds.
    if (capng_apply(CAPNG_SELECT_CAPS) != 0 || capng_get_caps_process() != 0 ||
        capng_have_capabilities(CAPNG_SELECT_CAPS) != CAPNG_NONE ||
        capng_have_permitted_capabilities() != CAPNG_NONE) {
        std::fprintf(stderr,
                     "%s: cannot give up the capabilities it was started with; refusing to run with them.\n",
                     Program);
        std::_Exit(1);
    }
}
