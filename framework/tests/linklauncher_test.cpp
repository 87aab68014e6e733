// SPDX-License-Identifier: MIT
// The link launcher, with the exec replaced by a step that reports to a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/linklauncher.h"

namespace {

int ReportFd = -1; // where the steps write what they saw
// The stand-in opener waits on this pipe until the test closes its writing end.
int Release[2] = {-1, -1};

void Write(const std::string& Text)
{
    if (::write(ReportFd, Text.data(), Text.size()) < 0) ::_exit(3);
}

void RecordExec(const char* Path, char* const Argv[])
{
    std::string Line = "exec " + std::to_string(::getpid()) + " " + std::strrchr(Path, '/');
    for (int I = 0; Argv[I] != nullptr; ++I) Line += std::string("|") + Argv[I];
    Write(Line + "\n");
    ::close(Release[1]);
    char Byte;
    while (::read(Release[0], &Byte, 1) > 0) {}
    ::_exit(0);
}

std::string ReadAll(int Fd)
{
    std::string All;
    char Buffer[256];
    for (ssize_t Got; (Got = ::read(Fd, Buffer, sizeof Buffer)) > 0;) All.append(Buffer, std::size_t(Got));
    return All;
}

} // namespace

TEST(LinkLauncher, AChildRunsTheOpenerWithTheLinkAsOneArgument)
{
    int Report[2];
    ASSERT_EQ(::pipe(Report), 0);
    ASSERT_EQ(::pipe(Release), 0);
    ReportFd = Report[1];
    SetLaunchSteps({RecordExec});
    // Words a shell would split or act on reach the opener untouched.
    const std::string Link = "https://example.org/a b?x=1&y=$(id);z";
    LaunchLink(Link);
    // Back while the opener still runs: the window does not wait for the browser.
    ::close(Report[1]);
    ::close(Release[0]);
    ::close(Release[1]);
    const std::string Seen = ReadAll(Report[0]);
    ::close(Report[0]);
    SetLaunchSteps({nullptr});

    unsigned long ExecPid = 0;
    char Rest[512] = {};
    ASSERT_EQ(std::sscanf(Seen.c_str(), "exec %lu %511[^\n]", &ExecPid, Rest), 2) << Seen;
    EXPECT_NE(ExecPid, static_cast<unsigned long>(::getpid()));
    EXPECT_EQ(std::string(Rest), "/xdg-open|xdg-open|" + Link);
}
