// SPDX-License-Identifier: MIT
// The real printer port where the kernel refuses the grant, as on machines without one.
#include <gtest/gtest.h>

#include <cap-ng.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>

#include "base/exceptions.h"
#include "base/portaddress.h"
#include "device/lptaccess.h"
#include "testsupport/childprocess.h"
#include "testsupport/scratchdir.h"

namespace {

// Runs the grant code in child processes set up as a given kind of caller, and compares in the
// parent what each reports as text or exit status. Children are needed because capabilities given
// up and system-call filters cannot be taken back within a process. The capability tests call
// HoldCapabilitiesBack before GrantPortAccess; PortAccessError then tells for one register what
// came of it: 0 for a grant, an errno for a refusal, -1 where nothing was asked. Cases that need
// root, a filter or a refusing kernel skip themselves where these are lacking. The last test
// checks the refusal texts directly.
std::string StatusLine(const std::string& Key)
{
    std::ifstream S("/proc/self/status");
    // The colon makes the key match whole. The value keeps the tab that follows it in the status
    // file, which is why the expected strings below contain tabs.
    for (std::string L; std::getline(S, L);)
        if (L.rfind(Key + ":", 0) == 0) return L.substr(Key.size() + 1);
    return "";
}

// As a process that a user started from a file with cap_sys_rawio+ep: a real uid other than
// root's, CAP_SYS_RAWIO permitted and effective, nothing else. False where the test cannot
// make one (not run as root).
bool BecomeUserWithRawIo()
{
    if (::geteuid() != 0) return false;
    // The order matters: without PR_SET_KEEPCAPS the change of uid would clear the permitted set,
    // and after that change the process could no longer set its group ids.
    if (::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
        return false;
    capng_clear(CAPNG_SELECT_BOTH);
    // Leaving uid 0 empties the effective set even with PR_SET_KEEPCAPS, so the capability has to
    // be raised again here.
    capng_update(CAPNG_ADD, static_cast<capng_type_t>(CAPNG_EFFECTIVE | CAPNG_PERMITTED), CAP_SYS_RAWIO);
    return capng_apply(CAPNG_SELECT_CAPS) == 0;
}

const std::string NoCaps = "0000000000000000";
// The status file prints a set as 16 hex digits: 1 << 17 is 0x20000.
const std::string RawIo = "0000000000020000"; // bit 17

TIoPermAccess Access() { return TIoPermAccess(TPortPermission{true, {}, {}, AdministratorPortList}); }

// The capability is in effect around the ioperm calls alone, and gone after them; a process
// started by root keeps root's powers. One answer for each base asked for, however many.
TEST(RealPort, TheCapabilityServesTheGrantAndNothingElse)
{
    const std::string AsUser = RunInChild([] {
        if (!BecomeUserWithRawIo()) return std::string("skip");
        std::string R = "start " + StatusLine("CapEff") + " " + StatusLine("CapPrm") + "\n";
        HoldCapabilitiesBack();
        R += "held " + StatusLine("CapEff") + " " + StatusLine("CapPrm") + "\n";
        std::vector<std::uint16_t> Bases{LPT2Base};
        for (std::uint16_t Base = 0x1000; Bases.size() < 100; Base += 4) Bases.push_back(Base);
        TIoPermAccess Port = Access();
        const std::size_t Answers = Port.Acquire(Bases).size();
        R += "granted " + StatusLine("CapEff") + " " + StatusLine("CapPrm") + " " + StatusLine("CapAmb") +
             " dumpable " + std::to_string(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) + " answers " +
             std::to_string(Answers) + "\n";
        return R;
    });
    if (AsUser == "skip") GTEST_SKIP() << "needs root to stand in for a file capability";
    EXPECT_EQ(AsUser, "start \t" + RawIo + " \t" + RawIo + "\nheld \t" + NoCaps + " \t" + RawIo +
                          "\ngranted \t" + NoCaps + " \t" + NoCaps + " \t" + NoCaps +
                          " dumpable 0 answers 100\n");

    const std::string AsRoot = RunInChild([] {
        const std::string Before = StatusLine("CapEff") + StatusLine("CapPrm");
        HoldCapabilitiesBack();
        Access().Acquire({LPT1Base});
        return std::to_string(::getuid()) + " " +
               std::to_string(Before == StatusLine("CapEff") + StatusLine("CapPrm"));
    });
    if (AsRoot.rfind("0 ", 0) == 0) {
        EXPECT_EQ(AsRoot, "0 1");
    }
}

// A process that cannot keep its capabilities out of effect, or give them up, must not run on
// with them: capset fails with EPERM from the start, or only once the capability is held back
// (as under a container's system-call filter). One with none to give up runs on there.
TEST(RealPort, CapabilitiesThatCannotBeDroppedEndTheProcess)
{
    const struct {
        bool WithRawIo;
        bool FilterFirst;
        int Status;
        const char* Says;
    } Cases[] = {
        {true, true, 1, "Cannot keep the process's capabilities out of effect; refusing to run with them.\n"},
        {true, false, 1,
         "Cannot put the permitted capability CAP_SYS_RAWIO into effect for the printer port grant.\n"
         "Cannot give up the process's capabilities after the printer port grant; refusing to run "
         "with them.\n"},
        {false, true, 0, ""},
    };
    for (const auto& C : Cases) {
        int Err[2];
        ASSERT_EQ(::pipe(Err), 0);
        const pid_t Pid = ::fork();
        if (Pid == 0) {
            ::dup2(Err[1], 2);
            if (!BecomeUserWithRawIo()) ::_exit(4);
            if (!C.WithRawIo) {
                capng_clear(CAPNG_SELECT_CAPS);
                if (capng_apply(CAPNG_SELECT_CAPS) != 0) ::_exit(4);
            }
            sock_filter Filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_capset, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            sock_fprog Program{static_cast<unsigned short>(std::size(Filter)), Filter};
            auto Filtered = [&] {
                return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                       ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) == 0;
            };
            if (C.FilterFirst && !Filtered()) ::_exit(3);
            HoldCapabilitiesBack();
            if (!C.FilterFirst && !Filtered()) ::_exit(3);
            Access().Acquire({LPT2Base});
            ::_exit(0);
        }
        ::close(Err[1]);
        std::string Said;
        char Buf[256];
        for (ssize_t N; (N = ::read(Err[0], Buf, sizeof Buf)) > 0;)
            Said.append(Buf, static_cast<std::size_t>(N));
        ::close(Err[0]);
        int Status = 0;
        ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
        ASSERT_TRUE(WIFEXITED(Status));
        if (WEXITSTATUS(Status) == 4) GTEST_SKIP() << "needs root to stand in for a file capability";
        if (WEXITSTATUS(Status) == 3) GTEST_SKIP() << "no system-call filter here";
        EXPECT_EQ(WEXITSTATUS(Status), C.Status) << C.WithRawIo << C.FilterFirst;
        EXPECT_EQ(Said, C.Says);
    }
}

// A refused grant comes back with its report, and neither that base nor one never asked for
// can be opened: no port instruction runs on a register the kernel did not grant.
TEST(RealPort, RefusedOrUnaskedBasesCannotBeOpened)
{
    const std::string Said = RunInChild([] {
        TIoPermAccess Port = Access();
        const std::optional<TPortDenial> Denied = Port.Acquire({LPT2Base}).front();
        if (!Denied) return std::string("granted");
        const std::string Start = "Cannot reach the printer port at 0x0278: " + Denied->Reason;
        std::string R =
            (Denied->Message.rfind(Start, 0) == 0 ? "reported" : "other: " + Denied->Message) + "\n";
        for (const std::uint16_t Base : {LPT2Base, std::uint16_t(0xD010)}) {
            try {
                Port.Open(Base);
                R += "opened\n";
            } catch (const Exception& E) {
                R += E.Message() + "\n";
            }
        }
        return R;
    });
    if (Said == "granted") GTEST_SKIP() << "this machine grants the printer port";
    EXPECT_EQ(Said, "reported\n"
                    "Cannot reach the printer port at 0x0278: the program did not ask for it\n"
                    "Cannot reach the printer port at 0xD010: the program did not ask for it\n");
}

// Holding CAP_SYS_RAWIO, only a lockdown is left to refuse the grant, whether or not securityfs
// shows its mode.
TEST(PortRefusal, MessagesNameTheCauseAndTheRemedy)
{
    TScratchDir Dir;
    const std::string None = Dir.Write("none", "[none] integrity confidentiality\n");
    const std::string Integrity = Dir.Write("integrity", "none [integrity] confidentiality\n");
    const std::string Confidentiality = Dir.Write("confidentiality", "none integrity [confidentiality]\n");
    const std::string Missing = Dir.File("missing");
    const std::string Lockdown =
        " to every program, root included; the lockdown is tied to Secure Boot, which turns it on in many "
        "distributions";
    const std::string Lacks =
        "Operation not permitted; the program lacks the capability CAP_SYS_RAWIO: run it as root, "
        "or give it the capability once with: sudo setcap cap_sys_rawio+p ";
    const struct {
        int Error;
        bool RawIo;
        std::string File;
        std::string Says; // after "Cannot reach the printer port at 0x0378: "
    } Cases[] = {
        {EPERM, false, Missing, Lacks},
        {EPERM, false, None, Lacks},
        {EPERM, true, Missing,
         "Operation not permitted; the kernel refuses port access (lockdown)" + Lockdown},
        {EPERM, true, None, "Operation not permitted; the kernel refuses port access (lockdown)" + Lockdown},
        {EPERM, false, Integrity,
         "Operation not permitted; the kernel refuses port access (lockdown, integrity mode)" + Lockdown},
        {EPERM, true, Confidentiality,
         "Operation not permitted; the kernel refuses port access (lockdown, confidentiality mode)" +
             Lockdown},
        {ENOSYS, true, Integrity,
         "Function not implemented; this kernel gives programs no I/O port access (it was built without it, "
         "or this is not an x86 machine)"},
        {EINVAL, false, Missing, "Invalid argument"},
    };
    for (const auto& C : Cases) {
        const std::string M = PortRefusalMessage(0x378, C.Error, C.RawIo, C.File);
        if (C.Says == Lacks) {
            // The whole command, with this very program's path.
            char Self[4096];
            const ssize_t Len = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
            ASSERT_GT(Len, 0);
            EXPECT_EQ(M, "Cannot reach the printer port at 0x0378: " + C.Says +
                             std::string(Self, static_cast<std::size_t>(Len)));
        } else {
            EXPECT_EQ(M, "Cannot reach the printer port at 0x0378: " + C.Says) << C.RawIo << " " << C.File;
        }
    }
}

} // namespace
