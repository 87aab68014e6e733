// SPDX-License-Identifier: MIT
#pragma once
// The hidden file list: the names of a directory's regular files that match a mask.
#include "base/exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A directory held open, so names inside it can be opened relative to it: they stay in that
// directory when it is renamed meanwhile, and a full path longer than the system allows still
// works. The path is opened in pieces the system accepts. Raises EInOutError with the system's
// code and text when it cannot be opened.
class TOpenDirectory {
public:
    explicit TOpenDirectory(const std::string& Path);
    ~TOpenDirectory();
    TOpenDirectory(const TOpenDirectory&) = delete;
    TOpenDirectory& operator=(const TOpenDirectory&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// The kinds of file the catalogue offers, as description and mask pairs separated by '|'. The
// first entry's mask is what the file list starts with.
inline constexpr const char* FilterText =
    "All Doctor Files|*.v64;*.jap;*.pal;*.usa;*.us|V64 Doctor Files (*.v64)|*.v64|JAP Doctor Files "
    "(*.jap)|*.jap|PAL Doctor Files (*.pal)|*.pal|USA Doctor Files (*.usa, *.us)|*.usa;*.us|All "
    "Doctor Files (Check)|*.*|Bios Doctor Files (v64_ver*.*)|v64_ver*.*|All Files (*.*)|*.*";
inline constexpr const char* DoctorFilesMask = "*.v64;*.jap;*.pal;*.usa;*.us";

// A mask made ready once for the names of a whole directory.
// Mask: one or more patterns separated by ';', with '*' and '?', matched without regard to case
// (the simple Unicode case folding of the file-list order, so "É*" takes "émile.v64").
// A backslash before ';', '*', '?' or a backslash stands for that character itself; before any
// other character it is a backslash. Blanks around a pattern are no part of it; empty patterns
// match nothing.
class TFileMask {
public:
    explicit TFileMask(std::string_view Mask);
    bool Matches(std::string_view Name) const;

private:
    struct TPattern {
        std::u32string Text;
        bool StarThenPlain;
    };
    std::vector<TPattern> FPatterns;
};

// A mask typed by a user has no empty pattern: "", ";;", "*.v64;" and "*.v64; ;*.pal" raise it.
class EMaskError : public Exception {
public:
    using Exception::Exception;
};

// The patterns of Text, blanks around each removed; EMaskError for an empty one.
std::vector<std::string> ParseMask(const std::string& Text);

// File names (raw bytes, no NUL) kept in one block of memory, so a listing of many files costs
// little more than the names' own bytes.
class TFileNames {
public:
    void Add(std::string_view Name);
    // Puts the names in the file list's order: alphabetical without regard to case or accents
    // (Unicode case folding of the names as shown, marks of decomposed letters dropped), then
    // with accents, then by raw bytes. Ä.v64 and ä.v64 stand beside a.v64.
    void Sort();
    std::size_t Size() const { return FStarts.size(); }
    // The K-th name, ended by a NUL.
    const char* operator[](std::size_t K) const { return FBytes.data() + FStarts[K]; }

private:
    std::string FBytes;
    std::vector<std::uint32_t> FStarts;
};

// The matching names (raw bytes, without directory) in the file list's order.
// Directories, hidden files and what is not a regular file are left out. Raises EInOutError
// with the system's code and text when the directory cannot be read.
TFileNames ListFileNames(const std::string& Directory, const std::string& Mask);
// The same names, each a string of its own.
std::vector<std::string> ListFiles(const std::string& Directory, const std::string& Mask);

// The subdirectories of Directory (links to directories included, hidden ones left out), in
// the same order; the same error when it cannot be read.
std::vector<std::string> ListSubdirectories(const std::string& Directory);

// What ListFiles and ListSubdirectories give, from a single read of the directory.
struct TDirectoryListing {
    std::vector<std::string> Files, Subdirectories;
};
TDirectoryListing ListDirectory(const std::string& Directory, const std::string& Mask);
