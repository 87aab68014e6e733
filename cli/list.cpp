// SPDX-License-Identifier: MIT
// skarvello-cli list: the catalogue of one directory, one tab-separated row per listed file,
// written as it is made.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/byteorder.h"
#include "base/exceptions.h"
#include "catalogue/filelist.h"
#include "catalogue/imagefacts.h"
#include "cli/commands.h"
#include "base/escape.h"
#include "cli/output.h"

namespace {

const TCommandLine& Parser()
{
    static const TCommandLine P = CommandParser({{"mask", 0, TArgKind::Text}});
    return P;
}

// Printable ASCII other than the backslash is the one text the escaping leaves as it is, and
// nearly every name and game name is made of it alone.
bool PlainAscii(std::string_view Bytes)
{
    return std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return C >= 0x20 && C < 0x7F && C != '\\'; });
}

void AppendEscaped(std::string& Line, std::string_view Bytes)
{
    if (PlainAscii(Bytes))
        Line += Bytes;
    else
        Line += EscapeName(Bytes);
}

int RunList(const std::string& Directory, const std::string& Mask)
{
    TFileNames Names;
    std::optional<TOpenDirectory> Open;
    try {
        Names = ListFileNames(Directory, Mask);
        // Each file is probed relative to the directory, as the window's rebuild does it.
        Open.emplace(Directory);
    } catch (const EInOutError& E) {
        std::fprintf(stderr, "%s.\n", E.what());
        return 1;
    }
    std::size_t Unreadable = 0;
    TOutput Out(stdout);
    // Standard output's own buffering writes in blocks to a pipe or file and per line to a
    // terminal; a row that took long to make (a slow disk, a network share) is pushed out
    // within a fraction of a second all the same.
    auto LastFlush = std::chrono::steady_clock::now();
    std::string Name, Line, GameName;
    for (std::size_t K = 0; K < Names.Size(); ++K) {
        Name = Names[K];
        const TImageFacts Facts = ProbeImage(Open->Fd(), Name);
        Line.clear();
        AppendEscaped(Line, Name);
        Line += '\t';
        if (Facts.ErrorCode != 0) {
            ++Unreadable;
            AppendEscaped(Line, ErrorText(Facts.ErrorCode));
            Line += '\t';
            Line += UnreadBitsText;
        } else {
            GameName.clear();
            AppendGameNameText(GameName, Facts);
            AppendEscaped(Line, GameName);
            Line += '\t';
            Line += BitsText(Facts.Size);
        }
        Line += '\t';
        Line += ByteOrderName(Facts.Order);
        Line += '\n';
        Out.Text(Line);
        if (const auto Now = std::chrono::steady_clock::now();
            Now - LastFlush > std::chrono::milliseconds(200)) {
            Out.Flush();
            LastFlush = Now;
        }
        if (Out.Failed()) break;
    }
    if (!Out.Failed()) Out.Flush();
    if (Out.Failed()) {
        std::fprintf(stderr, "Cannot write the catalogue: %s.\n", std::strerror(Out.Error()));
        return 1;
    }
    if (Unreadable > 0) {
        std::fprintf(stderr, "%zu %s could not be read.\n", Unreadable, Unreadable == 1 ? "file" : "files");
        return 1;
    }
    return 0;
}

} // namespace

TPreparedCommand PrepareList(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    const std::string Mask = Args.Text("mask").value_or(DoctorFilesMask);
    std::optional<std::string> Problem;
    try {
        ParseMask(Mask);
    } catch (const EMaskError& E) {
        Problem = E.what();
    }
    if (!Problem && Args.Operands.size() != 1)
        Problem = Args.Operands.empty() ? "no directory given" : "more than one directory given";
    if (auto Done = HelpOrUsageError(Parser(), Args, Problem)) return *Done;
    return {{}, [Directory = Args.Operands.front(), Mask] { return RunList(Directory, Mask); }};
}
