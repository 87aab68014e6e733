// SPDX-License-Identifier: MIT
#include "testsupport/descriptors.h"

#include <dirent.h>
#include <stdexcept>

// Counts the entries of /proc/self/fd, leaving out names that begin with a dot, which are not
// descriptors.
std::size_t OpenDescriptors()
{
    DIR* Dir = ::opendir("/proc/self/fd");
    if (!Dir) throw std::runtime_error("cannot list /proc/self/fd");
    std::size_t Count = 0;
    while (const dirent* Entry = ::readdir(Dir))
        if (Entry->d_name[0] != '.') ++Count;
    ::closedir(Dir);
    return Count;
}
