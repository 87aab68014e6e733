// SPDX-License-Identifier: MIT
#pragma once
// The simulation options both programs take, in one table: each option's name, its value, its
// line of help, how it is read into TSimOptions and how it is written back as an argument (the
// window's helper gets the options it was started with). A new option is an entry here.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "simoptions.h"

struct TSimOption {
    TOptionSpec Spec;
    const char* Argument; // the value's name in the help, nullptr for a flag
    const char* Help;     // its text in the help; a '\n' starts a line under the first
    bool Mode;            // one of the unit's modes, which exclude each other
    // Called when the option is given; Args has passed the parser's checks of the value.
    void (*Read)(const TParsedArgs& Args, const std::string& Name, TSimOptions& Out);
    // The value to write back (empty for a flag), or nothing when the option was not given.
    std::optional<std::string> (*Written)(const TSimOptions& Options);
};

// --simulate first: every other option needs it.
std::span<const TSimOption> SimOptionTable();

// The table's entries of a parser's table.
std::vector<TOptionSpec> SimOptionSpecs();

// "[--simulate [--absent | ...] [--pace=NS]]"
std::string SimOptionsSynopsis();

// The options' lines of a help text, the value's name and text in the usual two columns.
std::string SimOptionsHelp();

// The options in Args, or why they are no good. Also: the program's own options that, like
// the table's, need --simulate (long names).
std::optional<std::string> ReadSimOptions(const TParsedArgs& Args, TSimOptions& Out,
                                          const std::vector<std::string>& Also = {});

// Options as arguments that ReadSimOptions reads back as they are: "--simulate",
// "--stall-after=4096", ...; none without Simulate.
std::vector<std::string> SimArguments(const TSimOptions& Options);
