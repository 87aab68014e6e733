// SPDX-License-Identifier: MIT
#include "portscan.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "base/portaddress.h"
#include "base/trim.h"

namespace fs = std::filesystem;

namespace {

// Linux's IORESOURCE_IO: the region is in I/O port space, not memory.
constexpr unsigned long long IoResourceFlag = 0x100;
constexpr unsigned PciClassParallel = 0x0701;

std::optional<std::string> ReadText(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File) return std::nullopt;
    std::ostringstream Text;
    Text << File.rdbuf();
    if (File.bad()) return std::nullopt;
    return Text.str();
}

// The whole of Text as one number; hexadecimal may carry 0x, as the kernel writes it.
std::optional<unsigned long long> ParseNumber(std::string_view Text, int Base)
{
    if (Base == 16 && Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        Text.remove_prefix(2);
    unsigned long long Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
    return Value;
}

std::vector<std::string> Words(const std::string& Line)
{
    std::istringstream In(Line);
    std::vector<std::string> Out;
    for (std::string Word; In >> Word;) Out.push_back(Word);
    return Out;
}

// Directory entries by name, so that the list and its merged sources do not depend on the
// order the file system happens to return.
std::vector<fs::path> SortedEntries(const fs::path& Dir)
{
    std::vector<fs::path> Out;
    std::error_code Error;
    for (fs::directory_iterator It(Dir, Error), End; !Error && It != End; It.increment(Error))
        Out.push_back(It->path());
    std::sort(Out.begin(), Out.end());
    return Out;
}

bool IsParportName(std::string_view Name)
{
    constexpr std::string_view Prefix = "parport";
    return Name.size() > Prefix.size() && Name.substr(0, Prefix.size()) == Prefix &&
           std::all_of(Name.begin() + Prefix.size(), Name.end(), [](char C) { return C >= '0' && C <= '9'; });
}

class TCollector {
public:
    void Add(unsigned long long Base, const std::string& Source)
    {
        if (Base > 0xFFFF || !IsValidPortBase(static_cast<unsigned>(Base))) return;
        std::vector<std::string>& List = Sources[static_cast<std::uint16_t>(Base)];
        if (std::find(List.begin(), List.end(), Source) == List.end()) List.push_back(Source);
    }

    std::vector<TFoundPort> Result() const
    {
        std::vector<TFoundPort> Out;
        for (const auto& [Base, List] : Sources) {
            std::string Text;
            for (const std::string& S : List) Text += (Text.empty() ? "" : "; ") + S;
            Out.push_back({Base, Text});
        }
        return Out;
    }

private:
    std::map<std::uint16_t, std::vector<std::string>> Sources;
};

// base-addr holds "BASE\tBASE_HI" in decimal; BASE_HI is the ECP register block, not a port.
std::set<std::string> AddParportDriver(TCollector& Ports, const fs::path& Root)
{
    std::set<std::string> Named;
    for (const fs::path& Dir : SortedEntries(Root / "proc/sys/dev/parport")) {
        const std::optional<std::string> Text = ReadText(Dir / "base-addr");
        if (!Text) continue;
        const std::vector<std::string> Fields = Words(*Text);
        if (Fields.empty()) continue;
        if (const auto Base = ParseNumber(Fields[0], 10)) {
            Ports.Add(*Base, Dir.filename().string());
            Named.insert(Dir.filename().string());
        }
    }
    return Named;
}

// For a port the driver's sysctl tree does not show. Its regions here ("0378-037a : parport0")
// may include the EPP and ECP blocks under the same name; the lowest one is the base, which
// holds for the legacy layout (ECP at base + 0x400). Without CAP_SYS_ADMIN the kernel shows
// every address as 0, and such lines are dropped with the other invalid bases.
void AddIoPorts(TCollector& Ports, const fs::path& Root, const std::set<std::string>& Known)
{
    const std::optional<std::string> Text = ReadText(Root / "proc/ioports");
    if (!Text) return;
    std::map<std::string, unsigned long long> Lowest;
    std::istringstream Lines(*Text);
    for (std::string Line; std::getline(Lines, Line);) {
        const std::vector<std::string> Fields = Words(Line);
        if (Fields.size() != 3 || Fields[1] != ":" || !IsParportName(Fields[2]) || Known.count(Fields[2]))
            continue;
        const std::size_t Dash = Fields[0].find('-');
        if (Dash == std::string::npos) continue;
        const auto Start = ParseNumber(std::string_view(Fields[0]).substr(0, Dash), 16);
        const auto End = ParseNumber(std::string_view(Fields[0]).substr(Dash + 1), 16);
        if (!Start || !End || *End < *Start) continue;
        auto [It, New] = Lowest.emplace(Fields[2], *Start);
        if (!New) It->second = std::min(It->second, *Start);
    }
    for (const auto& [Name, Base] : Lowest) Ports.Add(Base, Name);
}

// The vendor and device names lspci shows, from the pci.ids database where it is installed;
// empty when it is not or does not know the vendor. Its vendor lines are "vvvv  Name", each
// followed by its device lines "\tdddd  Name"; the class list after the first "C " line has
// lines of the same shape and is not read.
std::string PciName(const fs::path& Root, unsigned Vendor, unsigned Device)
{
    for (const char* Path : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
        std::ifstream File(Root / Path);
        if (!File) continue;
        std::string VendorName;
        for (std::string Line; std::getline(File, Line);) {
            if (Line.rfind("C ", 0) == 0) break;
            if (Line.empty() || Line[0] == '#') continue;
            const bool DeviceLine = Line[0] == '\t' && Line.size() > 1 && Line[1] != '\t';
            const std::size_t IdAt = DeviceLine ? 1 : 0;
            const std::string_view Id = std::string_view(Line).substr(IdAt, 4);
            // No id matches 0x10000: a line without one matches nothing.
            const unsigned long long Number =
                Id.size() == 4 ? ParseNumber(Id, 16).value_or(0x10000) : 0x10000;
            const std::string Name(Trimmed(std::string_view(Line).substr(IdAt + Id.size()), " \t\r"));
            if (!DeviceLine && Line[0] != '\t') {
                if (!VendorName.empty()) break; // past the vendor's devices
                if (Number == Vendor) VendorName = Name;
            } else if (DeviceLine && !VendorName.empty() && Number == Device) {
                return VendorName + " " + Name;
            }
        }
        return VendorName;
    }
    return {};
}

// "Vendor Device [vvvv:dddd]" as lspci -nn shows it, the names where they are known.
std::string PciId(const fs::path& Root, const fs::path& Dir)
{
    const auto Read = [&](const char* Name) -> std::optional<unsigned long long> {
        const std::optional<std::string> Text = ReadText(Dir / Name);
        const std::vector<std::string> Fields = Text ? Words(*Text) : std::vector<std::string>();
        return Fields.size() == 1 ? ParseNumber(Fields[0], 16) : std::nullopt;
    };
    const auto Vendor = Read("vendor"), Device = Read("device");
    if (!Vendor || !Device || *Vendor > 0xFFFF || *Device > 0xFFFF) return {};
    const std::string Name = PciName(Root, static_cast<unsigned>(*Vendor), static_cast<unsigned>(*Device));
    char Id[16];
    std::snprintf(Id, sizeof Id, "[%04llx:%04llx]", *Vendor, *Device);
    // Appended in order: GCC 12 warns (-Wrestrict) about the insert at the front that
    // " " + std::string would make.
    std::string Text = " ";
    if (!Name.empty()) Text.append(Name).append(" ");
    return Text.append(Id);
}

// A card's first I/O region is its data, status and control registers; later ones are the
// ECP block or further ports of a multi-port card, which are not listed.
void AddPciCards(TCollector& Ports, const fs::path& Root)
{
    for (const fs::path& Dir : SortedEntries(Root / "sys/bus/pci/devices")) {
        const std::optional<std::string> Class = ReadText(Dir / "class");
        const std::vector<std::string> ClassFields = Class ? Words(*Class) : std::vector<std::string>();
        const auto Code = ClassFields.size() == 1 ? ParseNumber(ClassFields[0], 16) : std::nullopt;
        if (!Code || (*Code >> 8) != PciClassParallel) continue;
        const std::optional<std::string> Resources = ReadText(Dir / "resource");
        if (!Resources) continue;
        std::istringstream Lines(*Resources);
        for (std::string Line; std::getline(Lines, Line);) {
            const std::vector<std::string> Fields = Words(Line);
            if (Fields.size() != 3) continue;
            const auto Start = ParseNumber(Fields[0], 16), End = ParseNumber(Fields[1], 16),
                       Flags = ParseNumber(Fields[2], 16);
            if (!Start || !End || !Flags || !(*Flags & IoResourceFlag)) continue;
            // An unassigned or too small region leaves the card without a usable port.
            if (*End >= *Start && *End - *Start >= 2)
                Ports.Add(*Start, "PCI " + Dir.filename().string() + PciId(Root, Dir));
            break;
        }
    }
}

} // namespace

std::vector<TFoundPort> FindPorts(const std::string& Root)
{
    TCollector Ports;
    Ports.Add(LPT1Base, "legacy LPT1");
    Ports.Add(LPT2Base, "legacy LPT2");
    Ports.Add(MdaBase, "legacy MDA LPT");
    const fs::path RootPath(Root);
    AddIoPorts(Ports, RootPath, AddParportDriver(Ports, RootPath));
    AddPciCards(Ports, RootPath);
    return Ports.Result();
}

TPortState ProbePort(TPortIO& IO, std::uint16_t Base)
{
    const std::uint8_t Old = IO.In(Base);
    // Two complementary patterns: a stuck line or a bus that happens to hold one value cannot
    // pass both.
    IO.Out(Base, 0x55);
    const bool First = IO.In(Base) == 0x55;
    IO.Out(Base, 0xAA);
    const bool Second = IO.In(Base) == 0xAA;
    IO.Out(Base, Old);
    return First && Second ? TPortState::Answers : TPortState::NoAnswer;
}
