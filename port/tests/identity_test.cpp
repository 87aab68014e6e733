// SPDX-License-Identifier: MIT
// Who may run skarvello-port: the program as a changed identity or a user namespace runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "port/identity.h"
#include "testsupport/childprocess.h"
#include "testsupport/scratchdir.h"

namespace {

TEST(Identity, OnlyTheWholeRangeMappedToItselfIsTheMachinesNamespace)
{
    const struct {
        const char* Map;
        bool Whole;
    } Cases[] = {
        {"         0          0 4294967295\n", true},
        {"0 0 4294967295", true},
        {"", false},                                   // nothing mapped yet: every id is nobody's
        {"         0       1000          1\n", false}, // unshare -r as a user
        {"         0          0          1\n", false}, // unshare -r as root
        {"0 0 4294967294\n", false},
        {"1 1 4294967295\n", false},
        {"0 0 4294967295\n1 1 1\n", false},
        {"0 0 4294967295 junk\n", false},
    };
    for (const auto& C : Cases) EXPECT_EQ(MapsWholeRange(C.Map), C.Whole) << '"' << C.Map << '"';
}

// The map as read decides; one that cannot be read (no /proc) is refused for that reason, not
// blamed on a namespace the helper could not see.
TEST(Identity, TheMapIsReadOrTheReasonItCannotBeIsGiven)
{
    TScratchDir Dir;
    const std::string Missing = Dir.File("missing");
    const struct {
        std::string File;
        std::optional<std::string> Says; // start of the refusal
    } Cases[] = {
        {Dir.Write("whole", "         0          0 4294967295\n"), std::nullopt},
        {Dir.Write("part", "         0       1000          1\n"),
         "skarvello-port refuses to run in a user namespace other than the machine's own"},
        {Missing, "skarvello-port cannot read " + Missing +
                      " to tell its user namespace: No such file or directory; refusing to run"},
        {Dir.Path(), "skarvello-port cannot read " + Dir.Path() +
                         " to tell its user namespace: Is a directory; refusing to run"},
    };
    for (const auto& C : Cases) {
        const std::optional<TNamespaceRefusal> Refused = NamespaceRefusal(C.File);
        ASSERT_EQ(Refused.has_value(), C.Says.has_value()) << C.File << (Refused ? Refused->Message : "");
        if (C.Says) {
            EXPECT_EQ(Refused->Message.rfind(*C.Says, 0), 0u) << Refused->Message;
        }
    }
}

// The helper itself, started as a set-user-ID or set-group-ID copy would be (setpriv changes
// only the real or only the effective id, as the kernel does for such a file): it says why
// and ends before it reads its arguments or a port.
TEST(Identity, AChangedIdentityIsRefusedBeforeAnything)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to change the real and effective ids apart";
    const std::vector<std::vector<std::string>> Cases = {
        {"--ruid=65534"}, {"--euid=65534"}, {"--rgid=65534", "--keep-groups"}, {"--egid=65534", "--keep-groups"}};
    for (const std::vector<std::string>& Ids : Cases) {
        std::vector<std::string> Words = Ids;
        Words.insert(Words.end(), {SKARVELLO_PORT, "ports"});
        const TRunResult R = RunProgram("setpriv", Words);
        EXPECT_EQ(R.ExitStatus, 1) << Ids[0] << R.Err;
        EXPECT_EQ(R.Out, "") << Ids[0];
        EXPECT_NE(R.Err.find("refuses to run as a set-user-ID or set-group-ID program"), std::string::npos)
            << Ids[0] << R.Err;
    }
}

// In a user namespace other than the machine's, root's uid included, nothing is granted: send
// ends there, and ports lists every port as not reachable, as for a user who cannot run it.
TEST(Identity, AnotherUserNamespaceIsRefused)
{
    const std::string Refusal = "skarvello-port refuses to run in a user namespace other than the machine's own";
    const std::vector<std::vector<std::string>> Cases = {{"--user", "--map-root-user"}, {"--user"}};
    for (const std::vector<std::string>& How : Cases) {
        for (const std::vector<std::string>& Args :
             {std::vector<std::string>{"send", "--port=0x0378", "--", "/dev/null"}, {"ports"}}) {
            std::vector<std::string> Words = How;
            Words.push_back(SKARVELLO_PORT);
            Words.insert(Words.end(), Args.begin(), Args.end());
            const TRunResult R = RunProgram("unshare", Words);
            if (R.ExitStatus != 0 && R.Err.find("unshare failed") != std::string::npos)
                GTEST_SKIP() << "no user namespaces here: " << R.Err;
            SCOPED_TRACE(How.back() + " " + Args[0]);
            EXPECT_EQ(R.Err.rfind(Refusal, 0), 0u) << R.Err;
            if (Args[0] == "send") {
                EXPECT_EQ(R.ExitStatus, 1) << R.Err;
                EXPECT_EQ(R.Out, "");
            } else {
                EXPECT_EQ(R.ExitStatus, 0) << R.Err;
                EXPECT_NE(R.Out.find("0x0378\tlegacy LPT1\tnot reachable: in a user namespace other than the "
                                     "machine's own\n"),
                          std::string::npos)
                    << R.Out;
                EXPECT_EQ(R.Out.find("answers"), std::string::npos) << R.Out;
            }
        }
    }
}

} // namespace
