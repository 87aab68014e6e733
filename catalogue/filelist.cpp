// SPDX-License-Identifier: MIT
#include "catalogue/filelist.h"

#include "base/escape.h"
#include "base/exceptions.h"
#include "base/readonlyfile.h"
#include "base/trim.h"
#include "catalogue/text.h"
#include "catalogue/unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A character of a name or a pattern. A byte that begins no valid UTF-8 sequence is a character
// of its own, with a value beyond Unicode, so that it equals only the same byte.
struct TChar {
    char32_t Code;
    std::size_t Length;
};
constexpr char32_t StrayByte = 0x110000;

TChar FirstChar(std::string_view Bytes)
{
    const auto Lead = static_cast<unsigned char>(Bytes[0]);
    if (Lead < 0x80) return {Lead, 1};
    char32_t Code;
    const std::size_t Length = DecodeOne(Bytes, Code);
    if (Length == 0) return {StrayByte + static_cast<unsigned char>(Bytes[0]), 1};
    return {Code, Length};
}

// The simple folding of one character; a stray byte stays itself.
char32_t Folded(char32_t C)
{
    if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 0x20 : C;
    return C < StrayByte ? SimpleCaseFolded(C) : C;
}

bool IsAscii(std::string_view Bytes)
{
    return std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return (C & 0x80) == 0; });
}

// A compiled pattern holds folded characters and these two wildcards.
constexpr char32_t AnyRun = 0xFFFFFFFF, AnyOne = 0xFFFFFFFE;

bool Escapable(char C) { return C == ';' || C == '*' || C == '?' || C == '\\'; }

std::u32string CompiledPattern(std::string_view Text)
{
    std::u32string Pattern;
    while (!Text.empty()) {
        if (Text[0] == '*' || Text[0] == '?') {
            Pattern += Text[0] == '*' ? AnyRun : AnyOne;
            Text.remove_prefix(1);
            continue;
        }
        if (Text[0] == '\\' && Text.size() > 1 && Escapable(Text[1])) Text.remove_prefix(1);
        const TChar C = FirstChar(Text);
        Pattern += Folded(C.Code);
        Text.remove_prefix(C.Length);
    }
    return Pattern;
}

// Classic wildcard match with one backtrack point for the last '*'. '?' takes one character,
// so a UTF-8 sequence counts as one.
bool PatternMatches(std::u32string_view Pattern, std::string_view Name)
{
    std::size_t P = 0, N = 0, StarP = std::u32string_view::npos, StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size() && Pattern[P] == AnyRun) {
            StarP = P++;
            StarN = N;
            continue;
        }
        const TChar C = FirstChar(Name.substr(N));
        if (P < Pattern.size() && (Pattern[P] == AnyOne || Pattern[P] == Folded(C.Code))) {
            ++P;
            N += C.Length;
        } else if (StarP != std::u32string_view::npos) {
            P = StarP + 1;
            StarN += FirstChar(Name.substr(StarN)).Length;
            N = StarN;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == AnyRun) ++P;
    return P == Pattern.size();
}

// Whether Use takes one of the ';'-separated patterns of Mask (a ';' after a backslash
// separates nothing), each without the blanks around it, tried in order.
template <class TUse>
bool AnyPattern(std::string_view Mask, TUse Use)
{
    std::size_t Start = 0;
    for (std::size_t At = 0;; ++At) {
        if (At == Mask.size() || Mask[At] == ';') {
            if (Use(Trimmed(Mask.substr(Start, At - Start)))) return true;
            if (At == Mask.size()) return false;
            Start = At + 1;
        } else if (Mask[At] == '\\' && At + 1 < Mask.size() && Escapable(Mask[At + 1])) {
            ++At;
        }
    }
}

// "*" and then plain characters only, as "*.v64".
bool IsStarThenPlain(std::u32string_view Pattern)
{
    return !Pattern.empty() && Pattern[0] == AnyRun &&
           std::none_of(Pattern.begin() + 1, Pattern.end(),
                        [](char32_t C) { return C == AnyRun || C == AnyOne; });
}

// Such a pattern against a name of ASCII: only the name's end can match it.
bool EndMatches(std::u32string_view Pattern, std::string_view Name)
{
    const std::u32string_view Plain = Pattern.substr(1);
    if (Name.size() < Plain.size()) return false;
    const std::string_view End = Name.substr(Name.size() - Plain.size());
    for (std::size_t K = 0; K < Plain.size(); ++K)
        if (Folded(static_cast<unsigned char>(End[K])) != Plain[K]) return false;
    return true;
}

[[noreturn]] void RaiseDirectoryError(int Code, const std::string& Directory)
{
    throw EInOutError(Code, "Cannot read directory " + EscapeName(Directory) + ": " + std::strerror(Code));
}

class TDirectory {
public:
    explicit TDirectory(const std::string& Path)
    {
        const int Fd = OpenDirectoryPath(Path);
        Handle = ::fdopendir(Fd);
        if (!Handle) {
            const int Code = errno;
            ::close(Fd);
            throw EInOutError(Code, std::strerror(Code));
        }
    }
    TDirectory(const TDirectory&) = delete;
    TDirectory& operator=(const TDirectory&) = delete;
    ~TDirectory() { ::closedir(Handle); }
    DIR* Handle;
};

// Every entry of Directory but the dot names, in the directory's order: Visit(DirFd, Entry).
template <class TVisit>
void ForEachEntry(const std::string& Directory, TVisit Visit)
{
    std::optional<TDirectory> Dir;
    try {
        Dir.emplace(Directory);
    } catch (const EInOutError& E) {
        RaiseDirectoryError(E.ErrorCode, Directory);
    }
    int DirFd = ::dirfd(Dir->Handle);
    for (;;) {
        errno = 0;
        const dirent* Entry = ::readdir(Dir->Handle);
        if (!Entry) {
            if (errno != 0) RaiseDirectoryError(errno, Directory);
            break;
        }
        if (Entry->d_name[0] != '.') Visit(DirFd, Entry);
    }
}

// The entry's type as stat gives it (S_IFREG, S_IFDIR, ...), links followed; 0 for a dangling
// link. The directory's own record answers without a system call where it can.
mode_t EntryType(int DirFd, const dirent* Entry)
{
    if (Entry->d_type != DT_LNK && Entry->d_type != DT_UNKNOWN) return DTTOIF(Entry->d_type);
    struct stat St;
    return ::fstatat(DirFd, Entry->d_name, &St, 0) == 0 ? St.st_mode & S_IFMT : 0;
}

// The wanted names of Directory's entries of one type, dot names left out, in file-name order.
// Links are followed: a link to an entry of the type counts, a dangling one does not.
template <class TWanted>
TFileNames ListEntries(const std::string& Directory, mode_t Type, TWanted Wanted)
{
    TFileNames Names;
    ForEachEntry(Directory, [&](int DirFd, const dirent* Entry) {
        const std::string_view Name(Entry->d_name);
        if (Wanted(Name) && EntryType(DirFd, Entry) == Type) Names.Add(Name);
    });
    Names.Sort();
    return Names;
}

std::vector<std::string> Strings(const TFileNames& Names)
{
    std::vector<std::string> Out;
    Out.reserve(Names.Size());
    for (std::size_t K = 0; K < Names.Size(); ++K) Out.emplace_back(Names[K]);
    return Out;
}

// One level of a sort key as bytes whose plain byte order is the order of the UTF-16 units, as
// the window compares texts: a unit below 0x80 as itself, any other as three bytes, 0x80 + its
// top four bits, then 0x40 + six bits and 0x40 + six bits; then a NUL, which no key byte is, so
// the levels compare with strcmp. Each key is made once per name, so the sort only compares.
void AppendKeyLevel(std::string& Key, std::u16string_view Level)
{
    for (const char16_t U : Level) {
        if (U < 0x80) {
            Key += static_cast<char>(U);
        } else {
            Key += static_cast<char>(0x80 | (U >> 12));
            Key += static_cast<char>(0x40 | ((U >> 6) & 0x3F));
            Key += static_cast<char>(0x40 | (U & 0x3F));
        }
    }
    Key += '\0';
}

} // namespace

void TFileNames::Add(std::string_view Name)
{
    // Offsets are 32 bits wide, which no real directory comes near.
    if (FBytes.size() + Name.size() + 1 > UINT32_MAX) throw std::length_error("too many file names");
    FStarts.push_back(static_cast<std::uint32_t>(FBytes.size()));
    FBytes.append(Name);
    FBytes += '\0';
}

void TFileNames::Sort()
{
    // The first level is the case-folded name without accents, the second the case-folded name;
    // a name of plain ASCII has the same text for both, and most names are plain ASCII.
    struct TKeyed {
        std::uint32_t Primary, Folded, Name;
    };
    std::string Keys;
    Keys.reserve(FBytes.size());
    std::vector<TKeyed> Keyed;
    Keyed.reserve(FStarts.size());
    for (const std::uint32_t Start : FStarts) {
        const std::string_view Name(FBytes.data() + Start);
        const auto Primary = static_cast<std::uint32_t>(Keys.size());
        if (IsAscii(Name)) {
            Keys += Name;
            std::transform(Keys.begin() + Primary, Keys.end(), Keys.begin() + Primary,
                           [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 0x20) : C; });
            Keys += '\0';
            Keyed.push_back({Primary, Primary, Start});
            continue;
        }
        // The simple case folding is the same whatever the user's locale; a collator would order
        // by the locale, and the window and a script must see one order.
        const std::u16string Shown = ShownName(Name);
        const std::u16string Folded = CaseFolded(Shown), Bare = AccentlessFolded(Shown);
        AppendKeyLevel(Keys, Bare);
        const auto Second = static_cast<std::uint32_t>(Keys.size());
        if (Folded != Bare) AppendKeyLevel(Keys, Folded);
        Keyed.push_back({Primary, Folded != Bare ? Second : Primary, Start});
        if (Keys.size() > UINT32_MAX) throw std::length_error("too many file names");
    }
    const char* K = Keys.data();
    // Raw bytes decide last, so names that show alike (bytes that are not UTF-8 among them)
    // still have one order whatever order the directory gave them in.
    std::sort(Keyed.begin(), Keyed.end(), [&](const TKeyed& A, const TKeyed& B) {
        if (const int C = std::strcmp(K + A.Primary, K + B.Primary)) return C < 0;
        if (A.Folded != A.Primary || B.Folded != B.Primary)
            if (const int C = std::strcmp(K + A.Folded, K + B.Folded)) return C < 0;
        return std::strcmp(FBytes.data() + A.Name, FBytes.data() + B.Name) < 0;
    });
    for (std::size_t I = 0; I < Keyed.size(); ++I) FStarts[I] = Keyed[I].Name;
}

TOpenDirectory::TOpenDirectory(const std::string& Path) : FFd(OpenDirectoryPath(Path)) {}

TOpenDirectory::~TOpenDirectory() { ::close(FFd); }

TFileMask::TFileMask(std::string_view Mask)
{
    AnyPattern(Mask, [&](std::string_view Text) {
        if (!Text.empty()) {
            std::u32string Pattern = CompiledPattern(Text);
            const bool StarThenPlain = IsStarThenPlain(Pattern);
            FPatterns.push_back({std::move(Pattern), StarThenPlain});
        }
        return false;
    });
}

bool TFileMask::Matches(std::string_view Name) const
{
    const bool Ascii = IsAscii(Name);
    for (const auto& [Pattern, StarThenPlain] : FPatterns) {
        // "*" and plain characters, as "*.v64": in a name of ASCII, where each byte is a
        // character, only the name's end can match them.
        if (Ascii && StarThenPlain) {
            if (EndMatches(Pattern, Name)) return true;
            continue;
        }
        if (PatternMatches(Pattern, Name)) return true;
        // A trailing ".*" also matches a name without any extension ("*.*" is every file).
        const std::size_t Size = Pattern.size();
        if (Size >= 2 && Pattern[Size - 2] == U'.' && Pattern[Size - 1] == AnyRun &&
            Name.find('.') == std::string_view::npos &&
            PatternMatches(std::u32string_view(Pattern).substr(0, Size - 2), Name))
            return true;
    }
    return false;
}

std::vector<std::string> ParseMask(const std::string& Text)
{
    std::vector<std::string> Patterns;
    AnyPattern(Text, [&](std::string_view Pattern) {
        if (Pattern.empty()) throw EMaskError("empty pattern in the mask \"" + Text + "\"");
        Patterns.emplace_back(Pattern);
        return false;
    });
    return Patterns;
}

TFileNames ListFileNames(const std::string& Directory, const std::string& Mask)
{
    const TFileMask Compiled(Mask);
    return ListEntries(Directory, S_IFREG, [&](std::string_view Name) { return Compiled.Matches(Name); });
}

std::vector<std::string> ListFiles(const std::string& Directory, const std::string& Mask)
{
    return Strings(ListFileNames(Directory, Mask));
}

std::vector<std::string> ListSubdirectories(const std::string& Directory)
{
    return Strings(ListEntries(Directory, S_IFDIR, [](std::string_view) { return true; }));
}

TDirectoryListing ListDirectory(const std::string& Directory, const std::string& Mask)
{
    const TFileMask Compiled(Mask);
    TFileNames Files, Subdirectories;
    ForEachEntry(Directory, [&](int DirFd, const dirent* Entry) {
        const std::string_view Name(Entry->d_name);
        const mode_t Type = EntryType(DirFd, Entry);
        if (Type == S_IFDIR)
            Subdirectories.Add(Name);
        else if (Type == S_IFREG && Compiled.Matches(Name))
            Files.Add(Name);
    });
    Files.Sort();
    Subdirectories.Sort();
    return {Strings(Files), Strings(Subdirectories)};
}
