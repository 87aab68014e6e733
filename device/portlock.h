// SPDX-License-Identifier: MIT
#pragma once
// One delivery per printer port: an exclusive lock for each base address, in a directory where
// only root and the port's group can create files. The kernel drops the lock with its process,
// so a lock file left by a process that died is free.
#include <sys/types.h>

#include <cstdint>
#include <string>

inline constexpr const char* PortLockDir = "/run/skarvello";
// The group whose members may use the port: the directory's, and the helper's file's.
inline constexpr const char* PortGroup = "skarvello";

class TPortLock {
public:
    enum class TState { Held, InUse, Failed };
    // What the lock is taken for: it names the holder to whoever finds the port in use.
    enum class TPurpose { Delivery, Probe };

    // The lock of the port at Base, taken without waiting: held, in use by another process
    // (Holder()), or failed (Message() says why). Dir must be a directory owned by root that
    // others cannot write, reached without following a link; a run by root makes it when it is
    // missing. The lock file must be a regular file of root or of the directory's group.
    // Owner stands for root where a test without root works in a directory of its own.
    static TPortLock Take(std::uint16_t Base, const std::string& Dir = PortLockDir, uid_t Owner = 0,
                          TPurpose Purpose = TPurpose::Delivery);

    TPortLock(TPortLock&& Other) noexcept;
    TPortLock& operator=(TPortLock&&) = delete;
    TPortLock(const TPortLock&) = delete;
    ~TPortLock();

    TState State() const { return FState; }
    pid_t Holder() const { return FHolder; }
    // Why the lock is not held, as a sentence without its full stop; empty when it is.
    const std::string& Message() const { return FMessage; }

private:
    TPortLock() = default;
    int FFd = -1;
    TState FState = TState::Failed;
    pid_t FHolder = 0;
    std::string FMessage;
};
