// SPDX-License-Identifier: MIT
// skarvello-make-samples DIR: a small set of made-up cartridge images and other files to try the
// catalogue and the sender on. The same DIR always ends up with the same bytes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TSample {
    const char* FileName;
    const char* GameName; // at most 20 characters, padded with blanks
    std::size_t MiB;
    enum { UnitOrder, BigEndian, NotAnImage } Kind;
};

const TSample Samples[] = {
    {"alpine_rally.v64", "ALPINE RALLY 64", 4, TSample::UnitOrder},
    {"cosmic_bounce.v64", "Cosmic Bounce", 8, TSample::UnitOrder},
    {"tiny_tanks.jap", "TINY TANKS", 2, TSample::UnitOrder},
    {"meadow_quest.pal", "MEADOW QUEST (E)", 4, TSample::UnitOrder},
    {"harbour_hop.usa", "HARBOUR HOP", 4, TSample::BigEndian},
};

// splitmix64: fixed seed per file, so every run writes the same contents.
std::uint64_t Next(std::uint64_t& State)
{
    std::uint64_t Z = (State += 0x9E3779B97F4A7C15ULL);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
    return Z ^ (Z >> 31);
}

std::vector<unsigned char> Noise(std::size_t Size, std::uint64_t Seed)
{
    std::vector<unsigned char> Data(Size);
    std::uint64_t State = Seed;
    for (std::size_t K = 0; K < Size; K += 8) {
        std::uint64_t V = Next(State);
        for (std::size_t B = 0; B < 8 && K + B < Size; ++B)
            Data[K + B] = static_cast<unsigned char>(V >> (8 * B));
    }
    return Data;
}

// A cartridge image in its own big-endian order: the header's first word, a made-up entry
// point and checksum area, then the 20-character name at offset 32.
std::vector<unsigned char> BigEndianImage(const TSample& Sample, std::uint64_t Seed)
{
    std::vector<unsigned char> Image = Noise(Sample.MiB << 20, Seed);
    const unsigned char First[] = {0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F};
    std::memcpy(Image.data(), First, sizeof First);
    std::memset(Image.data() + 32, ' ', 20);
    std::memcpy(Image.data() + 32, Sample.GameName, std::strlen(Sample.GameName));
    return Image;
}

// The unit's order: the two bytes of every 16-bit word exchanged.
void SwapPairs(std::vector<unsigned char>& Data)
{
    for (std::size_t K = 0; K + 1 < Data.size(); K += 2) std::swap(Data[K], Data[K + 1]);
}

// Written beside the target and renamed over it, so an interrupted run leaves no half file.
bool WriteFile(const std::filesystem::path& Path, const void* Data, std::size_t Size)
{
    std::filesystem::path Temporary = Path;
    Temporary += ".part";
    {
        std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
        Out.write(static_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        Out.close();
        if (!Out) {
            std::fprintf(stderr, "skarvello-make-samples: cannot write %s: %s.\n", Temporary.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    std::error_code Error;
    std::filesystem::rename(Temporary, Path, Error);
    if (Error) {
        std::fprintf(stderr, "skarvello-make-samples: cannot write %s: %s.\n", Path.c_str(),
                     Error.message().c_str());
        return false;
    }
    return true;
}

bool WriteFile(const std::filesystem::path& Path, const std::vector<unsigned char>& Data)
{
    return WriteFile(Path, Data.data(), Data.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0' || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: skarvello-make-samples DIR\n"
                   "makes made-up sample images (.v64, .jap, .pal, .usa), a BIOS-like v64_ver file and a\n"
                   "readme.txt in DIR, creating DIR if needed\n",
                   argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    const std::filesystem::path Dir = argv[1];
    std::error_code Error;
    std::filesystem::create_directories(Dir, Error);
    if (Error) {
        std::fprintf(stderr, "skarvello-make-samples: cannot create %s: %s.\n", Dir.c_str(),
                     Error.message().c_str());
        return 1;
    }

    std::uint64_t Seed = 0x536B617276656C6FULL;
    for (const TSample& Sample : Samples) {
        std::vector<unsigned char> Image = BigEndianImage(Sample, Seed++);
        if (Sample.Kind == TSample::UnitOrder) SwapPairs(Image);
        if (!WriteFile(Dir / Sample.FileName, Image)) return 1;
    }

    // A stand-in for the unit's BIOS: no cartridge header, so the catalogue marks it.
    std::vector<unsigned char> Bios = Noise(256 << 10, Seed++);
    const char Tag[] = "SKARVELLO SAMPLE BIOS v1.4 - made up, not a real unit's BIOS";
    std::memcpy(Bios.data(), Tag, sizeof Tag - 1);
    if (!WriteFile(Dir / "v64_ver14", Bios)) return 1;

    const std::string Readme =
        "These files are made up by skarvello-make-samples: the cartridge headers carry invented\n"
        "names and the rest is pseudo-random bytes. They are no game and run on nothing.\n"
        "The .v64, .jap and .pal files are in the Doctor V64's byte order, harbour_hop.usa is in\n"
        "the cartridge's own big-endian order, v64_ver14 stands in for a BIOS file.\n";
    if (!WriteFile(Dir / "readme.txt", Readme.data(), Readme.size())) return 1;

    std::printf("sample files written to %s\n", Dir.c_str());
    return 0;
}
