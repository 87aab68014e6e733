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
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::vector<unsigned char> Noise(std::size_t Size, std::uint64_t Seed)
{
    std::vector<unsigned char> data(Size);
    std::uint64_t state = Seed;
    for (std::size_t k = 0; k < Size; k += 8) {
        std::uint64_t v = Next(state);
        for (std::size_t b = 0; b < 8 && k + b < Size; ++b)
            data[k + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    return data;
}

// A cartridge image in its own big-endian order: the header's first word, a made-up entry
// point and checksum area, then the 20-character name at offset 32.
std::vector<unsigned char> BigEndianImage(const TSample& Sample, std::uint64_t Seed)
{
    std::vector<unsigned char> image = Noise(Sample.MiB << 20, Seed);
    const unsigned char first[] = {0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F};
    std::memcpy(image.data(), first, sizeof first);
    std::memset(image.data() + 32, ' ', 20);
    std::memcpy(image.data() + 32, Sample.GameName, std::strlen(Sample.GameName));
    return image;
}

// The unit's order: the two bytes of every 16-bit word exchanged.
void SwapPairs(std::vector<unsigned char>& Data)
{
    for (std::size_t k = 0; k + 1 < Data.size(); k += 2) std::swap(Data[k], Data[k + 1]);
}

// Written beside the target and renamed over it, so an interrupted run leaves no half file.
bool WriteFile(const std::filesystem::path& Path, const void* Data, std::size_t Size)
{
    std::filesystem::path temporary = Path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        out.close();
        if (!out) {
            std::fprintf(stderr, "skarvello-make-samples: cannot write %s: %s.\n", temporary.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, Path, error);
    if (error) {
        std::fprintf(stderr, "skarvello-make-samples: cannot write %s: %s.\n", Path.c_str(),
                     error.message().c_str());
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
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "skarvello-make-samples: cannot create %s: %s.\n", dir.c_str(),
                     error.message().c_str());
        return 1;
    }

    std::uint64_t seed = 0x536B617276656C6FULL;
    for (const TSample& sample : Samples) {
        std::vector<unsigned char> image = BigEndianImage(sample, seed++);
        if (sample.Kind == TSample::UnitOrder) SwapPairs(image);
        if (!WriteFile(dir / sample.FileName, image)) return 1;
    }

    // A stand-in for the unit's BIOS: no cartridge header, so the catalogue marks it.
    std::vector<unsigned char> bios = Noise(256 << 10, seed++);
    const char tag[] = "SKARVELLO SAMPLE BIOS v1.4 - made up, not a real unit's BIOS";
    std::memcpy(bios.data(), tag, sizeof tag - 1);
    if (!WriteFile(dir / "v64_ver14", bios)) return 1;

    const std::string readme =
        "These files are made up by skarvello-make-samples: the cartridge headers carry invented\n"
        "names and the rest is pseudo-random bytes. They are no game and run on nothing.\n"
        "The .v64, .jap and .pal files are in the Doctor V64's byte order, harbour_hop.usa is in\n"
        "the cartridge's own big-endian order, v64_ver14 stands in for a BIOS file.\n";
    if (!WriteFile(dir / "readme.txt", readme.data(), readme.size())) return 1;

    std::printf("sample files written to %s\n", dir.c_str());
    return 0;
}
