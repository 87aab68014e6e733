#include "catalogue/filelist.h"

#include "device/exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace {

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Classic wildcard match with one backtrack point for the last '*'. '?' takes one character,
// so a UTF-8 sequence counts as one.
bool PatternMatches(std::string_view Pattern, std::string_view Name)
{
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < Name.size()) {
        if (p < Pattern.size() && Pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < Pattern.size() && Pattern[p] == '?') {
            ++p;
            ++n;
            while (n < Name.size() && IsContinuation(static_cast<unsigned char>(Name[n]))) ++n;
        } else if (p < Pattern.size() && Fold(static_cast<unsigned char>(Pattern[p])) ==
                                             Fold(static_cast<unsigned char>(Name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < Pattern.size() && Pattern[p] == '*') ++p;
    return p == Pattern.size();
}

[[noreturn]] void RaiseDirectoryError(int Code, const std::string& Directory)
{
    throw EInOutError(Code, "Cannot read directory " + Directory + ": " + std::strerror(Code));
}

class TDirectory {
public:
    explicit TDirectory(const std::string& Path) : Handle(::opendir(Path.c_str())) {}
    TDirectory(const TDirectory&) = delete;
    TDirectory& operator=(const TDirectory&) = delete;
    ~TDirectory()
    {
        if (Handle) ::closedir(Handle);
    }
    DIR* Handle;
};

bool NameLess(const std::string& a, const std::string& b)
{
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < common; ++k) {
        unsigned char x = Fold(static_cast<unsigned char>(a[k]));
        unsigned char y = Fold(static_cast<unsigned char>(b[k]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b; // equal but for case: raw bytes decide, so the order never depends on input order
}

// The wanted names of Directory's entries of one type, dot names left out, in NameLess order.
// Links are followed: a link to an entry of the type counts, a dangling one does not.
template <class TWanted>
std::vector<std::string> ListEntries(const std::string& Directory, unsigned char DirentType, mode_t StatType,
                                     TWanted Wanted)
{
    TDirectory dir(Directory);
    if (!dir.Handle) RaiseDirectoryError(errno, Directory);
    int dirFd = ::dirfd(dir.Handle);

    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.Handle);
        if (!entry) {
            if (errno != 0) RaiseDirectoryError(errno, Directory);
            break;
        }
        if (entry->d_name[0] == '.') continue;
        std::string name(entry->d_name);
        if (!Wanted(name)) continue;
        if (entry->d_type != DirentType) {
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
            struct stat st;
            if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || (st.st_mode & S_IFMT) != StatType) continue;
        }
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), NameLess);
    return names;
}

} // namespace

bool MaskMatches(const std::string& Mask, const std::string& Name)
{
    std::string_view rest(Mask);
    for (;;) {
        std::size_t end = rest.find(';');
        std::string_view pattern = rest.substr(0, end);
        if (!pattern.empty()) {
            if (PatternMatches(pattern, Name)) return true;
            // A trailing ".*" also matches a name without any extension ("*.*" is every file).
            if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
                Name.find('.') == std::string::npos &&
                PatternMatches(pattern.substr(0, pattern.size() - 2), Name))
                return true;
        }
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
}

std::vector<std::string> ListFiles(const std::string& Directory, const std::string& Mask)
{
    return ListEntries(Directory, DT_REG, S_IFREG,
                       [&](const std::string& Name) { return MaskMatches(Mask, Name); });
}

std::vector<std::string> ListSubdirectories(const std::string& Directory)
{
    return ListEntries(Directory, DT_DIR, S_IFDIR, [](const std::string&) { return true; });
}
