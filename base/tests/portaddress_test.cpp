// SPDX-License-Identifier: MIT
#include "base/portaddress.h"

#include <gtest/gtest.h>

// A Base of {} expects the text to be refused. The edges come in pairs: 0x100 and 0xFFF8 are taken
// while 0xFC and 0xFFFC are not. The 0x prefix is required, and nothing may follow the digits, not
// even a blank.
TEST(PortAddress, ParsesNamesAndCardAddresses)
{
    struct TCase {
        const char* Text;
        std::optional<std::uint16_t> Base;
    };
    const TCase Cases[] = {
        {"lpt1", 0x378},  {"LPT2", 0x278},    {"0xD010", 0xD010}, {"0xe800", 0xE800},
        {"0x100", 0x100}, {"0xFFF8", 0xFFF8}, {"0xFFFC", {}},     {"0xFC", {}},
        {"0xD011", {}},   {"0x10000", {}},    {"0x", {}},         {"D010", {}},
        {"0xD010 ", {}},  {"lpt3", {}},       {"", {}},           {"0x-378", {}},
    };
    for (const TCase& C : Cases) EXPECT_EQ(ParsePortAddress(C.Text), C.Base) << C.Text;
}

TEST(PortAddress, FormatsFourUpperCaseDigits)
{
    EXPECT_EQ(FormatPortAddress(0x378), "0x0378");
    EXPECT_EQ(FormatPortAddress(0xD010), "0xD010");
    EXPECT_EQ(ParsePortAddress(FormatPortAddress(0xE800)), 0xE800);
}

// What the window hands the helper is read back as the same port.
TEST(PortAddress, PortOptionNamesTheLegacyPortsAndReadsBack)
{
    const struct {
        std::uint16_t Base;
        // Only the two legacy bases come back as names. 0x3BC has no name here, so it must take
        // the padded form "0x03BC", which the parser has to accept as well.
        const char* Option;
    } Cases[] = {{LPT1Base, "lpt1"}, {LPT2Base, "lpt2"}, {0x3BC, "0x03BC"}, {0xD010, "0xD010"}};
    for (const auto& C : Cases) {
        EXPECT_EQ(PortOption(C.Base), C.Option);
        EXPECT_EQ(ParsePortAddress(PortOption(C.Base)), C.Base) << C.Option;
    }
}
