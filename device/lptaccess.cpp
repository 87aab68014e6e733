// SPDX-License-Identifier: MIT
#include "lptaccess.h"

#include <cap-ng.h>
#include <linux/capability.h>
#include <sys/prctl.h>

#include "base/escape.h"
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

// The registers of a port that the handshake uses: data and control. The status register
// (Base + 1) is read by nothing, and on some addresses the register after a base resets the
// machine, so it is never asked for.
constexpr std::uint16_t GrantedOffsets[] = {0, 2};

struct TGrant {
    std::uint16_t Address; // one register
    int Error;             // 0: granted
};

// Every register asked for, however many; no grant is ever given back.
std::vector<TGrant>& Grants()
{
    static std::vector<TGrant> List;
    return List;
}

const TGrant* GrantFor(std::uint16_t Address)
{
    for (const TGrant& G : Grants())
        if (G.Address == Address) return &G;
    return nullptr;
}

bool StartedByRoot() { return ::getuid() == 0; }

[[noreturn]] void RefuseToRun(const char* Why)
{
    std::fprintf(stderr, "Cannot %s; refusing to run with them.\n", Why);
    std::_Exit(1);
}

bool AnyEffective()
{
    for (unsigned Cap = 0; Cap <= CAP_LAST_CAP; ++Cap)
        if (capng_have_capability(CAPNG_EFFECTIVE, Cap)) return true;
    return false;
}

// CAP_SYS_RAWIO into the effective set, where it is permitted. A failure is said; the kernel
// then refuses the grant and the report says why.
void RaiseRawIo()
{
    if (capng_get_caps_process() != 0) {
        std::fputs("Cannot read the process's capabilities for the printer port grant.\n", stderr);
        return;
    }
    if (!capng_have_capability(CAPNG_PERMITTED, CAP_SYS_RAWIO)) return;
    if (capng_update(CAPNG_ADD, CAPNG_EFFECTIVE, CAP_SYS_RAWIO) != 0 || capng_apply(CAPNG_SELECT_CAPS) != 0)
        std::fputs(
            "Cannot put the permitted capability CAP_SYS_RAWIO into effect for the printer port grant.\n",
            stderr);
}

void DropEveryCapability()
{
    // Nothing to give up: no change asked of the kernel, which a sandbox may refuse.
    if (capng_get_caps_process() == 0 && capng_have_capabilities(CAPNG_SELECT_CAPS) == CAPNG_NONE &&
        capng_have_permitted_capabilities() == CAPNG_NONE)
        return;
    // Without CAP_SETPCAP the bounding set cannot be cleared, which is no reason to fail; asking
    // libcap-ng to try would have it write to syslog with the capability still in effect.
    const bool Bounds = capng_get_caps_process() == 0 && capng_have_capability(CAPNG_EFFECTIVE, CAP_SETPCAP);
    capng_clear(CAPNG_SELECT_ALL);
    const int Applied = capng_apply(Bounds ? CAPNG_SELECT_ALL : CAPNG_SELECT_CAPS);
    if (Applied != 0 || capng_get_caps_process() != 0 ||
        capng_have_capabilities(CAPNG_SELECT_CAPS) != CAPNG_NONE ||
        capng_have_permitted_capabilities() != CAPNG_NONE)
        RefuseToRun("give up the process's capabilities after the printer port grant");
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
    const auto Base = static_cast<std::uint16_t>(Address & ~3u);
    throw Exception(PortRefusalMessage(Base, G == nullptr ? 0 : G->Error));
}

} // namespace

void HoldCapabilitiesBack()
{
    if (StartedByRoot()) return;
    if (capng_get_caps_process() != 0) RefuseToRun("read the process's capabilities");
    // Nothing to hold back: no change asked of the kernel, which a sandbox may refuse.
    if (!AnyEffective()) return;
    bool Updated = true;
    for (unsigned Cap = 0; Cap <= CAP_LAST_CAP; ++Cap)
        Updated = capng_update(CAPNG_DROP, CAPNG_EFFECTIVE, Cap) == 0 && Updated;
    if (!Updated || capng_apply(CAPNG_SELECT_CAPS) != 0 || capng_get_caps_process() != 0 || AnyEffective())
        RefuseToRun("keep the process's capabilities out of effect");
}

void GrantPortAccess(const std::vector<std::uint16_t>& Bases)
{
    const bool Root = StartedByRoot();
    // A core dump or a debugger attached by the user would reach the granted process.
    if (!Bases.empty() && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        RefuseToRun("keep a debugger from the process that holds the printer port grant");
    // Where it cannot be raised, the kernel refuses the grant and says why.
    if (!Root && !Bases.empty()) RaiseRawIo();
    for (std::uint16_t Base : Bases)
        for (std::uint16_t Offset : GrantedOffsets) {
            const auto Address = static_cast<std::uint16_t>(Base + Offset);
            int Error = ENOSYS;
#ifdef SKARVELLO_HAVE_PORT_IO
            Error = ::ioperm(Address, 1, 1) == 0 ? 0 : errno;
#endif
            bool Known = false;
            for (TGrant& G : Grants())
                if (G.Address == Address) G.Error = Error, Known = true;
            if (!Known) Grants().push_back({Address, Error});
        }
    if (Root) return;
    // The grant stays with the process; the capability must not, or anything the process does
    // afterwards could use it. This ends the effective one too.
    DropEveryCapability();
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
           EscapeName(OwnBinary());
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
