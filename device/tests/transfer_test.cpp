// SPDX-License-Identifier: MIT
// Whole transfers: the bytes on the wire, the events, the file handling and the refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "device/framing.h"
#include "device/gdsend.h"
#include "device/simunit.h"
#include "recordingport.h"
#include "testsupport/childprocess.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"
#include "testsupport/sendfiles.h"

namespace {

// One call of the progress handler as the fixture records it. File number and percent arrive as
// std::uint8_t and are kept as int, because a stream would print the narrow type as a character.
struct TEvent {
    TGameDoctorAction Action;
    std::string FileName;
    int FileNumber;
    int Progress;
    // EXPECT_EQ needs this for single events and, through std::vector, for whole event lists; all
    // four fields take part.
    bool operator==(const TEvent&) const = default;
};

// Found by googletest through argument-dependent lookup, so it has to stay in the namespace of
// TEvent; without it a failed comparison would show raw bytes. The braces in int{E.Action} accept
// only a conversion that loses nothing.
std::ostream& operator<<(std::ostream& S, const TEvent& E)
{
    return S << "{" << int{E.Action} << ", " << E.FileName << ", " << E.FileNumber << ", " << E.Progress
             << "}";
}

void Append(std::vector<std::uint8_t>& To, const std::vector<std::uint8_t>& More)
{
    To.insert(To.end(), More.begin(), More.end());
}

// Each test gets its own directory, simulated unit and sender. The handler installed here turns
// callbacks into Events; a test that sets GD.OnProgress itself switches this recording off.
class Transfer : public testing::Test {
protected:
    Transfer() : GD(Unit)
    {
        // Capturing has to be on before the first transfer, since the tests compare Captured()
        // with the exact bytes expected on the wire.
        Unit.SetCapture(true);
        GD.OnProgress = [this](TGameDoctorAction A, std::string F, std::uint8_t N, std::uint8_t P) {
            Events.push_back({A, std::move(F), N, P});
        };
    }
    std::vector<int> Progresses() const
    {
        std::vector<int> P;
        for (const TEvent& E : Events)
            if (E.Action == gdaSending) P.push_back(E.Progress);
        return P;
    }

    TScratchDir Dir;
    // Unit must stay declared before GD: members are built in the order of declaration, and the
    // constructor hands Unit to GD.
    TSimulatedUnit Unit;
    TGameDoctor GD;
    std::vector<TEvent> Events;
};

// 8,388,608 bytes are 256 blocks of 32,768, so the whole stream and the percentages at chosen
// blocks can be worked out by hand.
TEST_F(Transfer, WorkedExample)
{
    const std::vector<std::uint8_t> Content = Pattern(8388608);
    const std::string Path = Dir.Write("racer.v64", Content);
    SendFile(GD, Path);

    // The stream opens with five bytes: four letters and the number of files. Each file then has
    // 15 bytes in front of its content: four of size, low byte first (8,388,608 is 0x00800000,
    // hence 00 00 80 00), and eleven of name.
    std::vector<std::uint8_t> Wire = Bytes("GD6R\x01");
    Append(Wire, {0x00, 0x00, 0x80, 0x00});
    Append(Wire, Bytes("RACER   V64"));
    Append(Wire, Content);
    // The vectors are compared inside EXPECT_TRUE and the length is reported, which tells a lost
    // or repeated byte from an altered one.
    EXPECT_TRUE(Unit.Captured() == Wire) << "captured " << Unit.Captured().size() << " bytes";

    // Two synchronisation events and one for each of the 256 blocks. This is an ASSERT because the
    // fixed indices below rely on the count.
    ASSERT_EQ(Events.size(), 258u);
    EXPECT_EQ(Events[0], (TEvent{gdaSynchronizing, Path, 1, 0}));
    EXPECT_EQ(Events[1], (TEvent{gdaSynchronized, Path, 1, 0}));
    for (std::size_t I = 2; I < Events.size(); ++I) {
        EXPECT_EQ(Events[I].Action, gdaSending);
        EXPECT_EQ(Events[I].FileName, Path);
        EXPECT_EQ(Events[I].FileNumber, 1);
    }
    const std::vector<int> P = Progresses();
    // Block numbers count from 1 and the percent is cut, not rounded: block 2 is 0.78 and gives 0,
    // block 3 is 1.17 and gives 1, block 255 is 99.6 and gives 99. Only the last block gives 100.
    const std::pair<int, int> AfterBlock[] = {{1, 0}, {2, 0}, {3, 1}, {128, 50}, {255, 99}, {256, 100}};
    for (const auto& [Block, Percent] : AfterBlock) EXPECT_EQ(P[Block - 1], Percent) << "block " << Block;
    EXPECT_TRUE(std::is_sorted(P.begin(), P.end()));
    EXPECT_EQ(Unit.Fault(), "");
}

TEST_F(Transfer, NoHandlerSendsTheSameBytes)
{
    const std::string A = Dir.Write("a.v64", Pattern(40000, 1)), B = Dir.Write("b.usa", Pattern(3, 2));
    SendFiles(GD, {A, B});
    // A copy is needed here: the next transfer starts the capture afresh, as the length checked at
    // the end shows, which counts one transfer and not two.
    const std::vector<std::uint8_t> WithHandler = Unit.Captured();
    GD.OnProgress = nullptr;
    SendFiles(GD, {A, B});
    EXPECT_EQ(Unit.Captured(), WithHandler);
    // The five opening bytes come once for the whole list, the 15 bytes of size and name once for
    // each file.
    EXPECT_EQ(Unit.Captured().size(), 5u + 15 + 40000 + 15 + 3);
}

struct TPercentCase {
    std::int64_t Position, Size;
    int Percent;
};

// Dividing first matters for the result: 53/100 has no exact binary form, so the quotient times
// 100 ends just under 53 and is cut to 52. Multiplying first would give exactly 53. With 50/100
// the quotient is exact and stays 50.
TEST(PercentSent, DividesBeforeMultiplyingInExtendedPrecision)
{
    const std::int64_t B = BlockSize;
    // B of B + 1 bytes is 99.997 percent and must show 99, so that 100 appears only when
    // everything is sent. The last row fixes an empty file at 0 in place of a division by zero.
    const TPercentCase Cases[] = {// 100 blocks: 53 and 59 give one less than the exact percent
                                  {53 * B, 100 * B, 52},
                                  {59 * B, 100 * B, 58},
                                  {50 * B, 100 * B, 50},
                                  {100 * B, 100 * B, 100},
                                  // one block; 32,769 bytes in two
                                  {B, B, 100},
                                  {B, B + 1, 99},
                                  {B + 1, B + 1, 100},
                                  // 8 MiB in 256 blocks
                                  {1 * B, 256 * B, 0},
                                  {2 * B, 256 * B, 0},
                                  {3 * B, 256 * B, 1},
                                  {128 * B, 256 * B, 50},
                                  {255 * B, 256 * B, 99},
                                  {256 * B, 256 * B, 100},
                                  {1, 3, 33},
                                  {2147483647, 2147483647, 100},
                                  {0, 0, 0}};
    for (const auto& C : Cases)
        EXPECT_EQ(PercentSent(C.Position, C.Size), C.Percent) << C.Position << "/" << C.Size;
}

// Progress holds one percentage for each expected block, so comparing the lists checks the number
// of blocks too.
struct TBlockCase {
    std::size_t Size;
    std::vector<int> Progress;
};

TEST_F(Transfer, BlocksAndProgressOfFileSizes)
{
    // An empty file raises no sending event. For 65,636 bytes the blocks end at 32,768, 65,536 and
    // 65,636, which is 49.9, 99.8 and 100 percent, cut to 49, 99 and 100.
    const TBlockCase Cases[] = {{0, {}}, {32768, {100}}, {32769, {99, 100}}, {65536 + 100, {49, 99, 100}}};
    for (const TBlockCase& C : Cases) {
        // Events belongs to the fixture and would pile up over the cases; the unit needs no such
        // reset, since its file list and capture begin anew with each transfer.
        Events.clear();
        const std::string Path = Dir.Write("f" + std::to_string(C.Size), Pattern(C.Size));
        SendFile(GD, Path);
        EXPECT_EQ(Progresses(), C.Progress) << C.Size;
        ASSERT_EQ(Unit.Files().size(), 1u);
        EXPECT_EQ(Unit.Files()[0].Size, C.Size);
        EXPECT_EQ(Unit.Files()[0].Received, C.Size);
        // Holds for size 0 as well: the file still gets its 15 bytes of size and name, only no
        // content.
        EXPECT_EQ(Unit.Captured().size(), 5 + 15 + C.Size);
    }
}

TEST_F(Transfer, HundredBlockFileShowsThePercentDividedFirst)
{
    // With 100 blocks, block N is exactly N percent, so the loss from dividing first becomes
    // visible in a real transfer. The content plays no part, so a sparse file will do.
    SendFile(GD, Dir.Sparse("big.v64", 100 * BlockSize));
    const std::vector<int> P = Progresses();
    ASSERT_EQ(P.size(), 100u);
    EXPECT_EQ(P[49], 50);
    // Index 52 is block 53 and index 58 is block 59, the two values that come out differently: 53
    // shows as 52, 59 as 58.
    EXPECT_EQ(P[52], 52);
    EXPECT_EQ(P[58], 58);
    EXPECT_EQ(P[99], 100);
}

TEST_F(Transfer, TwoEntriesCarryTheirOwnNumbers)
{
    const std::string A = Dir.Write("one.v64", Pattern(40000, 1)), B = Dir.Write("two.v64", Pattern(10, 2));
    SendFiles(GD, {A, B});
    // Synchronisation happens once, under the name of the first file; the second file starts
    // straight with its block event. The first block of A is 32,768 of 40,000 bytes, 81.92
    // percent, cut to 81.
    const std::vector<TEvent> Expected = {{gdaSynchronizing, A, 1, 0},
                                          {gdaSynchronized, A, 1, 0},
                                          {gdaSending, A, 1, 81},
                                          {gdaSending, A, 1, 100},
                                          {gdaSending, B, 2, 100}};
    EXPECT_EQ(Events, Expected);
    // Index 4 is the count byte after the four letters.
    EXPECT_EQ(Unit.Captured()[4], 2);
    ASSERT_EQ(Unit.Files().size(), 2u);
    EXPECT_EQ(Unit.Files()[1].NameField, "TWO     V64");
}

TEST(EmptyList, NoEventNoPortAccess)
{
    // This port answers each read with 0 and records the accesses, so even a single status read
    // would show up in IO.Accesses.
    TRecordingPort IO([](std::uint16_t, std::uint64_t) -> std::uint8_t { return 0; });
    TGameDoctor GD(IO);
    int Events = 0;
    GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) { ++Events; };
    SendFiles(GD, {});
    EXPECT_EQ(Events, 0);
    EXPECT_TRUE(IO.Accesses.empty());
}

TEST(PackFileName, NameFieldTable)
{
    // The name is split at its first dot and put in upper case. The part before the dot is padded
    // to eight bytes but not cut, the rest follows, and the whole is cut or padded to eleven:
    // ADVENTURE takes nine bytes and leaves room for V6 only, while a.b.c keeps B.C as its
    // extension.
    const std::pair<const char*, const char*> Cases[] = {
        {"/images/racer.v64", "RACER   V64"},
        {"kart.usa", "KART    USA"},
        {"/images/ADVENTURE.V64", "ADVENTUREV6"},
        {"/images/WORLDRACER64.V64", "WORLDRACER6"},
        {"/images/README", "README     "},
        {"/images/a.b.c", "A       B.C"},
        {"/images/file.jpeg", "FILE    JPE"},
        {"/images/.v64", "        V64"},
        {"/images/x.", "X          "},
        {"rel/dir.v64/mario", "MARIO      "},
        {"C:\\IMAGES\\zelda.v64", "C:\\IMAGES\\Z"},       // a backslash is no separator here
        {"/images/caf\xc3\xa9.pal", "CAF\xc3\xa9   PAL"}, // bytes, not characters
        {"/images/", "           "},
    };
    for (const auto& [Path, Field] : Cases) {
        EXPECT_EQ(PackFileName(Path), Field) << Path;
        EXPECT_EQ(PackFileName(Path).size(), 11u);
    }
}

// Every file is opened and checked before the synchronisation: a refusal, whichever entry it
// is, names the file and the system's reason, and neither the port nor the handler sees anything.
TEST(Refusal, FileThatCannotBeOpenedLeavesThePortAlone)
{
    TScratchDir Dir;
    // Stands first in most of the lists, so that a sender which opened its files one at a time
    // would already have touched the port before meeting the bad entry.
    const std::string Good = Dir.Write("good.v64", Pattern(1000));
    const std::string Missing = Dir.File("missing.v64");
    // Opening a directory for reading succeeds on Linux, so the refusal cannot come from a failed
    // open() alone.
    const std::string Folder = Dir.MakeDirectory("folder.v64");
    const std::string Fifo = Dir.File("fifo.v64");
    // A FIFO with no writer: a blocking open would hang the transfer here.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Locked = Dir.Write("locked.v64", Pattern(10));
    ASSERT_EQ(::chmod(Locked.c_str(), 0), 0);
    // In the last case the line feed and the escape character must appear in the message as \x0A
    // and \x1B, so that a file name cannot steer the terminal that shows it.
    const struct {
        std::vector<std::string> Files;
        std::string Says;
    } Cases[] = {
        {{Missing}, "Cannot open file " + Missing + ": No such file or directory"},
        {{Good, Missing}, "Cannot open file " + Missing + ": No such file or directory"},
        {{Good, Folder}, "Cannot open file " + Folder + ": Is a directory"},
        {{Good, Fifo}, "Cannot open file " + Fifo + ": not a regular file"},
        {{Good, Locked}, "Cannot open file " + Locked + ": Permission denied"},
        {{Good, Missing + "\n\x1b[2J"},
         "Cannot open file " + Missing + "\\x0A\\x1B[2J: No such file or directory"},
    };
    for (const auto& C : Cases) {
        // Root opens a file whatever its mode: every case as a user would run it.
        const std::string Outcome = RunUnprivileged([&] {
            TRecordingPort IO([](std::uint16_t, std::uint64_t) -> std::uint8_t { return 0; });
            TGameDoctor GD(IO);
            int Events = 0;
            GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) { ++Events; };
            // Counted inside the function that is run unprivileged, so that both counts come from
            // the same process.
            const std::size_t FDs = OpenDescriptors();
            // Stays in place when no exception comes, and then fails the comparison below.
            std::string Message = "not refused";
            try {
                SendFiles(GD, C.Files);
            } catch (const EFOpenError& E) {
                Message = E.Message();
            }
            // Findings are appended to the message because the returned string is all that the
            // comparison outside gets to see; any addition makes it differ from Says.
            if (!IO.Accesses.empty() || Events != 0) Message += " (after port accesses or events)";
            if (OpenDescriptors() != FDs) Message += " (with a descriptor left open)";
            return Message;
        });
        EXPECT_EQ(Outcome, C.Says);
    }
}

// Kept open for the delivery, the file is read in plain blocking mode.
TEST(TransferFile, OpenedForReadingWithoutNonBlockingMode)
{
    TScratchDir Dir;
    const std::string Path = Dir.Write("a.z64", MakeImage(TByteOrder::Big, "OPENED              ", 4000));
    const TTransferFile File(Path, true);
    // F_GETFL may return further flags, hence the mask. O_RDONLY is 0 on Linux, so equality
    // demands both read-only access and a cleared O_NONBLOCK.
    EXPECT_EQ(::fcntl(File.Fd(), F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
    EXPECT_EQ(File.Size(), 4000);
    EXPECT_EQ(File.Order(), TByteOrder::Big);
    // The second constructor argument decides here: the same big-endian image counts as converted
    // with true and not with false.
    EXPECT_TRUE(File.Converted());
    EXPECT_FALSE(TTransferFile(Path, false).Converted());
}

TEST_F(Transfer, TimeoutStopsAtOnceAndClosesTheFile)
{
    const std::string Path = Dir.Write("stall.v64", Pattern(100000));
    // The blocks of this file end at 32,768, 65,536, 98,304 and 100,000, and two synchronisation
    // events come first. A stall after 40,000 content bytes therefore leaves one block event,
    // three in all. In the last row the sixth event is raised before the answer to the final byte
    // is awaited, so 100 percent is reported and the time-out still follows.
    const struct {
        const char* Where;
        std::uint64_t StallAfter;
        std::size_t Events;
    } Cases[] = {{"command", 2, 2},
                 {"header", 12, 2},
                 {"second block", 5 + 15 + 40000, 3},
                 {"last byte but one", 5 + 15 + 99998, 5},
                 {"last byte, left unacknowledged", 5 + 15 + 99999, 6}};
    for (const auto& C : Cases) {
        TSimulatedUnit Stalling(0x378, TSimMode::StallAfter, C.StallAfter);
        Stalling.SetCapture(true);
        TGameDoctor Link(Stalling);
        // Copies the recording handler of the fixture, so that the events of this separate sender
        // also land in Events.
        Link.OnProgress = GD.OnProgress;
        Events.clear();
        const std::size_t FDs = OpenDescriptors();
        EXPECT_THROW(SendFile(Link, Path), EPortTimeout) << C.Where;
        EXPECT_EQ(Events.size(), C.Events) << C.Where;
        // Only bytes the unit took are captured; the one left standing on the lines is not among
        // them.
        EXPECT_EQ(Stalling.Captured().size(), C.StallAfter) << C.Where;
        EXPECT_EQ(OpenDescriptors(), FDs) << C.Where;
    }
}

// A time-out after the synchronisation says how far the transfer got: the bytes put on the
// lines, the one the unit did not take included, as an interruption counts them, and the file.
TEST_F(Transfer, TimeoutSaysHowFarTheTransferGot)
{
    const std::string One = Dir.Write("one.v64", Pattern(40000)), Two = Dir.Write("two\x1b.v64", Pattern(10));
    // 40,045 bytes: the opening five, then 15 bytes plus content for each file.
    const std::uint64_t Total = 5 + 15 + 40000 + 15 + 10;
    // The byte the unit refuses decides which file is named. After 40,019 bytes that is byte
    // 40,020, the last of the first file; one byte later it is the first size byte of the second
    // file. A stall within the opening five bytes counts as file 1.
    const struct {
        std::uint64_t StallAfter;
        std::string File;
    } Cases[] = {{2, "file 1 of 2, " + One},
                 {5 + 15 + 39999, "file 1 of 2, " + One},
                 {5 + 15 + 40000, "file 2 of 2, " + Dir.Path() + "/two\\x1B.v64"},
                 {Total - 1, "file 2 of 2, " + Dir.Path() + "/two\\x1B.v64"}};
    for (const auto& C : Cases) {
        TSimulatedUnit Stalling(0x378, TSimMode::StallAfter, C.StallAfter);
        TGameDoctor Link(Stalling);
        try {
            SendFiles(Link, {One, Two});
            ADD_FAILURE() << C.StallAfter;
        } catch (const EPortTimeout& E) {
            // One more than StallAfter, for the byte put out but not taken; in the last case the
            // message therefore reads 40045 of 40045.
            EXPECT_EQ(E.Message(), "Error waiting for port response.\nafter " +
                                       std::to_string(C.StallAfter + 1) + " of " + std::to_string(Total) +
                                       " bytes (" + C.File + ")");
        }
    }
}

TEST_F(Transfer, TimeoutInSynchronisationComesBeforeSynchronized)
{
    TSimulatedUnit Absent(0x378, TSimMode::Absent);
    Absent.SetCapture(true);
    TGameDoctor Link(Absent);
    Link.OnProgress = GD.OnProgress;
    EXPECT_THROW(SendFile(Link, Dir.Write("a.v64", Pattern(10))), EPortTimeout);
    // Without an answer from the unit the first event stands alone: gdaSynchronized must wait for
    // a successful synchronisation.
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Action, gdaSynchronizing);
    EXPECT_TRUE(Absent.Captured().empty());
    EXPECT_TRUE(Absent.Files().empty());
}

TEST_F(Transfer, HandlerExceptionLeavesWithTheFileClosed)
{
    const std::string Path = Dir.Write("h.v64", Pattern(70000));
    GD.OnProgress = [](TGameDoctorAction A, std::string, std::uint8_t, std::uint8_t P) {
        // The first block of 70,000 bytes is 46 percent, so the exception comes at the first block
        // event, and exactly 32,768 bytes have been received by then.
        if (A == gdaSending && P > 40) throw Exception("stop");
    };
    const std::size_t FDs = OpenDescriptors();
    EXPECT_THROW(SendFile(GD, Path), Exception);
    EXPECT_EQ(OpenDescriptors(), FDs);
    EXPECT_EQ(Unit.Files()[0].Received, 32768u);
}

// A stop request ends the transfer before its next byte, or in the wait it is in, without
// another port access; the exception tells how far the transfer got.
TEST(StopFlag, StopsAtTheNextByteOrInTheWait)
{
    TScratchDir Dir;
    const std::vector<std::string> Files = {Dir.Write("one.v64", Pattern(100000, 1)),
                                            Dir.Write("two.v64", Pattern(7, 2))};
    const std::uint64_t Total = 5 + 15 + 100000 + 15 + 7;
    // A SetAfterEvents of 0 sets the flag before the call and -1 leaves it to the reads. The sixth
    // event is the fourth block of the first file, after which not even the size field of the
    // second may go out. With the flag set beforehand the synchronisation still completes, hence
    // two events and no byte sent.
    const struct {
        const char* Name;
        std::uint64_t StallAfter;    // 0: a unit that takes everything
        int SetAfterEvents;          // the flag is set in the handler of this event (1-based)
        std::uint64_t SetAfterReads; // or after this many reads of the stalled unit
        std::uint64_t Sent;          // put on the lines: a stalled unit did not take the last of them
        std::size_t Events;
    } Cases[] = {
        {"after the first block", 0, 3, 0, 5 + 15 + 32768, 3},
        {"after the last block of the first file", 0, 6, 0, 5 + 15 + 100000, 6},
        {"before the synchronisation", 0, 0, 0, 0, 2},
        {"while waiting on a stalled unit", 1000, -1, 5000, 1001, 2},
    };
    for (const auto& C : Cases) {
        TSimulatedUnit Unit(LPT1Base, C.StallAfter ? TSimMode::StallAfter : TSimMode::Unit, C.StallAfter);
        // The type that the language lets a signal handler write, as a real stop request would.
        volatile std::sig_atomic_t Stop = 0;
        std::size_t AccessesWhenSet = 0;
        // Passes accesses on to the simulated unit and counts them. A local class cannot reach the
        // variables of the function around it, so the flag and the counter come in by reference.
        struct TCounting : TPortIO {
            TPortIO& Inner;
            std::size_t Accesses = 0, Reads = 0, SetAfterReads;
            volatile std::sig_atomic_t& Flag;
            std::size_t& WhenSet;
            TCounting(TPortIO& I, std::size_t N, volatile std::sig_atomic_t& F, std::size_t& W)
                : Inner(I), SetAfterReads(N), Flag(F), WhenSet(W)
            {
            }
            std::uint8_t In(std::uint16_t A) override
            {
                ++Accesses;
                // The flag is raised before the read is passed on and the count already includes
                // this read, so it must be the very last access. With SetAfterReads at 0 this
                // never matches, because Reads is at least 1 here.
                if (++Reads == SetAfterReads) Flag = 1, WhenSet = Accesses;
                return Inner.In(A);
            }
            void Out(std::uint16_t A, std::uint8_t V) override { ++Accesses, Inner.Out(A, V); }
        } Port(Unit, C.SetAfterReads, Stop, AccessesWhenSet);
        TGameDoctor GD(Port);
        GD.StopFlag = &Stop;
        if (C.SetAfterEvents == 0) Stop = 1;
        int Events = 0;
        GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) {
            // The count at the moment of the request is kept for the comparison after the
            // transfer; one more access of any kind would fail it.
            if (++Events == C.SetAfterEvents) Stop = 1, AccessesWhenSet = Port.Accesses;
        };
        try {
            SendFiles(GD, Files);
            ADD_FAILURE() << C.Name << ": not interrupted";
        } catch (const EInterrupted& E) {
            EXPECT_EQ(E.Sent, C.Sent) << C.Name;
            EXPECT_EQ(E.Total, Total) << C.Name;
            EXPECT_EQ(E.Message(), "Interrupted after " + std::to_string(C.Sent) + " of " +
                                       std::to_string(Total) + " bytes");
        }
        EXPECT_EQ(static_cast<std::size_t>(Events), C.Events) << C.Name;
        // Left out when the flag was set before the call, since the accesses of the
        // synchronisation come after that.
        if (C.SetAfterEvents != 0) {
            EXPECT_EQ(Port.Accesses, AccessesWhenSet) << C.Name;
        }
        if (C.SetAfterReads != 0) {
            // The wait has to end at the read that raised the flag; running on to the time-out
            // would take more reads.
            EXPECT_EQ(Port.Reads, C.SetAfterReads) << C.Name; // not the wait's limit
        }
    }
}

// With no flag, or a flag that stays 0, nothing changes.
TEST_F(Transfer, FlagThatStaysClearChangesNothing)
{
    const std::string A = Dir.Write("a.v64", Pattern(40000, 1));
    SendFile(GD, A);
    const std::vector<std::uint8_t> Without = Unit.Captured();
    volatile std::sig_atomic_t Stop = 0;
    GD.StopFlag = &Stop;
    SendFile(GD, A);
    EXPECT_EQ(Unit.Captured(), Without);
}

// Refusals: nothing may reach the port, and no event is raised.
TEST(Refusal, TooManyEntriesOrTooLargeFiles)
{
    TScratchDir Dir;
    const std::string Small = Dir.Write("small.v64", Pattern(10));
    // The count travels in one byte, in which 256 would become 0. 2,147,483,648 is one more than a
    // signed 32-bit number holds, and 4,294,967,301 is 2^32 + 5, which cut to 32 bits would pass
    // for a file of 5 bytes.
    const struct {
        const char* Name;
        std::vector<std::string> Files;
        const char* Says;
    } Cases[] = {
        {"256 entries", std::vector<std::string>(256, Small), "Too many files for one transfer: 256"},
        {"2 GiB", {Dir.Sparse("huge.v64", 2147483648LL)}, "is too large for the unit: 2147483648 bytes"},
        {"4 GiB + 5 would wrap to 5", {Small, Dir.Sparse("wrap.v64", 4294967301LL)}, "4294967301 bytes"},
    };
    for (const auto& C : Cases) {
        TRecordingPort IO([](std::uint16_t, std::uint64_t) -> std::uint8_t { return 0; });
        TGameDoctor GD(IO);
        int Events = 0;
        GD.OnProgress = [&](TGameDoctorAction, std::string, std::uint8_t, std::uint8_t) { ++Events; };
        try {
            SendFiles(GD, C.Files);
            ADD_FAILURE() << C.Name << ": not refused";
        } catch (const Exception& E) {
            // Only a part is looked for, since the size messages also carry the path, which
            // differs from run to run.
            EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
        }
        EXPECT_TRUE(IO.Accesses.empty()) << C.Name;
        EXPECT_EQ(Events, 0) << C.Name;
    }
}

TEST(Refusal, LimitsThemselvesAreAccepted)
{
    TScratchDir Dir;
    {
        TSimulatedUnit Unit;
        TGameDoctor GD(Unit);
        // 255 is the largest number the count byte can hold. The same empty file serves for each
        // entry, so only the 15 bytes of size and name go out for each.
        SendFiles(GD, std::vector<std::string>(255, Dir.Write("empty.v64", "")));
        EXPECT_EQ(Unit.Files().size(), 255u);
        EXPECT_EQ(Unit.Fault(), "");
    }
    {
        // Cut short after the size field: its bytes are all that matters here.
        TSimulatedUnit Unit(0x378, TSimMode::StallAfter, 9);
        Unit.SetCapture(true);
        TGameDoctor GD(Unit);
        EXPECT_THROW(SendFile(GD, Dir.Sparse("max.v64", 2147483647LL)), EPortTimeout);
        const std::vector<std::uint8_t> Size(Unit.Captured().begin() + 5, Unit.Captured().end());
        // 2,147,483,647 is 0x7FFFFFFF, low byte first.
        EXPECT_EQ(Size, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));
    }
}

// The file changes under the sender: exactly the announced size goes out, and a file written
// meanwhile fails the transfer, never a loop; one renamed over or unlinked still goes out whole,
// from the descriptor opened first.
TEST_F(Transfer, FileChangedWhileSending)
{
    // Different seeds give different content of equal length, so old and new data can be told
    // apart on the wire while the file size gives nothing away.
    const std::vector<std::uint8_t> Content = Pattern(100000), Other = Pattern(100000, 9);
    // Changes are made at the first block event, with 32,768 bytes already sent. Cut to 40,000,
    // the file still yields 7,232 bytes of its second block before the end is noticed. A grown
    // file delivers its old 100,000 bytes whole and is reported as changed all the same.
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Change;
        std::string Says; // empty: delivered whole; "~": the change message
        std::uint64_t Received;
        bool OldContentWhole = false; // the wire holds the content as it was opened, all of it
    } Cases[] = {
        {"truncated", [](const std::string& P) { ASSERT_EQ(::truncate(P.c_str(), 40000), 0); },
         " ended after 40000 of its 100000 bytes; it was changed while being sent", 40000},
        {"truncated to a block", [](const std::string& P) { ASSERT_EQ(::truncate(P.c_str(), 32768), 0); },
         " ended after 32768 of its 100000 bytes; it was changed while being sent", 32768},
        {"grown", [](const std::string& P) { ASSERT_EQ(::truncate(P.c_str(), 150000), 0); }, "~", 100000,
         true},
        {"overwritten in place",
         [&](const std::string& P) {
             // Opened without O_TRUNC, so the size never changes and the sender meets old data in
             // its first block and new data after it.
             const int Fd = ::open(P.c_str(), O_WRONLY);
             ASSERT_EQ(::write(Fd, Other.data(), Other.size()), 100000);
             ::close(Fd);
         },
         "~", 100000},
        {"overwritten, its times put back",
         [&](const std::string& P) {
             struct stat Before {};
             ASSERT_EQ(::stat(P.c_str(), &Before), 0);
             const int Fd = ::open(P.c_str(), O_WRONLY);
             ASSERT_EQ(::write(Fd, Other.data(), Other.size()), 100000);
             // Puts the access and modification times back. The call itself moves the
             // status-change time, which cannot be set this way, so a check of size and
             // modification time alone would miss this case.
             const timespec Times[2] = {Before.st_atim, Before.st_mtim};
             ASSERT_EQ(::futimens(Fd, Times), 0);
             ::close(Fd);
         },
         "~", 100000},
        {"renamed over",
         [&](const std::string& P) {
             // Only the directory entry is replaced; the open descriptor keeps the old file alive,
             // and its content goes out whole. Unlinking works the same way.
             ASSERT_EQ(::rename(Dir.Write("new.v64", Other).c_str(), P.c_str()), 0);
         },
         "", 100000, true},
        {"unlinked", [](const std::string& P) { ASSERT_EQ(::unlink(P.c_str()), 0); }, "", 100000, true},
    };
    for (const auto& C : Cases) {
        // Written anew for each case, since the one before may have cut, replaced or removed the
        // file.
        const std::string Path = Dir.Write("moving.v64", Content);
        bool Changed = false;
        GD.OnProgress = [&](TGameDoctorAction A, std::string, std::uint8_t, std::uint8_t) {
            // Changed keeps the action to the first block event; a later repeat would fail, for
            // instance on a file already unlinked.
            if (A == gdaSending && !Changed) C.Change(Path), Changed = true;
        };
        std::string Message;
        try {
            SendFile(GD, Path);
        } catch (const Exception& E) {
            Message = E.Message();
        }
        // Three outcomes: the fixed message about a change, the message about an early end with
        // the path in front, or no exception, which leaves Message empty.
        if (C.Says == "~")
            EXPECT_EQ(Message,
                      Path + " changed while it was being sent; the unit has an incomplete or mixed copy")
                << C.Name;
        else
            EXPECT_EQ(Message, C.Says.empty() ? "" : "File " + Path + C.Says) << C.Name;
        // Holds after a failed transfer too: the next one starts the unit's file list again.
        ASSERT_EQ(Unit.Files().size(), 1u);
        EXPECT_EQ(Unit.Files()[0].Size, 100000u) << C.Name;
        EXPECT_EQ(Unit.Files()[0].Received, C.Received) << C.Name;
        // Content starts at offset 20, after 5 + 15 bytes. The truncated cases match as far as
        // they go and fail on the length; the overwritten ones have the length and fail on the
        // bytes. Received never exceeds the size of Content, so the end iterator stays in range.
        EXPECT_EQ(C.OldContentWhole,
                  std::equal(Unit.Captured().begin() + 20, Unit.Captured().end(), Content.begin(),
                             Content.begin() + static_cast<std::ptrdiff_t>(C.Received)) &&
                      Unit.Captured().size() == 20 + Content.size())
            << C.Name;
    }
}

} // namespace
