// SPDX-License-Identifier: MIT
#include "lptaccess.h"

#include <cap-ng.h>

#include "base/exceptions.h"
#include "base/portaddress.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define SKARVELLO_HAVE_PORT_IO 1
#endif

namespace {

struct TGrant {
    std::uint16_t Base;
    int Error; // 0: granted
};

std::vector<TGrant>& Grants()
{
    static std::vector<TGrant> List;
    return List;
}

// The granted bases again, in storage that RevokePortAccess may read in a forked child.
constexpr std::size_t MaxGranted = 64;
std::uint16_t Granted[MaxGranted];
std::size_t GrantedCount = 0;

const TGrant* GrantFor(std::uint16_t Address)
{
    for (const TGrant& G : Grants())
        if (Address >= G.Base && Address - G.Base < 3) return &G;
    return nullptr;
}

std::string OwnBinary()
{
    char Path[4096];
    const ssize_t Len = ::readlink("/proc/self/exe", Path, sizeof Path - 1);
    return Len > 0 ? std::string(Path, static_cast<std::size_t>(Len)) : std::string("<program>");
}

// The kernel's lockdown mode, the bracketed word of "none [integrity] confidentiality";
// empty when the file is missing or names none.
std::string LockdownMode(const std::string& File)
{
    std::ifstream In(File);
    std::string Line;
    if (!std::getline(In, Line)) return "";
    const std::size_t Open = Line.find('['), Close = Line.find(']', Open);
    if (Open == std::string::npos || Close == std::string::npos) return "";
    const std::string Mode = Line.substr(Open + 1, Close - Open - 1);
    return Mode == "none" ? "" : Mode;
}

[[noreturn]] void RaiseNoAccess(std::uint16_t Address)
{
    const TGrant* G = GrantFor(Address);
    throw Exception(G == nullptr ? PortRefusalMessage(Address, 0) : PortRefusalMessage(G->Base, G->Error));
}

} // namespace

void GrantPortAccess(const std::vector<std::uint16_t>& Bases)
{
    for (std::uint16_t Base : Bases) {
        int Error = ENOSYS;
#ifdef SKARVELLO_HAVE_PORT_IO
        Error = ::ioperm(Base, 3, 1) == 0 ? 0 : errno;
#endif
        bool Known = false;
        for (TGrant& G : Grants())
            if (G.Base == Base) {
                G.Error = Error;
                Known = true;
            }
        if (!Known) Grants().push_back({Base, Error});
        if (Error == 0 && GrantedCount < MaxGranted) Granted[GrantedCount++] = Base;
    }
    // The grant stays with the process; the capability must not, or anything loaded later
    // (plugins a user's environment can point anywhere) could use it. Without CAP_SETPCAP
    // the bounding set cannot be cleared, which is no reason to fail.
    capng_clear(CAPNG_SELECT_ALL);
    if (capng_apply(CAPNG_SELECT_ALL) != 0) {
        capng_clear(CAPNG_SELECT_CAPS);
        capng_apply(CAPNG_SELECT_CAPS);
    }
    // Going on with the capability would be the very hand-over the drop exists to prevent.
    if (capng_get_caps_process() != 0 || capng_have_capabilities(CAPNG_SELECT_CAPS) != CAPNG_NONE ||
        capng_have_permitted_capabilities() != CAPNG_NONE) {
        std::fputs("Cannot give up the process's capabilities after the printer port grant; "
                   "refusing to run with them.\n",
                   stderr);
        std::_Exit(1);
    }
}

void RevokePortAccess()
{
#ifdef SKARVELLO_HAVE_PORT_IO
    for (std::size_t I = 0; I < GrantedCount; ++I) ::ioperm(Granted[I], 3, 0);
#endif
}

std::string PortRefusalMessage(std::uint16_t Base, int Error, const std::string& LockdownFile)
{
    const std::string Start = "Cannot reach the printer port at " + FormatPortAddress(Base) + ": ";
    if (Error == 0)
        return Start + "the program asked for access to other ports when it started; start the program again "
                       "to use this one";
    std::string Text = Start + std::strerror(Error);
    if (Error == ENOSYS)
        return Text + "; this kernel gives programs no I/O port access (it was built without it, "
                      "or this is not an x86 machine)";
    if (Error != EPERM) return Text;
    const std::string Lockdown = LockdownMode(LockdownFile);
    if (!Lockdown.empty())
        return Text + "; the kernel is in lockdown (" + Lockdown +
               "), which refuses port access to every program, root included; the lockdown is tied to "
               "Secure Boot, which turns it on in many distributions";
    return Text +
           "; the program lacks the capability CAP_SYS_RAWIO: run it as root, or give it the "
           "capability once with: sudo setcap cap_sys_rawio+ep " +
           OwnBinary();
}

int PortAccessError(std::uint16_t Address)
{
    const TGrant* G = GrantFor(Address);
    return G == nullptr ? -1 : G->Error;
}

std::uint8_t TRealPort::In(std::uint16_t Address)
{
#ifdef SKARVELLO_HAVE_PORT_IO
    if (PortAccessError(Address) == 0) return ::inb(Address);
#endif
    RaiseNoAccess(Address);
}

void TRealPort::Out(std::uint16_t Address, std::uint8_t Value)
{
#ifdef SKARVELLO_HAVE_PORT_IO
    if (PortAccessError(Address) == 0) {
        ::outb(Value, Address);
        return;
    }
#endif
    RaiseNoAccess(Address);
}
