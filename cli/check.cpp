// SPDX-License-Identifier: MIT
// skarvello-cli check: for each file, the boot chip its boot code expects and whether the
// checksum words in its header are the ones the console's boot code computes.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/escape.h"
#include "catalogue/bootcheck.h"
#include "cli/bootreport.h"
#include "cli/commands.h"
#include "cli/output.h"

namespace {

const TCommandLine& Parser()
{
    static const TCommandLine P = CommandParser({});
    return P;
}

void AppendWords(std::string& Line, const std::optional<TChecksumWords>& Words)
{
    Line += '\t';
    Line += Words ? WordText(Words->Crc1) : "-";
    Line += '\t';
    Line += Words ? WordText(Words->Crc2) : "-";
}

int RunCheck(const std::vector<std::string>& Files)
{
    TOutput Out(stdout);
    TBootChecker Checker;
    bool Failed = false;
    for (const std::string& File : Files) {
        const TBootFacts Facts = Checker.Check(File);
        if (std::optional<std::string> Problem = BootRefusal(File, Facts, TBootNeed::Image)) {
            Out.Flush();
            ReportError(*Problem);
            Failed = true;
            continue;
        }
        std::string Line = EscapeName(File);
        Line += '\t';
        Line += BootChipName(Facts.Chip);
        Line += '\t';
        Line += VerdictName(Facts.Verdict);
        AppendWords(Line, Facts.Stored);
        AppendWords(Line, Facts.Computed);
        Out.Line(Line);
        if (Facts.Verdict == TBootVerdict::Wrong) Failed = true;
    }
    Out.Flush();
    if (Out.Failed()) {
        std::fprintf(stderr, "Cannot write to standard output: %s.\n", std::strerror(Out.Error()));
        return 1;
    }
    return Failed ? 1 : 0;
}

} // namespace

TPreparedCommand PrepareCheck(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    std::optional<std::string> Problem;
    if (Args.Operands.empty()) Problem = "no file to check";
    if (auto Done = HelpOrUsageError(Parser(), Args, Problem)) return *Done;
    return {{}, [Files = Args.Operands] { return RunCheck(Files); }};
}
