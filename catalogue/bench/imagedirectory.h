// SPDX-License-Identifier: MIT
#pragma once
// A temporary directory of made-up images for the catalogue benchmarks: Count files named
// imageNNNNN.v64, each a 64-byte header in the unit's order. Removed with everything in it.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

struct TImageDirectory {
    explicit TImageDirectory(int Count)
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "skarvello-bench-XXXXXX").string();
        if (!::mkdtemp(Pattern.data())) std::abort();
        Path = Pattern;
        unsigned char Header[64] = {0x37, 0x80, 0x40, 0x12};
        for (int K = 0; K < 20; ++K) Header[32 + K] = static_cast<unsigned char>('A' + K % 26);
        for (int N = 0; N < Count; ++N) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "image%05d.v64", N);
            Names.emplace_back(Name);
            int Fd = ::open((Path + "/" + Name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (Fd < 0 || ::write(Fd, Header, sizeof Header) != sizeof Header) std::abort();
            ::close(Fd);
        }
    }
    ~TImageDirectory() { std::filesystem::remove_all(Path); }
    TImageDirectory(const TImageDirectory&) = delete;
    TImageDirectory& operator=(const TImageDirectory&) = delete;
    std::string Path;
    std::vector<std::string> Names;
};
