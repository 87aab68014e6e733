// SPDX-License-Identifier: MIT
#pragma once
// The commands of skarvello-cli. Each is read and checked first, then either run or handed over
// to the printer port helper (cli/porthelper.h), the only program that may reach the port.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/cmdline.h"

struct TPreparedCommand {
    // Not empty: once Run (what the command line does itself first) returned 0, the command is
    // the printer port helper's, with these arguments.
    std::vector<std::string> Helper;
    // Returns the process's exit status: 0 done, 1 failed, 2 usage error, 128+N after signal N.
    std::function<int()> Run;
    // Where the helper cannot be run: what the command does instead, with the short reason.
    std::function<int(const std::string& Reason)> WithoutHelper = {};
};

TPreparedCommand PrepareSend(const std::vector<std::string>& Args);
TPreparedCommand PrepareList(const std::vector<std::string>& Args);
TPreparedCommand PreparePorts(const std::vector<std::string>& Args);
TPreparedCommand PrepareCheck(const std::vector<std::string>& Args);
TPreparedCommand PrepareFix(const std::vector<std::string>& Args);

// The help or a usage error (Args.Error, else Problem from the command's own checks), as a
// command to run; nothing when the command goes on. Parser must outlive the result.
std::optional<TPreparedCommand> HelpOrUsageError(const TCommandLine& Parser, const TParsedArgs& Args,
                                                 const std::optional<std::string>& Problem = std::nullopt);

// A parser with the program's name and usage texts, for one command's options.
TCommandLine CommandParser(std::vector<TOptionSpec> Options);
// The program's own options, before the command word.
TCommandLine TopParser();
