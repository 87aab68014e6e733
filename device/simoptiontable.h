// SPDX-License-Identifier: MIT
#pragma once
// The simulation options both programs take, read and checked in one place: --simulate, and
// with it --absent, --no-port, --stall-after=N and --pace=NS.
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "simoptions.h"

// The five options' entries of a parser's table.
std::vector<TOptionSpec> SimOptionSpecs();

// The options in Args; an error text when they are no good, else empty. Also: the program's
// own options that, like the four modes and the pace, need --simulate (long names).
std::string ReadSimOptions(const TParsedArgs& Args, TSimOptions& Out,
                           const std::vector<std::string>& Also = {});
