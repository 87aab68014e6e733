// SPDX-License-Identifier: MIT
#pragma once
// Running code and programs in child processes, with what they print captured.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TRunOptions {
    std::string Input;                    // written to the child's standard input, then closed
    std::vector<std::string> Environment; // "NAME=VALUE" entries set on top of the test's own
    std::string WorkingDirectory;         // empty: the test's own
    std::chrono::milliseconds Timeout{0}; // zero: wait as long as it takes; else SIGKILL then
    bool OutputClosed = false;            // standard output a pipe whose reader has already gone
    // Called as standard output arrives, with the child (still unwaited for) and all of its
    // output so far: to watch a running program, or signal it at a given point.
    std::function<void(pid_t Pid, const std::string& OutSoFar)> OnOutput;
};

struct TRunResult {
    int ExitStatus = -1; // -1 when a signal ended the child
    int Signal = 0;      // the signal that ended it, 0 when it exited
    bool TimedOut = false;
    long MaxResidentKiB = 0; // the child's peak memory
    std::string Out, Err;
};

// Program is looked up in PATH when it has no '/'. A program that cannot be started exits 127.
TRunResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                      const TRunOptions& Options = {});

// Runs Body in a forked child and returns what Body returned: for code that changes the process
// for good, such as a port grant that gives up its capabilities. Throws std::runtime_error with
// the message of what Body threw, or when the child did not finish normally.
std::string RunInChild(const std::function<std::string()>& Body);

// RunInChild in a child that has given up every capability first, so a test run as root meets
// file permissions as any user does.
std::string RunUnprivileged(const std::function<std::string()>& Body);
