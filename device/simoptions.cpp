// SPDX-License-Identifier: MIT
#include "simoptiontable.h"

#include <array>

namespace {

// One table holds, for each simulation option, its command-line spec, its help text, a function
// that stores it into TSimOptions and one that gives it back as text. The parser's specs, the
// synopsis, the help, the reading with its checks and the rebuilt argument list all walk this
// table in its order, so a new row reaches each of them. A row marked as a mode also joins the
// group of which only one may be given.
const char* const Simulate = "simulate";

// Having a value at all marks the flag as given; SimArguments does not append the text for an
// option of kind Flag.
std::optional<std::string> FlagIf(bool Given) { return Given ? std::optional<std::string>("") : std::nullopt; }

// clang-format off
const std::array<TSimOption, 5> Table = {{
    {{Simulate}, nullptr,
     "deliver to a simulated unit instead of the printer port and print\n"
     "what it received: received N \"NAMEFIELD\" SIZE SHA256",
     false,
     [](const TParsedArgs&, const std::string&, TSimOptions& O) { O.Simulate = true; },
     [](const TSimOptions& O) { return FlagIf(O.Simulate); }},
    {{"absent"}, nullptr, "(with --simulate) a port with no unit on its cable", true,
     [](const TParsedArgs&, const std::string&, TSimOptions& O) { O.Mode = TSimMode::Absent; },
     [](const TSimOptions& O) { return FlagIf(O.Mode == TSimMode::Absent); }},
    {{"no-port"}, nullptr, "(with --simulate) no port at the address: every read gives 0xFF", true,
     [](const TParsedArgs&, const std::string&, TSimOptions& O) { O.Mode = TSimMode::NoPort; },
     [](const TSimOptions& O) { return FlagIf(O.Mode == TSimMode::NoPort); }},
    {{"stall-after", 0, TArgKind::Number}, "N", "(with --simulate) the unit takes N bytes, then stops answering", true,
     [](const TParsedArgs& A, const std::string& Name, TSimOptions& O) {
         O.Mode = TSimMode::StallAfter;
         O.StallAfter = A.Number(Name).value_or(0);
     },
     [](const TSimOptions& O) {
         // The count matters only in its own mode, so a count of 0 is still written, as
         // --stall-after=0.
         return O.Mode == TSimMode::StallAfter ? std::optional(std::to_string(O.StallAfter)) : std::nullopt;
     }},
    // A pace above a second per access would take days per image.
    {{"pace", 0, TArgKind::Number, 1000000000}, "NS",
     "(with --simulate) every register access takes NS nanoseconds;\n"
     "1000 is a real port's pace (up to 1000000000)",
     false,
     [](const TParsedArgs& A, const std::string& Name, TSimOptions& O) { O.Pace = A.Number(Name); },
     [](const TSimOptions& O) { return O.Pace ? std::optional(std::to_string(*O.Pace)) : std::nullopt; }},
}};
// clang-format on

std::string Word(const TSimOption& O)
{
    std::string W = "--" + O.Spec.Name;
    if (O.Argument) W += std::string("=") + O.Argument;
    return W;
}

// "--a, --b and --c"
std::string Listed(const std::vector<std::string>& Names)
{
    std::string Text;
    for (std::size_t I = 0; I < Names.size(); ++I)
        Text += (I == 0 ? "--" : I + 1 == Names.size() ? " and --" : ", --") + Names[I];
    return Text;
}

} // namespace

std::span<const TSimOption> SimOptionTable() { return Table; }

std::vector<TOptionSpec> SimOptionSpecs()
{
    std::vector<TOptionSpec> Specs;
    for (const TSimOption& O : Table) Specs.push_back(O.Spec);
    return Specs;
}

std::string SimOptionsSynopsis()
{
    // Gives [--simulate [--absent | --no-port | --stall-after=N] [--pace=NS]].
    std::string Modes, Others;
    for (const TSimOption& O : Table) {
        if (O.Spec.Name == Simulate) continue;
        if (O.Mode)
            Modes += (Modes.empty() ? "" : " | ") + Word(O);
        else
            Others += " [" + Word(O) + "]";
    }
    return std::string("[--") + Simulate + " [" + Modes + "]" + Others + "]";
}

std::string SimOptionsHelp()
{
    constexpr std::size_t Column = 21;
    std::string Help;
    for (const TSimOption& O : Table) {
        std::string Line = "  " + Word(O);
        // Pads to column 21, but keeps at least one space after a word too long for it: "
        // --stall-after=N" is 17 characters and gets 4 spaces.
        Line.resize(std::max(Line.size() + 1, Column), ' ');
        for (const char* C = O.Help; *C; ++C) {
            Line += *C;
            if (*C == '\n') Line.append(Column, ' ');
        }
        Help += Line + "\n";
    }
    return Help;
}

std::optional<std::string> ReadSimOptions(const TParsedArgs& Args, TSimOptions& Out,
                                          const std::vector<std::string>& Also)
{
    // Out is filled before the checks run, so when a message comes back it may already hold a
    // refused combination.
    std::vector<std::string> NeedSimulate, Modes;
    int ModesGiven = 0;
    for (const TSimOption& O : Table) {
        const std::string& Name = O.Spec.Name;
        if (Name != Simulate) NeedSimulate.push_back(Name);
        if (O.Mode) Modes.push_back(Name);
        if (!Args.Has(Name)) continue;
        O.Read(Args, Name, Out);
        if (O.Mode) ++ModesGiven;
    }
    // The caller's own options that need --simulate come last in the message and take no part in
    // the exclusion of modes.
    NeedSimulate.insert(NeedSimulate.end(), Also.begin(), Also.end());
    bool Given = false;
    for (const std::string& Name : NeedSimulate) Given = Given || Args.Has(Name);
    // Tested first, so --absent with --no-port but no --simulate gets this message, not the one
    // about exclusion.
    if (Given && !Out.Simulate) return Listed(NeedSimulate) + " need --" + Simulate;
    if (ModesGiven > 1) return Listed(Modes) + " exclude each other";
    return std::nullopt;
}

std::vector<std::string> SimArguments(const TSimOptions& Options)
{
    std::vector<std::string> Args;
    if (!Options.Simulate) return Args;
    // The reverse of ReadSimOptions: a stall after 5 bytes at pace 1000 gives --simulate,
    // --stall-after=5, --pace=1000. The Unit mode has no row and adds nothing.
    for (const TSimOption& O : Table)
        if (const std::optional<std::string> Value = O.Written(Options))
            Args.push_back("--" + O.Spec.Name + (O.Spec.Kind == TArgKind::Flag ? "" : "=" + *Value));
    return Args;
}
