// SPDX-License-Identifier: MIT
#include "cli/porthelper.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/escape.h"
#include "cli/output.h"

namespace {

// Where the helper is kept from this user by its group: which group, and how one joins it.
std::string WhoMayRun(const std::string& Path)
{
    // Group stays null when the file cannot be examined or its group ID has no entry. The group
    // advice needs group execute set and others' execute clear: mode 0750 gets it, while 0755 and
    // 0700 get the general sentence.
    struct stat St {};
    const struct group* Group = ::stat(Path.c_str(), &St) == 0 ? ::getgrgid(St.st_gid) : nullptr;
    if (Group == nullptr || (St.st_mode & S_IXOTH) != 0 || (St.st_mode & S_IXGRP) == 0)
        return "; only the users an administrator allows may use the printer port";
    // Joining group root would give far more than the port: the group is to be set instead.
    if (St.st_gid == 0)
        return "; the helper's file lets only root and group root run it (an administrator sets its group "
               "instead: dpkg-statoverride, or the package's question with dpkg-reconfigure skarvello-cli)";
    const std::string Name = EscapeName(Group->gr_name);
    return "; only members of the group " + Name +
           " may use the printer port (an administrator adds a user with: sudo usermod -aG " + Name +
           " USER, who then logs in again)";
}

} // namespace

std::optional<std::string> PortHelperPath()
{
#ifdef SKARVELLO_PORT_HELPER
    char Self[4096];
    const ssize_t Len = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
    // readlink adds no terminating zero, so the string is built from the returned length.
    if (Len > 0) {
        std::string Beside(Self, static_cast<std::size_t>(Len));
        // Cuts after the last slash: /a/b/skarvello-cli leaves /a/b/, to which the helper's name
        // is added.
        Beside.erase(Beside.rfind('/') + 1);
        Beside += "skarvello-port";
        struct stat St {};
        if (::stat(Beside.c_str(), &St) == 0 && S_ISREG(St.st_mode)) return Beside;
    }
    // Returned without a look at the disk: a helper that is not there shows up as a failed execv
    // in RunPortHelper.
    return std::string(SKARVELLO_PORT_HELPER);
#else
    return std::nullopt;
#endif
}

int RunPortHelper(const std::vector<std::string>& Args,
                  const std::function<int(const std::string& Reason)>& Instead)
{
    const std::optional<std::string> Path = PortHelperPath();
    if (!Path) {
        ReportError("This machine has no printer port access: skarvello-cli was built for a processor "
                    "without I/O port instructions, and only the simulated unit (--simulate) can be used");
        return 1;
    }
    std::vector<char*> Argv;
    std::string Name = "skarvello-port";
    Argv.push_back(Name.data());
    // execv takes pointers to writable characters, so the words are copied. Argv points into Name
    // and Words, which must stay unchanged until the call.
    std::vector<std::string> Words = Args;
    for (std::string& W : Words) Argv.push_back(W.data());
    Argv.push_back(nullptr);
    // A successful execv discards this process's memory, and text still buffered for stdout with
    // it.
    std::fflush(stdout);
    ::execv(Path->c_str(), Argv.data());
    // Saved at once, because building the message and the stat in WhoMayRun can overwrite errno.
    const int Error = errno;
    std::string Text =
        "Cannot run the printer port helper " + EscapeName(*Path) + ": " + std::strerror(Error);
    if (Error == EACCES) Text += WhoMayRun(*Path);
    ReportError(Text);
    // The status of Instead replaces the failure: ports can still end with 0 once its list is
    // written.
    return Instead ? Instead(std::strerror(Error)) : 1;
}
