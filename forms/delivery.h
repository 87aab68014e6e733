// SPDX-License-Identifier: MIT
#pragma once
// TDelivery: the one way from the window to the port. The window holds no privilege; each
// delivery runs in a helper process, skarvello-cli send, which alone may carry the port
// capability. This turns the stored preferences and the start-up options into the helper's
// command line, runs it, and raises its progress events as they come.
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/portaddress.h"
#include "device/progress.h"
#include "device/simoptions.h"

// The start-up options that reach every delivery.
using TDeliveryOptions = TSimOptions;

// --simulate alone: the simulated unit with its defaults.
inline TDeliveryOptions SimulatedDelivery()
{
    TDeliveryOptions O;
    O.Simulate = true;
    return O;
}

// What the preferences choose for a delivery.
struct TDeliveryChoice {
    std::string Port = PortOption(LPT1Base); // as --port spells it

    bool ConvertToUnitOrder = false;
};

// What the system says of the helper's file when it would not start (EACCES).
struct THelperFile {
    bool Reached = true; // false: a directory on its path is closed to this user
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    std::string OwnerName, GroupName;
    bool NoExecMount = false;
};
// Why the helper at Helper could not be started (the exec's errno), and what to do: a file
// that is no program for anyone is told apart from one this user (User, in Groups) may not run.
std::string CannotStartHelper(const std::string& Helper, int Error, const THelperFile& File, uid_t User,
                              const std::vector<gid_t>& Groups);

class TDelivery {
public:
    // Helper: the absolute path of skarvello-cli.
    TDelivery(std::string Helper, TDeliveryOptions Options);

    TDeliveryOptions Options;
    const std::string& Helper() const { return FHelper; }

    // The helper's arguments (after its name) for file Name of the current directory.
    std::vector<std::string> Arguments(const TDeliveryChoice& Choice, const std::string& Name) const;

    // Delivers file Name of the directory open at DirFd: the helper starts there, with the bare
    // name, so a path of any depth is reached. Progress events as they come; the helper's other
    // lines of standard output go to OnOutputLine (by default to this program's standard
    // output). While the helper runs, the windows get their turn (KeepAlive). Raises Exception
    // with the helper's report when it fails, cannot be started, or dies.
    void Deliver(int DirFd, const std::string& Name, const TDeliveryChoice& Choice,
                 const TProgressEvent& OnProgress);
    std::function<void(const std::string& Line)> OnOutputLine;

    // Asks the delivery under way to stop (SIGTERM to the helper); nothing when none runs.
    void Stop();
    bool Running() const { return FChild > 0; }

    // skarvello-cli beside this program's own executable, else at the installed location fixed
    // when the program was built; never looked up in PATH. Empty when neither is there.
    static std::string FindHelper();

private:
    std::string FHelper;
    // A line of the helper's standard output that is no event.
    void PassOn(const std::string& Line) const;
    // Raises the events of the helper's standard output and passes its other lines on until
    // both pipes close; gives what it wrote on standard error.
    std::string ReadHelperOutput(int OutFd, int ErrFd, const TProgressEvent& OnProgress) const;
    // Returns when the helper ended well; otherwise raises what the window is to say.
    void Conclude(const std::string& Helper, int StartError, int Status, const std::string& Report) const;
    pid_t FChild = -1;
    bool FStopAsked = false;
};
