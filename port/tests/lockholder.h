// SPDX-License-Identifier: MIT
#pragma once
// A child process that holds a port lock until the test lets it go.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "device/portlock.h"

struct THolder {
    pid_t Pid = -1;
    int Release = -1;
    // Lets the child go and waits for its end, so its lock is free.
    void Stop()
    {
        if (Release >= 0) ::close(Release);
        if (Pid > 0) ::waitpid(Pid, nullptr, 0);
        Release = Pid = -1;
    }
    ~THolder() { Stop(); }
};

// Forks a child that takes a lock with Take and holds it until H is stopped; fails the test
// unless the child holds it.
inline void Hold(THolder& H, const std::function<TPortLock()>& Take)
{
    int Ready[2], Release[2];
    ASSERT_EQ(::pipe(Ready), 0);
    ASSERT_EQ(::pipe(Release), 0);
    H.Pid = ::fork();
    if (H.Pid == 0) {
        const TPortLock Lock = Take();
        const char Said = Lock.State() == TPortLock::TState::Held ? 'y' : 'n';
        (void)!::write(Ready[1], &Said, 1);
        char Byte;
        ::close(Release[1]);
        (void)!::read(Release[0], &Byte, 1);
        ::_exit(0);
    }
    ::close(Ready[1]);
    ::close(Release[0]);
    H.Release = Release[1];
    char Said = 0;
    ASSERT_EQ(::read(Ready[0], &Said, 1), 1);
    ::close(Ready[0]);
    ASSERT_EQ(Said, 'y');
}
