#pragma once
// A throw-away directory for tests that need real files.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

class TScratchDir {
public:
    TScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skarvello-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string File(const std::string& Name) const { return Path + "/" + Name; }

    void Write(const std::string& Name, const std::string& Bytes) const
    {
        std::ofstream out(File(Name), std::ios::binary | std::ios::trunc);
        out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + Name);
    }

    // A sparse file of the given size: large sizes cost no disk space.
    void Sparse(const std::string& Name, std::int64_t Size) const
    {
        int fd = ::open(File(Name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, Size) != 0) throw std::runtime_error("cannot size " + Name);
        ::close(fd);
    }

    std::string Path;
};

// The header bytes of an image in the unit's byte order with the given 20-byte name, followed
// by Tail extra bytes.
inline std::string SwappedImage(const std::string& Name20, std::size_t Tail = 16)
{
    std::string header(32, '\0');
    header[0] = '\x37';
    header[1] = '\x80';
    header[2] = '\x40';
    header[3] = '\x12';
    std::string stored = Name20;
    for (std::size_t k = 0; k + 1 < stored.size(); k += 2) std::swap(stored[k], stored[k + 1]);
    return header + stored + std::string(Tail, '\0');
}
