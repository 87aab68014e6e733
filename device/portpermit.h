// SPDX-License-Identifier: MIT
#pragma once
// Which printer port bases a user may have granted. The grant reaches any I/O address the
// program names, so a user who is not root gets only the addresses where a printer port is:
// the board's three, the ones the scan finds, and those an administrator lists.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The administrator's list of further bases: one address a line as --port takes it, '#' to the
// end of a line a comment.
inline constexpr const char* AdministratorPortList = "/etc/skarvello/ports";

struct TPortPermission {
    bool Root = false; // started by root (real uid 0): any valid base
    // Asked only when the base is none of the board's: the scan's bases, the listed ones.
    std::function<std::vector<std::uint16_t>()> Found;
    std::function<std::vector<std::uint16_t>()> Listed;
    std::string ListFile = AdministratorPortList; // named in the refusal
};

// This process's: its real uid, this machine's scan of /proc and /sys, the list at
// AdministratorPortList.
TPortPermission ThisProcessPortPermission();

// Nothing when Base may be granted; otherwise the refusal, naming `skarvello-cli ports` and how
// an administrator allows another base.
std::optional<std::string> PortRefusal(std::uint16_t Base, const TPortPermission& Permission);

// The bases listed in File, which counts only when it is a regular file owned by root that
// others cannot write, in a directory of the same kind; nothing otherwise. Lines that name no
// base are skipped.
std::vector<std::uint16_t> ReadPortList(const std::string& File);
