// SPDX-License-Identifier: MIT
#include "linklauncher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

void ExecOpener(const char* Path, char* const Argv[]) { ::execv(Path, Argv); }

TLaunchSteps& Steps()
{
    static TLaunchSteps Value{ExecOpener};
    return Value;
}

// The opener's full path from PATH, found before the fork: searching in the child would call
// functions that are not safe there.
std::string FindOpener()
{
    const char* Path = std::getenv("PATH");
    std::string Dirs = Path != nullptr && *Path != '\0' ? Path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t Start = 0;
    while (Start <= Dirs.size()) {
        const std::size_t End = std::min(Dirs.find(':', Start), Dirs.size());
        const std::string Dir = Dirs.substr(Start, End - Start);
        // An empty entry means the current directory, which is no place to take a program from.
        if (!Dir.empty() && Dir.front() == '/') {
            const std::string Candidate = Dir + "/xdg-open";
            struct stat St;
            if (::stat(Candidate.c_str(), &St) == 0 && S_ISREG(St.st_mode) &&
                ::access(Candidate.c_str(), X_OK) == 0)
                return Candidate;
        }
        Start = End + 1;
    }
    return "/usr/bin/xdg-open";
}

} // namespace

void SetLaunchSteps(TLaunchSteps New)
{
    Steps().Exec = New.Exec != nullptr ? New.Exec : ExecOpener;
}

void LaunchLink(const std::string& Link)
{
    // Everything the child needs is made here; after the fork only async-signal-safe calls.
    std::string Program = FindOpener();
    std::string Argument = Link;
    std::string Name = "xdg-open";
    char* Argv[] = {Name.data(), Argument.data(), nullptr};
    const TLaunchSteps Run = Steps();

    const pid_t Child = ::fork();
    if (Child < 0) return;
    if (Child == 0) {
        // The intermediate child ends at once, so the opener is not ours to wait for and the
        // window never blocks on a browser that stays in the foreground.
        const pid_t Opener = ::fork();
        if (Opener != 0) ::_exit(0);
        // The window's descriptors (the display connection, files being listed) stay behind.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        Run.Exec(Program.c_str(), Argv);
        ::_exit(127);
    }
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {}
}
