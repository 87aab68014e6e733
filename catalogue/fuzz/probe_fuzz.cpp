// SPDX-License-Identifier: MIT
// Feeds arbitrary file contents to the header probe and checks what every row must satisfy.
#include "catalogue/probe.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchDirectory()
{
    // Never destroyed: the exit handler that removes the directory runs after static destructors.
    static const std::string* path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "skarvello-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* made = new std::string(pattern + "/");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*path, ignored);
        });
        return made;
    }();
    return *path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string& Dir = ScratchDirectory();
    int Fd = ::open((Dir + "input.v64").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0 || (Size > 0 && ::write(Fd, Data, Size) != static_cast<ssize_t>(Size))) std::abort();
    ::close(Fd);

    // The rebuild's way, relative to the directory, and the path way give the same row.
    static const int DirFd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd < 0) std::abort();
    TCatalogueRow row = ProbeImageFile(DirFd, "input.v64");
    const TCatalogueRow ByPath = ProbeImageFile("input.v64", Dir);
    if (ByPath.FileNameText != row.FileNameText || ByPath.GameNameText != row.GameNameText ||
        ByPath.BitsText != row.BitsText || ByPath.Order != row.Order)
        std::abort();
    if (row.Order != ClassifyImage(Data, Size)) std::abort();
    if (row.FileNameText != QStringLiteral("INPUT.V64")) std::abort();
    if (row.BitsText != QString::number(Size / 131072) + QStringLiteral(" MBit")) std::abort();
    bool image = Size >= 4 && Data[0] == 0x37 && Data[1] == 0x80 && Data[2] == 0x40 && Data[3] == 0x12;
    if (image ? row.GameNameText.size() != 20 : row.GameNameText != QStringLiteral("ILLEGAL NAME"))
        std::abort();
    return 0;
}
