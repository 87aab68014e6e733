// SPDX-License-Identifier: MIT
// getopt_long rather than QCommandLineParser: the window program reads its options before any
// Qt object exists (whether a display answers is found out before Qt could abort without one),
// and both programs share this one parser.
#include "base/cmdline.h"

#include "base/escape.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr int FirstLongValue = 256;
constexpr int HelpValue = FirstLongValue - 1;

bool TakesValue(const TOptionSpec& Spec) { return Spec.Kind != TArgKind::Flag; }

bool IsValueOptionWithoutValue(const std::string& Word, const std::vector<TOptionSpec>& Options)
{
    for (const TOptionSpec& Spec : Options) {
        if (!TakesValue(Spec)) continue;
        if (Word == "--" + Spec.Name || (Spec.SingleDash && Word == "-" + Spec.Name)) return true;
        if (Spec.Short != 0 && Word.size() >= 2 && Word[0] == '-' && Word[1] != '-' &&
            Word.back() == Spec.Short)
            return true;
    }
    return false;
}

// "--colour=red" is shown as "--colour", "-bogus=1" as "-bogus".
std::string OptionPart(std::string Word)
{
    if (const std::size_t Eq = Word.find('='); Word.rfind("-", 0) == 0 && Eq != std::string::npos)
        Word.resize(Eq);
    return Word;
}

// The words as getopt_long reads them. getopt knows only "--name" for long options, so the
// single-dash forms are rewritten first, except where the word is the value of the option
// before it; which words were, is kept so that a message names them as the user wrote them.
class TGetoptWords {
public:
    TGetoptWords(const std::string& Program, const std::vector<std::string>& Args,
                 const std::vector<TOptionSpec>& Options)
        : FOptions(Options), FWords{Program}, FSingleDash{false}
    {
        for (std::size_t I = 0; I < Args.size(); ++I) {
            std::string Word = Args[I];
            if (Word == "--") {
                FWords.insert(FWords.end(), Args.begin() + static_cast<std::ptrdiff_t>(I), Args.end());
                break;
            }
            const bool IsValue = I > 0 && IsValueOptionWithoutValue(Args[I - 1], Options);
            bool Rewritten = false;
            for (const TOptionSpec& Spec : Options)
                if (Spec.SingleDash && !IsValue && !Rewritten &&
                    (Word == "-" + Spec.Name || Word.rfind("-" + Spec.Name + "=", 0) == 0)) {
                    Word = "-" + Word;
                    Rewritten = true;
                }
            FWords.push_back(std::move(Word));
            FSingleDash.push_back(Rewritten);
        }
        for (std::string& W : FWords) FArgv.push_back(W.data());
        FArgv.push_back(nullptr);
    }
    TGetoptWords(const TGetoptWords&) = delete;
    TGetoptWords& operator=(const TGetoptWords&) = delete;

    int Argc() const { return static_cast<int>(FWords.size()); }
    char** Argv() { return FArgv.data(); }
    const std::string& Word(int Index) const { return FWords[static_cast<std::size_t>(Index)]; }

    // The option getopt_long returned as Value: a long option's index, or a short letter.
    const TOptionSpec* SpecOf(int Value) const
    {
        if (Value >= FirstLongValue && Value < FirstLongValue + static_cast<int>(FOptions.size()))
            return &FOptions[static_cast<std::size_t>(Value - FirstLongValue)];
        for (const TOptionSpec& Spec : FOptions)
            if (Spec.Short != 0 && Spec.Short == Value) return &Spec;
        return nullptr;
    }
    // The option as written in word Index: "-platform" or "--platform".
    std::string Named(const TOptionSpec& Spec, int Index) const
    {
        const bool OneDash = Index > 0 && Index < Argc() && FSingleDash[static_cast<std::size_t>(Index)];
        return (OneDash ? "-" : "--") + Spec.Name;
    }

private:
    const std::vector<TOptionSpec>& FOptions;
    std::vector<std::string> FWords;
    std::vector<bool> FSingleDash;
    std::vector<char*> FArgv;
};

// getopt_long's tables of the options. Long options return FirstLongValue plus their index.
struct TGetoptTables {
    std::vector<option> Long;
    std::string Short;

    TGetoptTables(const std::vector<TOptionSpec>& Options, bool StopAtOperand)
        // '-': operands come back in order as option 1 (no permuting); '+': the first one
        // stops; ':': a missing value is told apart from an unknown option.
        : Short(StopAtOperand ? "+:h" : "-:h")
    {
        for (std::size_t I = 0; I < Options.size(); ++I) {
            const TOptionSpec& Spec = Options[I];
            Long.push_back({Spec.Name.c_str(), TakesValue(Spec) ? required_argument : no_argument, nullptr,
                            FirstLongValue + static_cast<int>(I)});
            if (Spec.Short != 0) {
                Short += Spec.Short;
                if (TakesValue(Spec)) Short += ':';
            }
        }
        Long.push_back({"help", no_argument, nullptr, HelpValue});
        Long.push_back({nullptr, 0, nullptr, 0});
    }
};

// After getopt_long returned ':'.
std::string MissingValue(const TGetoptWords& Words)
{
    const TOptionSpec* Spec = Words.SpecOf(optopt);
    return "option " + (Spec ? Words.Named(*Spec, optind - 1) : std::string()) + " needs a value";
}

// After getopt_long returned '?' for the word at Current.
std::string UnknownOption(const TGetoptWords& Words, int Current)
{
    if (optopt == HelpValue) return "option --help takes no value";
    if (const TOptionSpec* Spec = optopt >= FirstLongValue ? Words.SpecOf(optopt) : nullptr)
        return "option " + Words.Named(*Spec, optind - 1) + " takes no value";
    const std::string& Word = Words.Word(Current);
    if (optopt != 0 && Word.size() > 2 && Word[0] == '-' && Word[1] == optopt)
        // Not a cluster of known one-letter options: a long option with one dash, as Qt's are
        // written, so the whole word is the unknown option.
        return "unknown option " + OptionPart(Word);
    if (optopt != 0) return std::string("unknown option -") + static_cast<char>(optopt);
    return "unknown or ambiguous option " + OptionPart(Words.Word(optind - 1));
}

// Records option Spec with its value (in optarg); false, with Result.Error set, when the
// value is no good.
bool Take(const TOptionSpec& Spec, const TGetoptWords& Words, TParsedArgs& Result)
{
    const std::string Value = TakesValue(Spec) ? optarg : "";
    if (Spec.Kind == TArgKind::Number && !ParseUnsigned(Value, Spec.Max)) {
        // "--name=X" is one word, "--name X" two.
        const int Index = optarg == Words.Word(optind - 1).c_str() ? optind - 2 : optind - 1;
        Result.Error = "option " + Words.Named(Spec, Index) + " takes a whole number from 0 to " +
                       std::to_string(Spec.Max) + ", not '" + Value + "'";
        return false;
    }
    Result.Given.emplace_back(Spec.Name, Value);
    if (Spec.SingleDash) {
        Result.PassOn.push_back("-" + Spec.Name);
        if (TakesValue(Spec)) Result.PassOn.push_back(Value);
    }
    return true;
}

} // namespace

std::optional<std::uint64_t> ParseUnsigned(std::string_view Text, std::uint64_t Max)
{
    std::uint64_t Value = 0;
    const char* End = Text.data() + Text.size();
    if (Text.empty() || Text.front() < '0' || Text.front() > '9') return std::nullopt;
    const auto [Ptr, Code] = std::from_chars(Text.data(), End, Value);
    if (Code != std::errc() || Ptr != End || Value > Max) return std::nullopt;
    return Value;
}

bool TParsedArgs::Has(std::string_view Name) const
{
    for (const auto& [Key, Value] : Given)
        if (Key == Name) return true;
    return false;
}

std::optional<std::string> TParsedArgs::Text(std::string_view Name) const
{
    for (auto It = Given.rbegin(); It != Given.rend(); ++It)
        if (It->first == Name) return It->second;
    return std::nullopt;
}

std::optional<std::uint64_t> TParsedArgs::Number(std::string_view Name) const
{
    const std::optional<std::string> Value = Text(Name);
    if (!Value) return std::nullopt;
    return ParseUnsigned(*Value);
}

TCommandLine::TCommandLine(std::string Program, std::vector<TOptionSpec> Options, std::string Synopsis,
                           std::string HelpText, bool StopAtOperand)
    : FProgram(std::move(Program)), FOptions(std::move(Options)), FSynopsis(std::move(Synopsis)),
      FHelpText(std::move(HelpText)), FStopAtOperand(StopAtOperand)
{
}

TParsedArgs TCommandLine::Parse(const std::vector<std::string>& Args) const
{
    TParsedArgs Result;
    TGetoptWords Words(FProgram, Args, FOptions);
    const TGetoptTables Tables(FOptions, FStopAtOperand);
    opterr = 0;
    optind = 0; // 0, not 1: glibc then forgets the state of the previous parse
    for (;;) {
        // Without permuting, the word getopt is about to read (or is inside of).
        const int Current = std::max(optind, 1);
        const int C =
            getopt_long(Words.Argc(), Words.Argv(), Tables.Short.c_str(), Tables.Long.data(), nullptr);
        if (C == -1) break;
        if (C == 1) {
            Result.Operands.emplace_back(optarg);
        } else if (C == 'h' || C == HelpValue) {
            Result.Help = true;
            return Result;
        } else if (C == ':' || C == '?') {
            Result.Error = C == ':' ? MissingValue(Words) : UnknownOption(Words, Current);
            return Result;
        } else if (const TOptionSpec* Spec = Words.SpecOf(C)) {
            if (!Take(*Spec, Words, Result)) return Result;
        }
    }
    for (int I = optind; I < Words.Argc(); ++I) Result.Operands.emplace_back(Words.Argv()[I]);
    return Result;
}

std::optional<int> TCommandLine::Conclude(const TParsedArgs& Args) const
{
    if (!Args.Error.empty()) return UsageError(Args.Error);
    if (!Args.Help) return std::nullopt;
    std::fputs(FHelpText.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write the help\n", FProgram.c_str());
        return 1;
    }
    return 0;
}

int TCommandLine::UsageError(const std::string& Message) const
{
    // The message quotes what was typed, which may hold anything.
    std::fprintf(stderr, "%s: %s\n%s", FProgram.c_str(), EscapeName(Message).c_str(), FSynopsis.c_str());
    return 2;
}
