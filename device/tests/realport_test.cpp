// The real printer port where the kernel refuses the grant, as on machines without one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "device/gdsend.h"
#include "device/lptaccess.h"
#include "testfiles.h"

namespace {

std::string StatusLine(const std::string& Key) {
    std::ifstream S("/proc/self/status");
    for (std::string L; std::getline(S, L);)
        if (L.rfind(Key + ":", 0) == 0) return L.substr(Key.size() + 1);
    return "";
}

TEST(RealPort, RefusedGrantFailsAtFirstAccessWithAdvice) {
    GrantPortAccess({LPT2Base});
    const int Error = PortAccessError(LPT2Base + 2);
    if (Error == 0) GTEST_SKIP() << "this machine grants the printer port";
    ASSERT_GT(Error, 0);

    // Every capability is gone, whatever the process started with.
    for (const char* Set : {"CapEff", "CapPrm", "CapAmb"})
        EXPECT_EQ(StatusLine(Set), "\t0000000000000000") << Set;

    TScratchDir Dir;
    TRealPort Port;
    TGameDoctor GD(Port);
    GD.SetPort(ppLPT2);
    std::vector<TGameDoctorAction> Events;
    GD.OnProgress = [&](TGameDoctorAction A, std::string, std::uint8_t, std::uint8_t) { Events.push_back(A); };
    try {
        GD.SendFile(Dir.Write("x.v64", Pattern(100)));
        FAIL() << "the transfer went through";
    } catch (const EPortTimeout&) {
        FAIL() << "the port was used without a grant";
    } catch (const Exception& E) {
        const std::string M = E.Message();
        EXPECT_EQ(M.rfind("Cannot reach the printer port at 0x278: " + std::string(std::strerror(Error)), 0), 0u)
            << M;
        EXPECT_NE(M.find(Error == ENOSYS ? "virtual machine" : "setcap cap_sys_rawio+ep"), std::string::npos) << M;
    }
    EXPECT_EQ(Events, std::vector<TGameDoctorAction>{gdaSynchronizing});

    // A port nobody asked for is refused too, not touched.
    GD.SetBaseAddress(0xD010);
    try {
        GD.SyncDevice();
        FAIL();
    } catch (const Exception& E) {
        EXPECT_NE(E.Message().find("0xD010"), std::string::npos) << E.Message();
    }
    EXPECT_EQ(PortAccessError(0xD010), -1);
}

} // namespace
