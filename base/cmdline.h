// SPDX-License-Identifier: MIT
#pragma once
// The command-line parser of both programs: a table of options in, their values and the
// operands out. Long options take "--name X" and "--name=X"; -h and --help ask for the help.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TArgKind {
    Flag,   // no value
    Text,   // any value, the empty one included
    Number, // a decimal unsigned integer up to the option's Max
};

struct TOptionSpec {
    std::string Name; // the long name, without the dashes
    char Short = 0;   // a one-letter form, or 0 for none
    TArgKind Kind = TArgKind::Flag;
    std::uint64_t Max = UINT64_MAX; // for TArgKind::Number
    // Also accepted as "-name X" and "-name=X", and collected in PassOn as given: the window
    // program's way to take Qt's own -platform, -style and -display.
    bool SingleDash = false;
};

struct TParsedArgs {
    bool Help = false;
    std::string Error; // what is wrong with the arguments; empty when nothing is
    // Every option given, in order, by long name; a flag's value is empty.
    std::vector<std::pair<std::string, std::string>> Given;
    std::vector<std::string> Operands;
    // The SingleDash options as separate words, "-platform", "offscreen", in order.
    std::vector<std::string> PassOn;

    bool Has(std::string_view Name) const;
    // The value last given for the option.
    std::optional<std::string> Text(std::string_view Name) const;
    std::optional<std::uint64_t> Number(std::string_view Name) const;
};

class TCommandLine {
public:
    // Synopsis: the short usage shown after an error; HelpText: the whole help, for --help.
    // With StopAtOperand the first operand ends the options (a command word and its own
    // arguments follow it); otherwise options and operands may come in any order.
    TCommandLine(std::string Program, std::vector<TOptionSpec> Options, std::string Synopsis,
                 std::string HelpText, bool StopAtOperand = false);

    // Args: the words after the program's name (or after the command word).
    TParsedArgs Parse(const std::vector<std::string>& Args) const;

    // Prints the help to standard output or the error to standard error; returns the exit
    // status (0 after the help, 1 when it could not be written, 2 after an error), or nothing
    // when the program goes on.
    std::optional<int> Conclude(const TParsedArgs& Args) const;
    // A usage error found after parsing (options that exclude each other ...): the message
    // with the program's name and the synopsis on standard error; returns 2.
    int UsageError(const std::string& Message) const;

    const std::string& Program() const { return FProgram; }

private:
    std::string FProgram;
    std::vector<TOptionSpec> FOptions;
    std::string FSynopsis;
    std::string FHelpText;
    bool FStopAtOperand;
};

// "18446744073709551615" fits; a sign, a blank, an empty text or a value above Max does not.
std::optional<std::uint64_t> ParseUnsigned(std::string_view Text, std::uint64_t Max = UINT64_MAX);
