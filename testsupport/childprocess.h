#pragma once
// Running code and programs in child processes, with what they print captured.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct TRunOptions {
    std::string Input;                    // written to the child's standard input, then closed
    std::vector<std::string> Environment; // "NAME=VALUE" entries set on top of the test's own
    std::string WorkingDirectory;         // empty: the test's own
    std::chrono::milliseconds Timeout{0}; // zero: wait as long as it takes; else SIGKILL then
};

struct TRunResult {
    int ExitStatus = -1; // -1 when a signal ended the child
    int Signal = 0;      // the signal that ended it, 0 when it exited
    bool TimedOut = false;
    std::string Out, Err;
};

// Program is looked up in PATH when it has no '/'. A program that cannot be started exits 127.
TRunResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                      const TRunOptions& Options = {});

// Runs Body in a forked child that has given up every capability first, so a test run as root
// meets file permissions as any user does; returns what Body returned. Throws
// std::runtime_error when the child could not drop them or did not finish normally.
std::string RunUnprivileged(const std::function<std::string()>& Body);
