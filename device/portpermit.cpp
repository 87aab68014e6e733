// SPDX-License-Identifier: MIT
#include "portpermit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "base/portaddress.h"
#include "base/trim.h"
#include "portscan.h"

namespace {

// Owned by root and writable by no one else, so that no user could have put an address there.
// Group write is refused whatever the group: under an access control list the group bits are
// its mask, which shows write whenever the list lets any named user or group write.
bool HeldByRoot(const struct stat& St) { return St.st_uid == 0 && (St.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

} // namespace

TPortPermission ThisProcessPortPermission()
{
    TPortPermission P;
    P.Root = ::getuid() == 0;
    // The scan runs when PortRefusal calls this, not while the permission is built, so a root
    // process or a board base never waits for it.
    P.Found = [] {
        std::vector<std::uint16_t> Bases;
        for (const TFoundPort& Port : FindPorts()) Bases.push_back(Port.Base);
        return Bases;
    };
    P.Listed = [] { return ReadPortList(AdministratorPortList); };
    return P;
}

std::optional<std::string> PortRefusal(std::uint16_t Base, const TPortPermission& Permission)
{
    if (Permission.Root || Base == LPT1Base || Base == LPT2Base || Base == MdaBase) return std::nullopt;
    // The scan comes first and the list file is read only when the scan lacks Base. A source left
    // unset is skipped, so with neither set only root and the board's bases pass.
    for (const auto& Source : {Permission.Found, Permission.Listed}) {
        if (!Source) continue;
        const std::vector<std::uint16_t> Bases = Source();
        if (std::find(Bases.begin(), Bases.end(), Base) != Bases.end()) return std::nullopt;
    }
    return "No printer port was found at " + FormatPortAddress(Base) +
           ", and only root may name another address; skarvello-cli ports lists the ports this machine has. "
           "An administrator can allow this base by adding a line " +
           FormatPortAddress(Base) + " to " + Permission.ListFile +
           ", a file owned by root that others cannot write";
}

std::vector<std::uint16_t> ReadPortList(const std::string& File)
{
    const std::size_t Slash = File.rfind('/');
    // "/etc/skarvello/ports" gives "/etc/skarvello", "/ports" gives "/", and a bare "ports" gives
    // ".".
    const std::string Dir = Slash == std::string::npos || Slash == 0 ? std::string(Slash == 0 ? "/" : ".")
                                                                     : File.substr(0, Slash);
    struct stat DirSt {};
    // Whoever can write the directory can replace the file in it, whatever the file's own mode, so
    // the directory is checked too.
    if (::stat(Dir.c_str(), &DirSt) != 0 || !S_ISDIR(DirSt.st_mode) || !HeldByRoot(DirSt)) return {};
    // O_NOFOLLOW fails on a symbolic link as the last component, and O_NONBLOCK keeps a FIFO
    // without a writer from blocking the open before its type is known.
    const int Fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0) return {};
    struct stat St {};
    std::string Text;
    // Checked on the open descriptor, so the file judged is the one read, even if the path is
    // replaced meanwhile.
    if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && HeldByRoot(St)) {
        char Buf[4096];
        // The size is tested before each read, so Text may pass 1 MiB by up to 4095 bytes.
        for (ssize_t N; Text.size() < (1u << 20) && (N = ::read(Fd, Buf, sizeof Buf)) > 0;)
            Text.append(Buf, static_cast<std::size_t>(N));
    }
    ::close(Fd);
    std::vector<std::uint16_t> Bases;
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);) {
        if (const std::size_t Hash = Line.find('#'); Hash != std::string::npos) Line.erase(Hash);
        if (const std::optional<std::uint16_t> Base = ParsePortAddress(std::string(Trimmed(Line, " \t\r"))))
            Bases.push_back(*Base);
    }
    return Bases;
}
