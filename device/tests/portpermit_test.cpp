// SPDX-License-Identifier: MIT
// Which bases a user may have granted, and the administrator's list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "device/portpermit.h"
#include "testsupport/scratchdir.h"

namespace {

// Checks who is let through to which port base, and when the list file is believed. Permission
// builds a TPortPermission from fixed lists, so PortRefusal runs without scanning the machine or
// reading its real list. ReadPortList is tested apart, on files whose owner and mode vary along
// with those of their directory.
TPortPermission Permission(bool Root, std::vector<std::uint16_t> Found, std::vector<std::uint16_t> Listed)
{
    TPortPermission P;
    P.Root = Root;
    P.Found = [Found] { return Found; };
    P.Listed = [Listed] { return Listed; };
    return P;
}

TEST(PortRefusal, AUserGetsOnlyPrinterPorts)
{
    const struct {
        std::uint16_t Base;
        bool Root;
        bool Allowed;
    } Cases[] = {
        {0x378, false, true},  {0x278, false, true},  {0x3BC, false, true},
        {0xD010, false, true}, // found by the scan
        {0xE800, false, true}, // listed by the administrator
        {0xCF8, false, false}, // PCI configuration, and the reset register after it
        {0x1F0, false, false}, // the disk controller
        {0xD020, false, false}, {0xCF8, true, true}, {0x1F0, true, true},
    };
    for (const auto& C : Cases) {
        // Both lists stay the same for each case: 0xD010 passes by the first alone and 0xE800 by
        // the second alone, while 0xD020 is in neither and is refused.
        const std::optional<std::string> Refused =
            PortRefusal(C.Base, Permission(C.Root, {0x378, 0xD010}, {0xE800}));
        EXPECT_EQ(!Refused.has_value(), C.Allowed) << std::hex << C.Base << " root " << C.Root;
        if (Refused) {
            // A refusal has to point to both ways out, the command that shows the ports and the
            // list file.
            EXPECT_NE(Refused->find("skarvello-cli ports"), std::string::npos) << *Refused;
            EXPECT_NE(Refused->find("/etc/skarvello/ports"), std::string::npos) << *Refused;
        }
    }
}

TEST(PortRefusal, TheBoardsPortsNeedNoScan)
{
    TPortPermission P;
    // Throws if called, so an answer that depended on the scan or the list would not come back as
    // a plain permission.
    P.Found = [] () -> std::vector<std::uint16_t> { throw std::logic_error("scanned"); };
    P.Listed = P.Found;
    EXPECT_FALSE(PortRefusal(0x378, P));
    EXPECT_FALSE(PortRefusal(0x3BC, P));
}

// The list counts only where no user could have written it. The test runs as root, which can
// give the file and its directory to another owner.
TEST(PortList, ReadOnlyFromAFileOfRootsThatOthersCannotWrite)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own and give away the fixture";
    const struct {
        const char* Name;
        uid_t FileOwner;
        mode_t FileMode;
        uid_t DirOwner;
        mode_t DirMode;
        bool Read;
    } Cases[] = {
        {"root's, 0644", 0, 0644, 0, 0755, true},
        {"a user's", 65534, 0644, 0, 0755, false},
        {"writable by others", 0, 0646, 0, 0755, false},
        {"in a user's directory", 0, 0644, 65534, 0755, false},
        {"in a directory others can write", 0, 0644, 0, 0777, false},
        {"writable by root's group", 0, 0664, 0, 0755, false},
        {"in a directory root's group can write", 0, 0644, 0, 0775, false},
    };
    for (const auto& C : Cases) {
        TScratchDir Dir;
        const std::string Sub = Dir.MakeDirectory("etc");
        // Covers the syntax too: comments, leading blanks and lower-case hex are accepted, lpt2
        // becomes 0x278, and 0x1F1 and bogus are dropped without spoiling the other lines.
        const std::string File = Dir.Write("etc/ports", "# cards\n0xE800\n 0xd010  # the second card\n"
                                                          "0x1F1\nbogus\nlpt2\n");
        ASSERT_EQ(::chown(File.c_str(), C.FileOwner, 0), 0);
        // An explicit chmod gives the exact mode, whatever the umask was when the file was
        // created.
        ASSERT_EQ(::chmod(File.c_str(), C.FileMode), 0);
        ASSERT_EQ(::chown(Sub.c_str(), C.DirOwner, 0), 0);
        ASSERT_EQ(::chmod(Sub.c_str(), C.DirMode), 0);
        // A file that fails the ownership test yields nothing at all, not a part of its entries.
        const std::vector<std::uint16_t> Expected =
            C.Read ? std::vector<std::uint16_t>{0xE800, 0xD010, 0x278} : std::vector<std::uint16_t>{};
        EXPECT_EQ(ReadPortList(File), Expected) << C.Name;
    }
    EXPECT_TRUE(ReadPortList("/nonexistent/ports").empty());
}

} // namespace
