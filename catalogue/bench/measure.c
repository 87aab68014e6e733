/* SPDX-License-Identifier: MIT */
/* Runs one command as a whole process and prints, on one line, its wall time in nanoseconds,
 * its peak resident memory in KiB and its wait status: "measure OUT PROGRAM [ARG...]" with the
 * command's standard output on the file OUT. A process's peak counts the memory of the process
 * it was forked from, so the benchmark forks its commands from this small one, not from itself. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const int Out = open(argv[1], O_WRONLY | O_CLOEXEC);
    if (Out < 0) return 1;
    struct timespec Start, End;
    clock_gettime(CLOCK_MONOTONIC, &Start);
    const pid_t Pid = fork();
    if (Pid < 0) return 1;
    if (Pid == 0) {
        dup2(Out, 1);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int Status = 0;
    struct rusage Usage;
    if (wait4(Pid, &Status, 0, &Usage) != Pid) return 1;
    clock_gettime(CLOCK_MONOTONIC, &End);
    const long long Nanoseconds =
        (long long)(End.tv_sec - Start.tv_sec) * 1000000000LL + (End.tv_nsec - Start.tv_nsec);
    printf("%lld %ld %d\n", Nanoseconds, Usage.ru_maxrss, Status);
    return 0;
}
