// SPDX-License-Identifier: MIT
// Images in the other byte orders, converted to the unit's order while they are sent.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/gdsend.h"
#include "device/simunit.h"
#include "recordingport.h"
#include "testsupport/childprocess.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"
#include "testsupport/sendfiles.h"

namespace {

// Sends image files through a TGameDoctor to a simulated unit and compares the SHA-256 of what
// arrived with sums taken outside the code under test. The expected bytes come from child
// processes, dd for the swap and sha256sum for the sums, so an error in the conversion can't hide
// in its own reference. Two tests cover files that must be converted and files that must arrive as
// they are. The last one puts a recording port in the unit's place, to show that a refusal comes
// before the first access. Each send gets a new unit or port, so counts and indexes start from
// nothing.
std::string Sha256Sum(const std::string& Path)
{
    const TRunResult R = RunProgram("sha256sum", {Path});
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    // The sum is the first 64 characters, and the file name after it is cut off. Empty output
    // gives an empty string, not an exception.
    return R.Out.substr(0, 64);
}

// The unit's order made by dd, not by the code under test: every 16-bit word's bytes exchanged.
std::string DdSwab(const std::string& Path)
{
    const std::string Out = Path + ".swab";
    const TRunResult R = RunProgram("dd", {"if=" + Path, "of=" + Out, "conv=swab", "status=none"});
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    return Out;
}

// The 32-bit little-endian order, from the cartridge's: each word's four bytes reversed.
std::vector<std::uint8_t> Reversed32(std::vector<std::uint8_t> Image)
{
    // Adding to K, not subtracting from size(), keeps an image shorter than 4 bytes from wrapping
    // round. Up to three bytes after the last whole word stay as they are.
    for (std::size_t K = 0; K + 4 <= Image.size(); K += 4) {
        std::swap(Image[K], Image[K + 3]);
        std::swap(Image[K + 1], Image[K + 2]);
    }
    return Image;
}

TEST(UnitOrder, ConvertedImagesMatchAnIndependentSwap)
{
    TScratchDir Dir;
    // Block-sized, crossing block ends, and the shortest image.
    for (std::size_t Size : {100000u, 65536u, 4u}) {
        const std::vector<std::uint8_t> Big = MakeImage(TByteOrder::Big, "CONVERSION TEST     ", Size);
        const std::string Z = Dir.Write("game.z64", Big);
        const std::string N = Dir.Write("game.n64", Reversed32(Big));
        // One sum serves both files, as they hold the same image: a word ABCD is ABCD in the z64
        // and DCBA in the n64, and both must arrive as BADC.
        const std::string Expected = Sha256Sum(DdSwab(Z));

        TSimulatedUnit Unit;
        TGameDoctor GD(Unit);
        SendFiles(GD, {Z, N}, true);
        const auto Files = Unit.Files();
        // Fatal, because Files[0] and Files[1] are read below.
        ASSERT_EQ(Files.size(), 2u);
        for (const auto& F : Files) {
            EXPECT_EQ(F.Sha256, Expected) << F.NameField << " " << Size;
            EXPECT_EQ(F.Size, Size);
            EXPECT_EQ(F.Received, Size);
        }
        EXPECT_EQ(Files[0].NameField, "GAME    Z64");
        EXPECT_EQ(Files[1].NameField, "GAME    N64");
        EXPECT_EQ(Unit.Fault(), "");
    }
}

TEST(UnitOrder, OtherFilesAndTheSwitchedOffConversionLeaveBytesAlone)
{
    TScratchDir Dir;
    // The sizes 4099, 70001 and 2 are not multiples of 4, yet these files must pass with
    // conversion on too: the size rule binds only images that need converting.
    const std::vector<std::string> Unchanged = {
        Dir.Write("game.v64", MakeImage(TByteOrder::Unit, "ALREADY IN ORDER    ", 70000)),
        Dir.Write("bios.bin", Pattern(4099)),
        Dir.Write("odd.v64", MakeImage(TByteOrder::Unit, "ALREADY IN ORDER    ", 70001)),
        Dir.Write("tiny", "\x80\x37"),
    };
    // 70002 leaves 2 over when divided by 4, which is no obstacle while conversion is off.
    const std::vector<std::string> Foreign = {
        Dir.Write("game.z64", MakeImage(TByteOrder::Big, "NOT CONVERTED       ", 70000)),
        Dir.Write("game.n64", MakeImage(TByteOrder::Little, "NOT CONVERTED       ", 70000)),
        Dir.Write("odd.z64", MakeImage(TByteOrder::Big, "NOT CONVERTED       ", 70002)),
    };
    const struct {
        bool Convert;
        std::vector<std::string> Files;
    } Cases[] = {{true, Unchanged}, {false, Unchanged}, {false, Foreign}};
    for (const auto& C : Cases) {
        TSimulatedUnit Unit;
        TGameDoctor GD(Unit);
        SendFiles(GD, C.Files, C.Convert);
        const auto Files = Unit.Files();
        // Sums are paired by index below, so the unit must hold as many files as were sent, in the
        // same order.
        ASSERT_EQ(Files.size(), C.Files.size());
        for (std::size_t I = 0; I < Files.size(); ++I)
            EXPECT_EQ(Files[I].Sha256, Sha256Sum(C.Files[I])) << C.Files[I] << " convert " << C.Convert;
    }
}

// Refused before anything reaches the port, whichever entry it is.
TEST(UnitOrder, ImageOfAnOddSizeIsRefusedBeforeAnyPortAccess)
{
    TScratchDir Dir;
    // 1000 is a multiple of 4, so this file alone could be converted. Sent ahead of a bad one, it
    // shows that the whole list is checked before its first file goes out.
    const std::string Good = Dir.Write("good.z64", MakeImage(TByteOrder::Big, "GOOD                ", 1000));
    const struct {
        std::string Path;
        const char* Order;
        std::size_t Size;
    } Cases[] = {
        {Dir.Write("odd.z64", MakeImage(TByteOrder::Big, "ODD SIZE            ", 100002)),
         "cartridge's big-endian byte order (z64)", 100002},
        {Dir.Write("odd.n64", MakeImage(TByteOrder::Little, "ODD SIZE            ", 100001)),
         "32-bit little-endian byte order (n64)", 100001},
    };
    for (const auto& C : Cases) {
        for (const std::vector<std::string>& List : {std::vector<std::string>{C.Path}, {Good, C.Path}}) {
            TRecordingPort IO([](std::uint16_t, std::uint64_t) -> std::uint8_t { return 0; });
            TGameDoctor GD(IO);
            int Events = 0;
            GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) { ++Events; };
            try {
                SendFiles(GD, List, true);
                // Without this, a send that returns normally would skip the message check
                // unnoticed.
                ADD_FAILURE() << C.Path << ": not refused";
            } catch (const Exception& E) {
                EXPECT_EQ(E.Message(), "File " + C.Path + " is in the " + C.Order +
                                           " but cannot be converted to the unit's order: its size, " +
                                           std::to_string(C.Size) + " bytes, is not a multiple of 4");
            }
            EXPECT_TRUE(IO.Accesses.empty()) << C.Path;
            // Progress must not be reported either, not even for the good file at the head of the
            // list.
            EXPECT_EQ(Events, 0);
        }
    }
}

} // namespace
