#pragma once
// Scratch files for the tests: a private directory removed with everything in it.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TScratchDir {
public:
    TScratchDir()
    {
        std::string Template = (std::filesystem::temp_directory_path() / "skarvello-XXXXXX").string();
        if (::mkdtemp(Template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        Dir = Template;
    }
    ~TScratchDir()
    {
        std::error_code E;
        std::filesystem::remove_all(Dir, E);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

    std::string Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const
    {
        const std::string P = Path(Name);
        std::ofstream(P, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        return P;
    }
    // A file of Size bytes that takes no room on disk (all zero).
    std::string Sparse(const std::string& Name, std::int64_t Size) const
    {
        const std::string P = Path(Name);
        const int Fd = ::open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Fd < 0 || ::ftruncate(Fd, Size) != 0) throw std::runtime_error("cannot make " + P);
        ::close(Fd);
        return P;
    }

    std::filesystem::path Dir;
};

// Bytes that differ from block to block, so that a lost or repeated block shows.
inline std::vector<std::uint8_t> Pattern(std::size_t Size, std::uint32_t Seed = 1)
{
    std::vector<std::uint8_t> V(Size);
    std::uint32_t X = Seed * 2654435761u + 1;
    for (auto& B : V) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        B = static_cast<std::uint8_t>(X);
    }
    return V;
}

inline std::size_t OpenDescriptors()
{
    std::size_t N = 0;
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator("/proc/self/fd")) ++N;
    return N;
}

inline std::vector<std::uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }
