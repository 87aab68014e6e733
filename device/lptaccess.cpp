// SPDX-License-Identifier: MIT
#include "lptaccess.h"

#include <cap-ng.h>
#include <linux/capability.h>
#include <sys/prctl.h>

#include "base/escape.h"
#include "base/exceptions.h"
#include "base/portaddress.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define SKARVELLO_HAVE_PORT_IO 1
#endif

namespace {

// The registers of a port that the handshake uses: data and control. The status register
// (Base + 1) is read by nothing, and on some addresses the register after a base resets the
// machine, so it is never asked for.
constexpr std::uint16_t GrantedOffsets[] = {0, 2};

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

bool RawIoEffective()
{
    return capng_get_caps_process() == 0 && capng_have_capability(CAPNG_EFFECTIVE, CAP_SYS_RAWIO);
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

// The first line of File that starts with Key, without it; empty when there is none.
std::string LineAfter(const std::string& File, const std::string& Key)
{
    std::ifstream In(File);
    for (std::string Line; std::getline(In, Line);)
        if (Line.rfind(Key, 0) == 0) return Line.substr(Key.size());
    return "";
}

// The kernel's lockdown mode, the bracketed word of "none [integrity] confidentiality";
// empty when the file is missing (securityfs not mounted) or names none.
std::string LockdownMode(const std::string& File)
{
    const std::string Line = LineAfter(File, "");
    const std::size_t Open = Line.find('['), Close = Line.find(']', Open);
    if (Open == std::string::npos || Close == std::string::npos) return "";
    const std::string Mode = Line.substr(Open + 1, Close - Open - 1);
    return Mode == "none" ? "" : Mode;
}

// Port instructions on the two registers granted at Base; any other address is refused
// before the instruction, which the kernel would answer with SIGSEGV.
class TRealPort : public TPortIO {
public:
    explicit TRealPort(std::uint16_t Base) : FBase(Base) {}
    std::uint8_t In(std::uint16_t Address) override
    {
        Check(Address);
#ifdef SKARVELLO_HAVE_PORT_IO
        return ::inb(Address);
#else
        return 0xFF;
#endif
    }
    void Out(std::uint16_t Address, std::uint8_t Value) override
    {
        Check(Address);
#ifdef SKARVELLO_HAVE_PORT_IO
        ::outb(Value, Address);
#else
        (void)Value;
#endif
    }

private:
    void Check(std::uint16_t Address) const
    {
        if (Address != FBase && Address != FBase + GrantedOffsets[1])
            throw Exception("Cannot reach the printer port register at " + FormatPortAddress(Address) +
                            ": only the data and control registers of the port at " +
                            FormatPortAddress(FBase) + " were granted");
    }
    std::uint16_t FBase;
};

int Grant(std::uint16_t Base)
{
    for (std::uint16_t Offset : GrantedOffsets) {
#ifdef SKARVELLO_HAVE_PORT_IO
        if (::ioperm(static_cast<std::uint16_t>(Base + Offset), 1, 1) != 0) return errno;
#else
        return ENOSYS;
#endif
    }
    return 0;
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

TIoPermAccess::TIoPermAccess(TPortPermission Permission, std::string LockdownFile)
    : FPermission(std::move(Permission)), FLockdownFile(std::move(LockdownFile))
{
}

std::optional<std::string> TIoPermAccess::Refusal(std::uint16_t Base) const
{
    return PortRefusal(Base, FPermission);
}

std::vector<std::optional<TPortDenial>> TIoPermAccess::Acquire(const std::vector<std::uint16_t>& Bases)
{
    const bool Root = StartedByRoot();
    // A core dump or a debugger attached by the user would reach the granted process.
    if (!Bases.empty() && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        RefuseToRun("keep a debugger from the process that holds the printer port grant");
    if (!Root && !Bases.empty()) RaiseRawIo();
    const bool Effective = RawIoEffective();
    std::vector<int> Errors;
    for (std::uint16_t Base : Bases) Errors.push_back(Grant(Base));
    // The grant stays with the process; the capability must not, or anything the process does
    // afterwards could use it. The reports are made after this, reading /proc and /sys.
    if (!Root) DropEveryCapability();
    std::vector<std::optional<TPortDenial>> Results;
    for (std::size_t I = 0; I < Bases.size(); ++I) {
        if (Errors[I] == 0) {
            FGranted.push_back(Bases[I]);
            Results.emplace_back();
        } else {
            Results.push_back(TPortDenial{std::strerror(Errors[I]),
                                          PortRefusalMessage(Bases[I], Errors[I], Effective, FLockdownFile)});
        }
    }
    return Results;
}

std::unique_ptr<TPortIO> TIoPermAccess::Open(std::uint16_t Base)
{
    if (std::find(FGranted.begin(), FGranted.end(), Base) == FGranted.end())
        throw Exception("Cannot reach the printer port at " + FormatPortAddress(Base) +
                        ": the program did not ask for it");
    return std::make_unique<TRealPort>(Base);
}

std::string PortRefusalMessage(std::uint16_t Base, int Error, bool RawIoEffective,
                               const std::string& LockdownFile)
{
    std::string Text =
        "Cannot reach the printer port at " + FormatPortAddress(Base) + ": " + std::strerror(Error);
    if (Error == ENOSYS)
        return Text + "; this kernel gives programs no I/O port access (it was built without it, "
                      "or this is not an x86 machine)";
    if (Error != EPERM) return Text;
    const std::string Mode = LockdownMode(LockdownFile);
    const std::string Tied = " to every program, root included; the lockdown is tied to Secure Boot, which "
                             "turns it on in many distributions";
    if (!Mode.empty()) return Text + "; the kernel refuses port access (lockdown, " + Mode + " mode)" + Tied;
    // Holding the capability, only a lockdown is left to refuse, unless a filter stands in
    // between (a container's); without securityfs the mode cannot be read.
    if (RawIoEffective && LineAfter("/proc/self/status", "Seccomp:\t") == "2")
        return Text + "; the kernel refuses port access though the program holds CAP_SYS_RAWIO: a "
                      "system-call filter on this process (a container's) or a kernel lockdown forbids it";
    if (RawIoEffective) return Text + "; the kernel refuses port access (lockdown)" + Tied;
    return Text +
           "; the program lacks the capability CAP_SYS_RAWIO: run it as root, or give it the "
           "capability once with: sudo setcap cap_sys_rawio+p " +
           EscapeName(OwnBinary());
}
