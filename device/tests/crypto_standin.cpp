// SPDX-License-Identifier: MIT
// A library with libcrypto's soname and none of its functions, which says when it is loaded:
// put first in the loader's path, it shows which runs open libcrypto, and what a delivery does
// when a function is missing.
#include <unistd.h>

namespace {

[[gnu::constructor]] void SayLoaded()
{
    static const char Line[] = "stand-in libcrypto loaded\n";
    if (::write(STDERR_FILENO, Line, sizeof Line - 1) < 0) {}
}

} // namespace
