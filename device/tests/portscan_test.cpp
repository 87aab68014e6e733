// SPDX-License-Identifier: MIT
// Finding the printer ports in /proc and /sys, and probing one.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <utility>

#include "device/portscan.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

namespace {

using TTree = std::vector<std::pair<std::string, std::string>>; // path under the root, contents
using TExpected = std::vector<std::pair<std::uint16_t, std::string>>;

const std::pair<std::uint16_t, std::string> Lpt2{0x278, "legacy LPT2"}, Lpt1{0x378, "legacy LPT1"},
    Mda{0x3BC, "legacy MDA LPT"};

// A PCIe card as the kernel shows it: a memory region first, then the port's registers, then
// the ECP block.
const TTree PcieCard{
    {"sys/bus/pci/devices/0000:05:00.0/class", "0x070103\n"},
    {"sys/bus/pci/devices/0000:05:00.0/vendor", "0x1c00\n"},
    {"sys/bus/pci/devices/0000:05:00.0/device", "0x3050\n"},
    {"sys/bus/pci/devices/0000:05:00.0/resource",
     "0x00000000fe400000 0x00000000fe403fff 0x0000000000040200\n"
     "0x000000000000d010 0x000000000000d017 0x0000000000040101\n"
     "0x000000000000d000 0x000000000000d007 0x0000000000040101\n"
     "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"},
};

TTree Join(TTree A, const TTree& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

struct TScanCase {
    const char* Name;
    TTree Files;
    TExpected Ports;
};

const TScanCase ScanCases[] = {
    {"NoPortAtAll",
     {{"proc/ioports", "0000-0cf7 : PCI Bus 0000:00\n  03f8-03ff : serial\n0d00-ffff : PCI Bus 0000:00\n"},
      // A network card with an I/O region is not a printer port.
      {"sys/bus/pci/devices/0000:00:03.0/class", "0x020000\n"},
      {"sys/bus/pci/devices/0000:00:03.0/resource",
       "0x000000000000c000 0x000000000000c01f 0x0000000000040101\n"}},
     {Lpt2, Lpt1, Mda}},
    {"ParportDriverOnTheBoard",
     {{"proc/sys/dev/parport/default/spintime", "500\n"},
      {"proc/sys/dev/parport/parport0/base-addr", "888\t1912\n"},
      {"proc/ioports", "0000-0cf7 : PCI Bus 0000:00\n  0378-037a : parport0\n  037b-037f : parport0\n"
                       "  0778-077a : parport0\n"}},
     {Lpt2, {0x378, "legacy LPT1; parport0"}, Mda}},
    // Address order, whatever the order of the devices: the card at 0xC000 comes before 0xD010.
    // A serial card (class 0x0700) with an I/O region stays out.
    {"PcieCards",
     Join(PcieCard,
          {{"sys/bus/pci/devices/0000:07:00.0/class", "0x070100\n"},
           {"sys/bus/pci/devices/0000:07:00.0/resource", "0x000000000000c000 0x000000000000c007 0x101\n"},
           {"sys/bus/pci/devices/0000:06:00.0/class", "0x070002\n"},
           {"sys/bus/pci/devices/0000:06:00.0/resource", "0x000000000000e000 0x000000000000e007 0x101\n"}}),
     {Lpt2, Lpt1, Mda, {0xC000, "PCI 0000:07:00.0"}, {0xD010, "PCI 0000:05:00.0 [1c00:3050]"}}},
    // lspci's names where the database is installed; another vendor's device 3050 and the
    // subsystem lines do not name it.
    {"CardNamedFromPciIds",
     Join(PcieCard, {{"usr/share/misc/pci.ids", "# pci.ids\n"
                                                "1bff  Other Vendor\n"
                                                "\t3050  Not This One\n"
                                                "1c00  Nanjing Qinheng Microelectronics Co., Ltd.\n"
                                                "\t2273  CH351 PCI Dual Serial Port Controller\n"
                                                "\t\t1c00 3050  Not a device line\n"
                                                "\t3050  CH382 PCIe Serial+Parallel Port\n"}}),
     {Lpt2,
      Lpt1,
      Mda,
      {0xD010, "PCI 0000:05:00.0 Nanjing Qinheng Microelectronics Co., Ltd. CH382 PCIe Serial+Parallel Port "
               "[1c00:3050]"}}},
    // A known vendor without the device gives the vendor's name alone: its devices end at the
    // class list, whose lines look like device lines.
    {"CardOfAKnownVendor",
     Join(PcieCard, {{"usr/share/misc/pci.ids", "1c00  Nanjing Qinheng Microelectronics Co., Ltd.\n"
                                                "\t2273  CH351 PCI Dual Serial Port Controller\n"
                                                "C 07  Communication controller\n"
                                                "\t3050  Not a device\n"}}),
     {Lpt2, Lpt1, Mda, {0xD010, "PCI 0000:05:00.0 Nanjing Qinheng Microelectronics Co., Ltd. [1c00:3050]"}}},
    {"CardDrivenByTheParportDriver",
     Join(PcieCard, {{"proc/sys/dev/parport/parport1/base-addr", "53264\t53248\n"},
                     {"proc/ioports", "d000-d007 : parport1\nd010-d017 : parport1\n"}}),
     {Lpt2, Lpt1, Mda, {0xD010, "parport1; PCI 0000:05:00.0 [1c00:3050]"}}},
    // Without the sysctl tree the lowest region of a parport's name is its base; the zeros that
    // an unprivileged reader sees name no port.
    {"IoPortsAlone",
     {{"proc/ioports", "03bc-03be : parport0\n07bc-07be : parport0\n0000-0000 : parport1\n"}},
     {Lpt2, Lpt1, {0x3BC, "legacy MDA LPT; parport0"}}},
    {"MalformedEntriesIgnored",
     {{"proc/sys/dev/parport/parport0/base-addr", "garbage\n"},
      {"proc/sys/dev/parport/parport1/base-addr", ""},
      {"proc/sys/dev/parport/parport2/base-addr", "889\t0\n"},
      {"proc/sys/dev/parport/parport3/base-addr", "99999999999999999999999\t0\n"},
      {"proc/sys/dev/parport/parport4/base-addr/x", "a directory\n"},
      {"proc/ioports", "zzzz-037f : parport5\n0500 : parport6\n0600-05ff : parport7\n0700-0702 : parport\n"
                       "0800-0802 : parport8 extra\n"},
      {"sys/bus/pci/devices/0000:01:00.0/class", "parallel\n"},
      {"sys/bus/pci/devices/0000:01:00.0/resource", "0xd010 0xd017 0x101\n"},
      {"sys/bus/pci/devices/0000:02:00.0/class", "0x070100\n"},
      {"sys/bus/pci/devices/0000:02:00.0/resource", "0xe000 0xe007\n0xzz 0xe017 0x101\n"},
      // Unassigned: the first I/O region has no address, so the card has no usable port, and
      // its later region is not taken in its place.
      {"sys/bus/pci/devices/0000:03:00.0/class", "0x070100\n"},
      {"sys/bus/pci/devices/0000:03:00.0/resource", "0x0 0x7 0x20000101\n0xe800 0xe807 0x101\n"},
      // Too small for the three registers.
      {"sys/bus/pci/devices/0000:04:00.0/class", "0x070100\n"},
      {"sys/bus/pci/devices/0000:04:00.0/resource", "0xf000 0xf001 0x101\n"},
      {"sys/bus/pci/devices/0000:05:00.0/class", "0x070100\n"},
      {"sys/bus/pci/devices/0000:05:00.0/vendor", "not hex\n"},
      {"sys/bus/pci/devices/0000:05:00.0/resource", "0xf800 0xf807 0x101\n"}},
     // A card with a good region but a bad id is still listed, by its address alone.
     {Lpt2, Lpt1, Mda, {0xF800, "PCI 0000:05:00.0"}}},
};

void PrintTo(const TScanCase& Case, std::ostream* Out) { *Out << Case.Name; }

class FindPortsTest : public testing::TestWithParam<TScanCase> {};

TEST_P(FindPortsTest, ListsEachBaseOnceWithItsSources)
{
    TScratchDir Root;
    for (const auto& [Path, Text] : GetParam().Files) {
        const std::filesystem::path File = std::filesystem::path(Root.Path()) / Path;
        std::filesystem::create_directories(File.parent_path());
        std::ofstream(File, std::ios::binary) << Text;
    }
    TExpected Found;
    for (const TFoundPort& Port : FindPorts(Root.Path())) Found.emplace_back(Port.Base, Port.Source);
    EXPECT_EQ(Found, GetParam().Ports);
}

INSTANTIATE_TEST_SUITE_P(Trees, FindPortsTest, testing::ValuesIn(ScanCases),
                         [](const testing::TestParamInfo<TScanCase>& Info) { return Info.param.Name; });

TEST(FindPorts, MissingRootGivesTheLegacyAddresses)
{
    TExpected Found;
    for (const TFoundPort& Port : FindPorts("/nonexistent/skarvello"))
        Found.emplace_back(Port.Base, Port.Source);
    EXPECT_EQ(Found, (TExpected{Lpt2, Lpt1, Mda}));
}

// A data register at Base as hardware has it: a latch that reads back what was written, with
// StuckHigh bits that always read 1; Present false: nothing there, every read 0xFF. Any
// access to another register is a fault: the control register carries the handshake.
class TFakePort : public TPortIO {
public:
    TFakePort(std::uint16_t Base, bool Present, std::uint8_t Latch = 0, std::uint8_t StuckHigh = 0)
        : Base(Base), Present(Present), Latch(Latch), StuckHigh(StuckHigh)
    {
    }
    std::uint8_t In(std::uint16_t Address) override
    {
        EXPECT_EQ(Address, Base);
        return Present ? static_cast<std::uint8_t>(Latch | StuckHigh) : 0xFF;
    }
    void Out(std::uint16_t Address, std::uint8_t Value) override
    {
        EXPECT_EQ(Address, Base);
        Latch = Value;
        ++Writes;
    }
    std::uint16_t Base;
    bool Present;
    std::uint8_t Latch, StuckHigh;
    int Writes = 0;
};

TEST(ProbePort, StateFromTheDataRegisterEcho)
{
    struct TCase {
        const char* Name;
        bool Present;
        std::uint8_t StuckHigh;
        TPortState Expected;
    } const Cases[] = {
        {"echoing latch", true, 0x00, TPortState::Answers},
        {"nothing there", false, 0x00, TPortState::NoAnswer},
        // Passes 0x55 but not 0xAA: one value alone would take it for a port.
        {"bit 0 stuck high", true, 0x01, TPortState::NoAnswer},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakePort Port(0xD010, C.Present, 0x3C, C.StuckHigh);
        EXPECT_EQ(ProbePort(Port, 0xD010), C.Expected);
        // What the register held before is written back, whatever the outcome.
        EXPECT_EQ(Port.Latch, C.Present ? 0x3C | C.StuckHigh : 0xFF);
    }
}

} // namespace
