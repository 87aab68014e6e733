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

#include "device/gdsend.h"
#include "device/handshake.h"
#include "device/lptaccess.h"
#include "testsupport/childprocess.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

namespace {

std::string StatusLine(const std::string& Key)
{
    std::ifstream S("/proc/self/status");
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
    if (::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
        return false;
    capng_clear(CAPNG_SELECT_BOTH);
    capng_update(CAPNG_ADD, static_cast<capng_type_t>(CAPNG_EFFECTIVE | CAPNG_PERMITTED), CAP_SYS_RAWIO);
    return capng_apply(CAPNG_SELECT_CAPS) == 0;
}

const std::string NoCaps = "0000000000000000";
const std::string RawIo = "0000000000020000"; // bit 17

// The capability is in effect around the ioperm calls alone, and gone after them; a process
// started by root keeps root's powers. Two one-register grants: data and control.
TEST(RealPort, TheCapabilityServesTheGrantAndNothingElse)
{
    const std::string AsUser = RunInChild([] {
        if (!BecomeUserWithRawIo()) return std::string("skip");
        std::string R = "start " + StatusLine("CapEff") + " " + StatusLine("CapPrm") + "\n";
        HoldCapabilitiesBack();
        R += "held " + StatusLine("CapEff") + " " + StatusLine("CapPrm") + "\n";
        GrantPortAccess({LPT2Base});
        R += "granted " + StatusLine("CapEff") + " " + StatusLine("CapPrm") + " " + StatusLine("CapAmb") +
             " dumpable " + std::to_string(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) + "\n";
        const int Data = PortAccessError(LPT2Base), Control = PortAccessError(LPT2Base + 2);
        R += "status register " + std::to_string(PortAccessError(LPT2Base + 1)) + ", same " +
             std::to_string(Data == Control && Data >= 0) + "\n";
        return R;
    });
    if (AsUser == "skip") GTEST_SKIP() << "needs root to stand in for a file capability";
    EXPECT_EQ(AsUser, "start \t" + RawIo + " \t" + RawIo + "\nheld \t" + NoCaps + " \t" + RawIo +
                          "\ngranted \t" + NoCaps + " \t" + NoCaps + " \t" + NoCaps +
                          " dumpable 0\nstatus register -1, same 1\n");

    const std::string AsRoot = RunInChild([] {
        const std::string Before = StatusLine("CapEff") + StatusLine("CapPrm");
        HoldCapabilitiesBack();
        GrantPortAccess({LPT1Base});
        return std::to_string(::getuid()) + " " + std::to_string(Before == StatusLine("CapEff") + StatusLine("CapPrm"));
    });
    if (AsRoot.rfind("0 ", 0) == 0) {
        EXPECT_EQ(AsRoot, "0 1");
    }
}

// However many ports are asked for, every grant is recorded, each with the kernel's answer.
TEST(RealPort, EveryGrantIsRecordedPastSixtyFour)
{
    const std::string Said = RunInChild([] {
        std::vector<std::uint16_t> Bases;
        for (std::uint16_t Base = 0x1000; Bases.size() < 100; Base += 4) Bases.push_back(Base);
        GrantPortAccess(Bases);
        int Unrecorded = 0;
        for (std::uint16_t Base : Bases)
            Unrecorded += int(PortAccessError(Base) < 0) + int(PortAccessError(Base + 2) < 0) +
                          int(PortAccessError(Base + 1) >= 0);
        return std::to_string(Unrecorded);
    });
    EXPECT_EQ(Said, "0");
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
            GrantPortAccess({LPT2Base});
            ::_exit(0);
        }
        ::close(Err[1]);
        std::string Said;
        char Buf[256];
        for (ssize_t N; (N = ::read(Err[0], Buf, sizeof Buf)) > 0;) Said.append(Buf, static_cast<std::size_t>(N));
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

TEST(RealPort, RefusedGrantFailsAtFirstAccessWithAdvice)
{
    TScratchDir Dir;
    const std::string File = Dir.Write("x.v64", Pattern(100));
    // In a child: the grant gives up the capabilities of the process that asks, and the other
    // tests of this file need this one's.
    const std::string Said = RunInChild([&] {
        GrantPortAccess({LPT2Base});
        const int Error = PortAccessError(LPT2Base + 2);
        if (Error == 0) return std::string("granted");
        std::string R = "error " + std::to_string(Error) + "\n";

        TRealPort Port;
        TGameDoctor GD(Port);
        GD.SetPort(ppLPT2);
        int Events = 0;
        GD.OnProgress = [&](TGameDoctorAction A, std::string, std::uint8_t, std::uint8_t) {
            R += "event " + std::to_string(++Events) + " " + std::to_string(A) + "\n";
        };
        try {
            GD.SendFile(File);
            R += "the transfer went through\n";
        } catch (const EPortTimeout&) {
            R += "the port was used without a grant\n";
        } catch (const Exception& E) {
            R += std::string(E.Message() == PortRefusalMessage(LPT2Base, Error) ? "refused" : "other") +
                 ": " + E.Message() + "\n";
        }
        // A port nobody asked for at start is refused too, not touched.
        THandshake Card(Port, 0xD010);
        try {
            Card.SyncDevice();
            R += "the card was used\n";
        } catch (const Exception& E) {
            R += "card: " + E.Message() + "\n";
        }
        return R + "unasked " + std::to_string(PortAccessError(0xD010)) + "\n";
    });
    if (Said == "granted") GTEST_SKIP() << "this machine grants the printer port";
    const int Error = std::atoi(Said.c_str() + 6);
    ASSERT_GT(Error, 0) << Said;
    const std::string Refusal = PortRefusalMessage(LPT2Base, Error);
    EXPECT_EQ(
        Refusal.rfind("Cannot reach the printer port at 0x0278: " + std::string(std::strerror(Error)), 0),
        0u);
    EXPECT_EQ(Said,
              "error " + std::to_string(Error) +
                  "\nevent 1 0\n"
                  "refused: " +
                  Refusal +
                  "\ncard: Cannot reach the printer port at 0xD010: the program asked for access to other "
                  "ports when it started; start the program again to use this one\n"
                  "unasked -1\n");
}

TEST(PortRefusal, MessagesNameTheCauseAndTheRemedy)
{
    TScratchDir Dir;
    const std::string None = Dir.Write("none", "[none] integrity confidentiality\n");
    const std::string Integrity = Dir.Write("integrity", "none [integrity] confidentiality\n");
    const std::string Confidentiality = Dir.Write("confidentiality", "none integrity [confidentiality]\n");
    const std::string Missing = Dir.File("missing");
    const std::string Lockdown =
        "), which refuses port access to every program, root included; the lockdown is "
        "tied to Secure Boot, which turns it on in many distributions";
    const struct {
        int Error;
        std::string File;
        std::string Says; // after "Cannot reach the printer port at 0x0378: "
    } Cases[] = {
        {EPERM, Missing,
         "Operation not permitted; the program lacks the capability CAP_SYS_RAWIO: run it as root, or give "
         "it "
         "the capability once with: sudo setcap cap_sys_rawio+ep "},
        {EPERM, None, "Operation not permitted; the program lacks the capability CAP_SYS_RAWIO"},
        {EPERM, Integrity, "Operation not permitted; the kernel is in lockdown (integrity" + Lockdown},
        {EPERM, Confidentiality,
         "Operation not permitted; the kernel is in lockdown (confidentiality" + Lockdown},
        {ENOSYS, Integrity,
         "Function not implemented; this kernel gives programs no I/O port access (it was built without it, "
         "or "
         "this is not an x86 machine)"},
        {EINVAL, Missing, "Invalid argument"},
        {0, Missing,
         "the program asked for access to other ports when it started; start the program again to "
         "use this one"},
    };
    for (const auto& C : Cases) {
        const std::string M = PortRefusalMessage(0x378, C.Error, C.File);
        EXPECT_EQ(M.rfind("Cannot reach the printer port at 0x0378: " + C.Says, 0), 0u) << M;
        if (C.Error == EPERM && C.File != Integrity && C.File != Confidentiality) {
            // The whole command, with this very program's path.
            char Self[4096];
            const ssize_t Len = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
            ASSERT_GT(Len, 0);
            EXPECT_EQ(M.substr(M.size() - static_cast<std::size_t>(Len)),
                      std::string(Self, static_cast<std::size_t>(Len)));
        } else {
            EXPECT_EQ(M, "Cannot reach the printer port at 0x0378: " + C.Says);
        }
        EXPECT_EQ(M.find("virtual machine"), std::string::npos);
    }
}

} // namespace
