// SPDX-License-Identifier: MIT
#pragma once
// Whole-process runs for the benchmarks that set skarvello-cli beside a plain program: what a
// command prints, and its time and peak memory as the small measure program reports them.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs Args and returns what it printed.
inline std::string Output(const std::vector<std::string>& Args)
{
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    pid_t Pid;
    if (posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    std::string Text;
    char Buffer[65536];
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, std::size_t(N));
    ::close(Pipe[0]);
    int Status;
    ::waitpid(Pid, &Status, 0);
    return Text;
}

struct TMeasured {
    double Seconds = 0;
    long PeakKiB = 0;
    int Status = -1;
};

// One whole-process run of Args, its output thrown away, timed and measured by the small
// measure program so that neither figure includes this process.
inline TMeasured Measure(const std::vector<std::string>& Args)
{
    std::vector<std::string> Measured = {LIST_MEASURE, "/dev/null"};
    Measured.insert(Measured.end(), Args.begin(), Args.end());
    TMeasured M;
    long long Nanoseconds = 0;
    if (std::sscanf(Output(Measured).c_str(), "%lld %ld %d", &Nanoseconds, &M.PeakKiB, &M.Status) != 3)
        M.Status = -1;
    M.Seconds = static_cast<double>(Nanoseconds) / 1e9;
    return M;
}

