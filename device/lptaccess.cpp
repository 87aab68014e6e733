#include "lptaccess.h"

#include <cap-ng.h>

#include "base/exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const TGrant* GrantFor(std::uint16_t Address)
{
    for (const TGrant& G : Grants())
        if (Address >= G.Base && Address - G.Base < 3) return &G;
    return nullptr;
}

std::string Hex(std::uint16_t Value)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "0x%X", Value);
    return Text;
}

std::string OwnBinary()
{
    char Path[4096];
    const ssize_t Len = ::readlink("/proc/self/exe", Path, sizeof Path - 1);
    return Len > 0 ? std::string(Path, static_cast<std::size_t>(Len)) : std::string("<program>");
}

[[noreturn]] void RaiseNoAccess(std::uint16_t Address)
{
    const TGrant* G = GrantFor(Address);
    if (G == nullptr)
        throw Exception("Cannot reach the printer port register " + Hex(Address) +
                        ": the program did not ask for access to it at start-up");
    std::string Text = "Cannot reach the printer port at " + Hex(G->Base) + ": " + std::strerror(G->Error);
    if (G->Error == ENOSYS)
        Text += "; this kernel gives no program access to I/O ports (as in a virtual machine or on a "
                "machine that is not x86), so the unit needs a PC with a real printer port";
    else if (G->Error == EPERM)
        Text += "; run the program as root, or give it the right once with: sudo setcap "
                "cap_sys_rawio+ep " +
                OwnBinary() + " (a kernel in lockdown refuses even then)";
    throw Exception(Text);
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
