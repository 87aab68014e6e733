// SPDX-License-Identifier: MIT
#pragma once
// The real printer port on Linux x86: port instructions after an ioperm grant.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "portaccess.h"
#include "portpermit.h"

inline constexpr const char* KernelLockdownFile = "/sys/kernel/security/lockdown";

// The first act of a program that may carry CAP_SYS_RAWIO on its file: every capability leaves
// the effective set and stays only permitted, so that nothing the program reads before the
// grant (its arguments, /proc and /sys) meets an effective capability. A process started by
// root (real uid 0) keeps root's powers. Where the set cannot be changed, it says so on
// standard error and ends the process.
void HoldCapabilitiesBack();

// Each base's data register (Base) and control register (Base + 2), two one-register grants;
// the status register (Base + 1) is never asked for. CAP_SYS_RAWIO is effective around the
// ioperm calls alone; afterwards, unless the process was started by root, every capability is
// given up, and while a grant is held the process is not dumpable. Where the capabilities
// cannot be given up, it says so on standard error and ends the process.
class TIoPermAccess : public TPortAccess {
public:
    explicit TIoPermAccess(TPortPermission Permission, std::string LockdownFile = KernelLockdownFile);
    std::optional<std::string> Refusal(std::uint16_t Base) const override;
    std::vector<std::optional<TPortDenial>> Acquire(const std::vector<std::uint16_t>& Bases) override;
    std::unique_ptr<TPortIO> Open(std::uint16_t Base) override;

private:
    TPortPermission FPermission;
    std::string FLockdownFile;
    std::vector<std::uint16_t> FGranted;
};

// The report of a refused grant of the port at Base: the reason and what to do. RawIoEffective
// says whether the process held CAP_SYS_RAWIO in effect when the kernel refused; then only a
// lockdown (or a system-call filter, where one is set) can be the cause. LockdownFile (by default
// the kernel's) names the lockdown's mode where it can be read.
std::string PortRefusalMessage(std::uint16_t Base, int Error, bool RawIoEffective,
                               const std::string& LockdownFile = KernelLockdownFile);
