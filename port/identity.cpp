// SPDX-License-Identifier: MIT
#include "port/identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/escape.h"

// Turns what the kernel reports about this process into a refusal text, or nothing when it may go
// on. One check compares real with effective ids; the other reads a uid map into a string and
// leaves the verdict to MapsWholeRange, which touches no file. They share no state, and ids or a
// map that cannot be read count as a refusal.
std::optional<std::string> ChangedIdentityRefusal()
{
    uid_t RealUid = 0, EffectiveUid = 0, SavedUid = 0;
    gid_t RealGid = 0, EffectiveGid = 0, SavedGid = 0;
    if (::getresuid(&RealUid, &EffectiveUid, &SavedUid) != 0 ||
        ::getresgid(&RealGid, &EffectiveGid, &SavedGid) != 0)
        return "skarvello-port cannot read its user and group ids; refusing to run";
    // The saved ids need no test: execve sets them to the effective ones.
    if (RealUid == EffectiveUid && RealGid == EffectiveGid) return std::nullopt;
    return "skarvello-port refuses to run as a set-user-ID or set-group-ID program (its real and effective "
           "user or group differ): it would keep that user's or group's powers after giving up its "
           "capability; the only privilege it may carry is cap_sys_rawio+p on its file";
}

bool MapsWholeRange(std::string_view UidMap)
{
    const std::string Text(UidMap);
    std::uint64_t Inside = 1, Outside = 1, Count = 0;
    int Used = 0;
    // %n is not counted in the 3, and the space before it takes the final newline. "0 0
    // 4294967295\n" gives Used 15, the whole size; a second line "1 1 1\n" makes the size 21 and
    // the map fails.
    if (std::sscanf(Text.c_str(), " %" SCNu64 " %" SCNu64 " %" SCNu64 " %n", &Inside, &Outside, &Count,
                    &Used) != 3)
        return false;
    return Inside == 0 && Outside == 0 && Count == 4294967295u &&
           static_cast<std::size_t>(Used) == Text.size();
}

// An empty map reads without error, fails the parse and gets the namespace refusal.
std::optional<TNamespaceRefusal> NamespaceRefusal(const std::string& UidMapFile)
{
    std::string Text;
    const int Fd = ::open(UidMapFile.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t N = -1;
    if (Fd >= 0) {
        char Buf[512];
        while (Text.size() < 4096 && (N = ::read(Fd, Buf, sizeof Buf)) > 0)
            Text.append(Buf, static_cast<std::size_t>(N));
    }
    // Without /proc (a chroot, a bare container) the namespace cannot be told: refuse, saying so.
    if (Fd < 0 || N < 0) {
        // Saved first, since close may change errno.
        const int Error = errno;
        if (Fd >= 0) ::close(Fd);
        const std::string Cannot = "cannot read " + EscapeName(UidMapFile);
        return TNamespaceRefusal{"skarvello-port " + Cannot + " to tell its user namespace: " +
                                     std::strerror(Error) + "; refusing to run",
                                 Cannot};
    }
    ::close(Fd);
    if (MapsWholeRange(Text)) return std::nullopt;
    return TNamespaceRefusal{"skarvello-port refuses to run in a user namespace other than the machine's own: "
                             "there a user id, root's included, is not the user it is outside, and the kernel "
                             "grants no I/O port to such a namespace",
                             "in a user namespace other than the machine's own"};
}
