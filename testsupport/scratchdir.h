// SPDX-License-Identifier: MIT
#pragma once
// A private directory for tests that need real files, removed with everything in it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    // The directory, without a final '/'.
    const std::string& Path() const { return Root; }
    // The path of Name inside it.
    std::string File(const std::string& Name) const;

    // Each returns the path of the file it made; a failure throws std::runtime_error.
    std::string Write(const std::string& Name, std::string_view Bytes) const;
    std::string Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const;
    // A file of Size zero bytes that takes no room on disk.
    std::string Sparse(const std::string& Name, std::int64_t Size) const;
    std::string MakeDirectory(const std::string& Name) const;

    // Nested directories inside, made by descriptor, whose full path is longer than MinLength
    // (PATH_MAX and beyond, which no path-based call reaches).
    struct TDeep {
        std::string Path; // the full path of the deepest one
        int Fd;           // the deepest one, open; closed with this
        TDeep(std::string Path, int Fd) : Path(std::move(Path)), Fd(Fd) {}
        ~TDeep();
        TDeep(const TDeep&) = delete;
        TDeep& operator=(const TDeep&) = delete;
        // Writes a file inside the deepest directory.
        void Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const;
    };
    TDeep MakeDeepDirectory(std::size_t MinLength) const;

private:
    std::string Root;
};
