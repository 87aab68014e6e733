// SPDX-License-Identifier: MIT
// Register-level behaviour of the link: synchronisation, toggle handshake, waits, port choice.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "device/gdsend.h"
#include "device/handshake.h"
#include "device/simunit.h"
#include "recordingport.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"
#include "testsupport/sendfiles.h"

namespace {

// Control reads answered from a list, the last value repeated once the list runs out.
TRecordingPort::TAnswer Reads(std::vector<std::uint8_t> Values)
{
    // Values is captured by copy, since the answer function is called long after the parameter is
    // gone. N counts reads from 0. The list must hold at least one value: with none, size() - 1
    // wraps round and the index is out of range.
    return [Values](std::uint16_t, std::uint64_t N) {
        // With {0x04, 0x06}, read 0 gives 0x04 and reads 1, 2, 3 and on give 0x06, so a list can
        // end in the value a stuck line would show.
        return Values[std::min<std::size_t>(N, Values.size() - 1)];
    };
}

// The parameter is the data register's address; the control register's is derived from it, two
// above.
class SyncOrder : public testing::TestWithParam<std::uint16_t> {};

TEST_P(SyncOrder, ExactRegisterSequence)
{
    const std::uint16_t D = GetParam();
    const std::uint16_t C = D + 2;
    // The unit is slow once: the first wait sees select-in high twice before it drops.
    TRecordingPort IO(Reads({0x0C, 0x0C, 0x04, 0x08, 0x04, 0x08, 0x04}));
    THandshake HS(IO, D);
    HS.SyncDevice();
    // There are five waits on select-in (0x08): low after the opening 0x00, then high and low
    // again around 0xAA, and the same around 0x55. The first takes three reads and the others one
    // each, which uses up the seven values exactly. Each sync byte is on the data lines before
    // initialise (0x04) falls, because the unit latches it on that edge.
    const std::vector<TPortAccess> Expected = {Wr(D, 0x00), Wr(C, 0x04), Rd(C, 0x0C), Rd(C, 0x0C),
                                               Rd(C, 0x04), Wr(D, 0xAA), Wr(C, 0x00), Rd(C, 0x08),
                                               Wr(C, 0x04), Rd(C, 0x04), Wr(D, 0x55), Wr(C, 0x00),
                                               Rd(C, 0x08), Wr(C, 0x04), Rd(C, 0x04)};
    // The whole log is compared, so one extra read, or a data write after its control write
    // instead of before, fails the test.
    EXPECT_EQ(IO.Accesses, Expected);
}

INSTANTIATE_TEST_SUITE_P(Ports, SyncOrder, testing::Values(0x378, 0x278, 0xD010));

// One call of SendBytes: what the control register answers, the bytes to send and the exact
// accesses that must follow.
struct TToggleCase {
    const char* Name;
    // The first value tells the phase (the strobe, bit 0); those after it answer the waits for the
    // acknowledge (bit 1) before each byte.
    std::vector<std::uint8_t> ControlReads;
    std::vector<std::uint8_t> Data;
    // It ends with the last byte's control write: SendBytes does not wait for that byte's own
    // acknowledge, which is left to the next call or to WaitAcknowledge.
    std::vector<TPortAccess> Expected;
};
// Named by its case, so that test names stay the same from run to run.
void PrintTo(const TToggleCase& C, std::ostream* Out) { *Out << C.Name; }

class Toggle : public testing::TestWithParam<TToggleCase> {};

TEST_P(Toggle, PhaseFromControlRegister)
{
    const TToggleCase& T = GetParam();
    TRecordingPort IO(Reads(T.ControlReads));
    THandshake HS(IO, 0x378);
    // In the count-zero case the vector is empty and data() may be null, so the pointer must not
    // be followed when the count is 0.
    HS.SendBytes(T.Data.data(), static_cast<std::int32_t>(T.Data.size()));
    EXPECT_EQ(IO.Accesses, T.Expected);
}

// In PhaseB, 0x05 shows the strobe high, so the wait is for bit 1 high (0x07) and the byte goes
// out with the strobe turned low, 0x04. In AlternatesWithinOneCall the last read is 0x05 although
// 0x04 was written before it: bit 1 is low, as awaited, and 0x05 is written next. The phase is
// thus read once per call and then tracked, not taken again from later reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, Toggle,
    testing::Values(TToggleCase{"CountZeroStillReadsPhase", {0x04}, {}, {Rd(0x37A, 0x04)}},
                    TToggleCase{"PhaseA",
                                {0x04, 0x04},
                                {0x47},
                                {Rd(0x37A, 0x04), Rd(0x37A, 0x04), Wr(0x378, 0x47), Wr(0x37A, 0x05)}},
                    TToggleCase{"PhaseB",
                                {0x05, 0x07},
                                {0x47},
                                {Rd(0x37A, 0x05), Rd(0x37A, 0x07), Wr(0x378, 0x47), Wr(0x37A, 0x04)}},
                    TToggleCase{"WaitsForAcknowledge",
                                {0x04, 0x06, 0x06, 0x04},
                                {0x11},
                                {Rd(0x37A, 0x04), Rd(0x37A, 0x06), Rd(0x37A, 0x06), Rd(0x37A, 0x04),
                                 Wr(0x378, 0x11), Wr(0x37A, 0x05)}},
                    TToggleCase{"AlternatesWithinOneCall",
                                {0x04, 0x04, 0x07, 0x05},
                                {0x01, 0x02, 0x03},
                                {Rd(0x37A, 0x04), Rd(0x37A, 0x04), Wr(0x378, 0x01), Wr(0x37A, 0x05),
                                 Rd(0x37A, 0x07), Wr(0x378, 0x02), Wr(0x37A, 0x04), Rd(0x37A, 0x05),
                                 Wr(0x378, 0x03), Wr(0x37A, 0x05)}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A unit that acknowledges at once: bit 1 follows the strobe bit last written.
TEST(Toggle, TwoOneByteCallsAfterSyncContinueTheAlternation)
{
    std::uint8_t Control = 0x00;
    // A port that works out its answer from the last control write, where a fixed list would have
    // to foresee each read of the synchronisation as well.
    struct TEcho : TPortIO {
        std::uint8_t& C;
        std::vector<TPortAccess> Log;
        explicit TEcho(std::uint8_t& R) : C(R) {}
        // A control value of 0x00 reads as 0x08, 0x04 as 0x04 and 0x05 as 0x07. The address is
        // logged but does not change the answer, so a read of a wrong register shows up in the log
        // comparison.
        std::uint8_t In(std::uint16_t A) override
        {
            // select-in follows the initialise line inverted, acknowledge follows the strobe
            const std::uint8_t V = (C & 0x05) | ((C & 1) << 1) | ((C & 4) ? 0 : 8);
            Log.push_back(Rd(A, V));
            return V;
        }
        void Out(std::uint16_t A, std::uint8_t V) override
        {
            if (A == 0x37A) C = V;
            Log.push_back(Wr(A, V));
        }
    } IO(Control);
    THandshake HS(IO, 0x378);
    HS.SyncDevice();
    // The synchronisation has its own test; the log starts afresh so that it holds the two sends
    // alone.
    IO.Log.clear();
    const std::uint8_t A = 0x12, B = 0x34;
    HS.SendBytes(&A, 1);
    // The second call has no memory of the first to rely on: it reads 0x07, finds the strobe high,
    // waits for bit 1 high and writes 0x04. Starting again from a fixed phase would repeat 0x05,
    // and with no toggle the unit would not see a byte.
    HS.SendBytes(&B, 1);
    const std::vector<TPortAccess> Expected = {Rd(0x37A, 0x04), Rd(0x37A, 0x04), Wr(0x378, 0x12),
                                               Wr(0x37A, 0x05), Rd(0x37A, 0x07), Rd(0x37A, 0x07),
                                               Wr(0x378, 0x34), Wr(0x37A, 0x04)};
    EXPECT_EQ(IO.Log, Expected);
}

// The last byte's acknowledge: bit 1 must come to equal the strobe bit, as for a next byte.
TEST(LastAcknowledge, WaitsForBitOneToEqualTheStrobe)
{
    // The first read in each list gives the strobe to compare with; the wait begins at the second.
    // That is why an acknowledge already in place still costs two reads.
    const struct {
        const char* Name;
        std::vector<std::uint8_t> ControlReads;
        std::vector<TPortAccess> Expected;
    } Cases[] = {
        {"strobe high", {0x05, 0x05, 0x07}, {Rd(0x37A, 0x05), Rd(0x37A, 0x05), Rd(0x37A, 0x07)}},
        {"strobe low", {0x04, 0x06, 0x04}, {Rd(0x37A, 0x04), Rd(0x37A, 0x06), Rd(0x37A, 0x04)}},
        {"already there", {0x07}, {Rd(0x37A, 0x07), Rd(0x37A, 0x07)}},
    };
    for (const auto& C : Cases) {
        TRecordingPort IO(Reads(C.ControlReads));
        THandshake HS(IO, 0x378);
        HS.WaitAcknowledge();
        EXPECT_EQ(IO.Accesses, C.Expected) << C.Name;
    }
    // Both ways of being stuck: 0x05 has the strobe high and the acknowledge low, 0x06 the
    // reverse.
    for (std::uint8_t Stuck : {0x05, 0x06}) {
        TRecordingPort IO(Reads({Stuck}), false);
        THandshake HS(IO, 0x378);
        EXPECT_THROW(HS.WaitAcknowledge(), EPortTimeout);
        // One read for the phase, then the full limit of reads for the wait: 4000001 in all.
        EXPECT_EQ(IO.Reads, 1u + PortTimeoutLimit);
        EXPECT_EQ(IO.Writes, 0u);
    }
}

// A transfer ends with that wait, after the last byte's control write and nothing else.
TEST(LastAcknowledge, EndsEveryTransfer)
{
    TScratchDir Dir;
    // With the strobe low after the synchronisation, 20 + 3 = 23 toggles leave it high and 20 + 4
    // = 24 leave it low, so the two sizes cover both phases of the final wait.
    for (std::size_t Size : {3u, 4u}) {
        TSimulatedUnit Unit;
        TLoggingPort IO(Unit);
        TGameDoctor GD(IO);
        SendFile(GD, Dir.Write("f.v64", Pattern(Size)));
        // 20 bytes of command and header: an odd size leaves the strobe high.
        const bool High = Size % 2 == 1;
        // The last three accesses are the final byte's control write, the phase read and a single
        // read of the wait, as the simulated unit acknowledges within the write itself.
        const std::vector<TPortAccess> Tail(IO.Accesses.end() - 3, IO.Accesses.end());
        const std::vector<TPortAccess> Expected = {
            Wr(0x37A, High ? 0x05 : 0x04), Rd(0x37A, High ? 0x07 : 0x04), Rd(0x37A, High ? 0x07 : 0x04)};
        EXPECT_EQ(Tail, Expected) << Size;
    }
}

// One bounded wait on a single bit. Limit is a number of reads, with 0 for no bound and a negative
// value for a time-out before the first read.
struct TWaitCase {
    const char* Name;
    bool Set; // WaitBitSet, else WaitBitClear
    std::int32_t Limit;
    std::int64_t FirstTrue; // 1-based read on which the condition first holds; 0: never
    bool Raises;
    std::uint64_t ExpectedReads;
};
// The test library finds this by argument-dependent lookup, so it has to stay in the namespace of
// its type.
void PrintTo(const TWaitCase& C, std::ostream* Out) { *Out << C.Name; }

class WaitBounds : public testing::TestWithParam<TWaitCase> {};

TEST_P(WaitBounds, CountsReadsNotTime)
{
    const TWaitCase& T = GetParam();
    // The two values are complements: 0x08 has the awaited bit alone and 0xF7 has all the others.
    // A wait that tested another bit, or the whole byte for zero, would end at the wrong read.
    const std::uint8_t Holds = T.Set ? 0x08 : 0xF7, Fails = T.Set ? 0xF7 : 0x08;
    TRecordingPort IO(
        [&](std::uint16_t, std::uint64_t N) {
            // N starts at 0 and FirstTrue at 1, hence the + 1: with FirstTrue 1 the condition
            // holds on read 0.
            return T.FirstTrue != 0 && N + 1 >= static_cast<std::uint64_t>(T.FirstTrue) ? Holds : Fails;
        },
        false);
    THandshake HS(IO, 0x378);
    auto Wait = [&] {
        if (T.Set)
            HS.WaitBitSet(0x37A, 0x08, T.Limit);
        else
            HS.WaitBitClear(0x37A, 0x08, T.Limit);
    };
    if (T.Raises) {
        // Caught by hand because the text is checked too: a bare wait gives the plain message,
        // without the lines that the synchronisation or a transfer adds.
        try {
            Wait();
            ADD_FAILURE() << "no time-out";
        } catch (const EPortTimeout& E) {
            EXPECT_STREQ(E.what(), "Error waiting for port response");
        }
    } else {
        EXPECT_NO_THROW(Wait());
    }
    EXPECT_EQ(IO.Reads, T.ExpectedReads);
    EXPECT_EQ(IO.Writes, 0u);
}

// The limit is inclusive: a condition that holds on read 4000000 is met, and one that would hold
// on read 4000001 times out after 4000000. The limit-zero cases come true at 5000000 and 6000000,
// beyond the usual limit, to show that no default bound steps in. The negative ones would hold on
// the first read, yet raise with none made.
INSTANTIATE_TEST_SUITE_P(Cases, WaitBounds,
                         testing::Values(TWaitCase{"SetOnLastAllowedRead", true, PortTimeoutLimit,
                                                   PortTimeoutLimit, false, 4000000},
                                         TWaitCase{"ClearOnLastAllowedRead", false, PortTimeoutLimit,
                                                   PortTimeoutLimit, false, 4000000},
                                         TWaitCase{"SetOneReadTooLate", true, PortTimeoutLimit,
                                                   PortTimeoutLimit + 1LL, true, 4000000},
                                         TWaitCase{"ClearNever", false, PortTimeoutLimit, 0, true, 4000000},
                                         TWaitCase{"SetAtOnce", true, PortTimeoutLimit, 1, false, 1},
                                         TWaitCase{"LimitOneNever", false, 1, 0, true, 1},
                                         TWaitCase{"LimitZeroIsUnbounded", true, 0, 6000000, false, 6000000},
                                         TWaitCase{"LimitZeroClear", false, 0, 5000000, false, 5000000},
                                         TWaitCase{"NegativeLimitRaisesWithoutReading", true, -1, 1, true, 0},
                                         TWaitCase{"NegativeLimitClear", false, -5, 1, true, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Choosing a base touches no register.
TEST(Port, ChoosingTheBaseDoesNoIO)
{
    TRecordingPort IO(Reads({0}));
    TGameDoctor GD(IO);
    EXPECT_EQ(GD.BaseAddress(), LPT1Base);
    // The list needs elements of one type, so 0xD010 is spelled as a std::uint16_t. LPT1Base comes
    // last to show that the default can be chosen again after another port.
    for (const std::uint16_t Base : {LPT2Base, std::uint16_t{0xD010}, LPT1Base}) {
        GD.SetBaseAddress(Base);
        EXPECT_EQ(GD.BaseAddress(), Base);
    }
    EXPECT_TRUE(IO.Accesses.empty());
}

// Every access of a whole transfer goes to the chosen port's data and control registers.
TEST(Port, ChoiceCarriesEveryAccess)
{
    TScratchDir Dir;
    const std::string File = Dir.Write("abc.v64", Bytes("abc"));
    // The first case makes no choice and the second chooses the default outright; both must use
    // the same registers.
    const struct {
        std::function<void(TGameDoctor&)> Choose;
        std::uint16_t Base;
    } Cases[] = {{[](TGameDoctor&) {}, 0x378},
                 {[](TGameDoctor& GD) { GD.SetBaseAddress(LPT1Base); }, 0x378},
                 {[](TGameDoctor& GD) { GD.SetBaseAddress(LPT2Base); }, 0x278},
                 {[](TGameDoctor& GD) { GD.SetBaseAddress(0xD010); }, 0xD010}};
    for (const auto& C : Cases) {
        TSimulatedUnit Unit(C.Base);
        TLoggingPort IO(Unit);
        TGameDoctor GD(IO);
        C.Choose(GD);
        SendFile(GD, File);
        // This stops the test on a mismatch, since the next line indexes the list.
        ASSERT_EQ(Unit.Files().size(), 1u) << C.Base;
        EXPECT_EQ(Unit.Files()[0].Received, 3u);
        for (const TPortAccess& A : IO.Accesses)
            EXPECT_TRUE(A.Address == C.Base || A.Address == C.Base + 2) << A;
    }
}

// A port with constant answers, on which the synchronisation has to fail, with the writes made up
// to that point and the conclusion drawn from the data register.
struct TSyncTimeoutCase {
    const char* Name;
    std::uint8_t ControlAlways;
    std::uint8_t DataReads;
    std::vector<TPortAccess> WritesBefore;
    TPortFinding Finding;
};
void PrintTo(const TSyncTimeoutCase& C, std::ostream* Out) { *Out << C.Name; }

class SyncTimeout : public testing::TestWithParam<TSyncTimeoutCase> {};

// After the limit the data register is read once: holding the byte last written, it shows a
// port there whose unit is silent; anything else, an address with no port behind it.
TEST_P(SyncTimeout, GivesUpAfterLimitReadsAndTellsWhatIsThere)
{
    const TSyncTimeoutCase& T = GetParam();
    std::vector<TPortAccess> Writes;
    // Reads are counted and not logged, as there are about four million of them in each case; the
    // writes are few and are kept in order.
    struct TWriteLog : TPortIO {
        const TSyncTimeoutCase& C;
        std::vector<TPortAccess>& W;
        std::uint64_t ControlReads = 0, DataReads = 0;
        TWriteLog(const TSyncTimeoutCase& Case, std::vector<TPortAccess>& L) : C(Case), W(L) {}
        std::uint8_t In(std::uint16_t A) override
        {
            // The comma counts the read before giving the answer. Any address but 0x378 is counted
            // as the control register.
            if (A == 0x378) return ++DataReads, C.DataReads;
            return ++ControlReads, C.ControlAlways;
        }
        void Out(std::uint16_t A, std::uint8_t Value) override { W.push_back(Wr(A, Value)); }
    } IO(T, Writes);
    THandshake HS(IO, 0x378);
    try {
        HS.SyncDevice("choose another port");
        ADD_FAILURE() << "no time-out";
    } catch (const EPortTimeout& E) {
        EXPECT_EQ(E.Finding, T.Finding);
        // The hint passed to SyncDevice belongs to the no-port message alone; another port is no
        // help where this one answers.
        EXPECT_EQ(E.Message(), T.Finding == TPortFinding::NoPort
                                   ? "Error waiting for port response.\nNo printer port answers at 0x0378; "
                                     "choose another port"
                                   : "Error waiting for port response.\nThe printer port at 0x0378 answers, "
                                     "but the unit does not: is it switched on, is its cable in, and is it "
                                     "waiting for a transfer?");
    }
    EXPECT_EQ(Writes, T.WritesBefore);
    // More than two writes means that the first wait was passed. Control then reads 0x00, with
    // select-in low, so that wait took one read and the total is 4000001; otherwise the first wait
    // itself uses up the limit, 4000000.
    const std::uint64_t EarlierReads = T.WritesBefore.size() > 2 ? 1 : 0;
    EXPECT_EQ(IO.ControlReads, EarlierReads + 4000000);
    EXPECT_EQ(IO.DataReads, 1u);
}

// The writes before each wait that can fail. The last data byte is 0x00 in the first list and 0xAA
// in the second, and this is the value the final data read is compared with.
const std::vector<TPortAccess> FirstOffer = {Wr(0x378, 0x00), Wr(0x37A, 0x04)};
const std::vector<TPortAccess> SecondOffer = {Wr(0x378, 0x00), Wr(0x37A, 0x04), Wr(0x378, 0xAA),
                                              Wr(0x37A, 0x00)};

// The last two cases swap the data answers of the first two: 0x00 read back after 0x00 means a
// port without a unit, 0xFF after 0xAA means no port. The finding therefore rests on the data
// register, not on which wait ran out.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncTimeout,
    testing::Values(
        // Nothing at the address: every line reads high.
        TSyncTimeoutCase{"SelectInStuckHighFailsAtTheFirstWait", 0x08, 0xFF, FirstOffer,
                         TPortFinding::NoPort},
        // A port without a unit: the control register reads back as written.
        TSyncTimeoutCase{"SelectInStuckLowFailsWaitingForTheAcknowledgeOfAA", 0x00, 0xAA, SecondOffer,
                         TPortFinding::NoUnit},
        TSyncTimeoutCase{"StuckHighWithTheDataHeld", 0x08, 0x00, FirstOffer, TPortFinding::NoUnit},
        TSyncTimeoutCase{"StuckLowWithTheDataLost", 0x00, 0xFF, SecondOffer, TPortFinding::NoPort}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Through the link: the simulated unit's modes, the port choice and the front end's hint.
TEST(SyncTimeout, ReportsWhatTheLinkFound)
{
    TScratchDir Dir;
    const std::string File = Dir.Write("a.v64", Pattern(100));
    // UnitBase is where the unit sits; the link itself is set to 0xD010 in all the cases.
    const struct {
        const char* Name;
        TSimMode Mode;
        std::uint16_t UnitBase;
        std::string Hint;
        TPortFinding Finding;
        std::string Line;
    } Cases[] = {
        {"no port", TSimMode::NoPort, 0xD010, "choose another in Preferences", TPortFinding::NoPort,
         "No printer port answers at 0xD010; choose another in Preferences"},
        {"no port, no hint", TSimMode::NoPort, 0xD010, "", TPortFinding::NoPort,
         "No printer port answers at 0xD010"},
        {"port without unit", TSimMode::Absent, 0xD010, "choose another in Preferences", TPortFinding::NoUnit,
         "The printer port at 0xD010 answers, but the unit does not: is it switched on, is its cable in, and "
         "is "
         "it waiting for a transfer?"},
        {"unit on another port", TSimMode::Unit, 0x278, "use --port", TPortFinding::NoPort,
         "No printer port answers at 0xD010; use --port"},
    };
    // The unit stays where it was made, whatever base the link is given.
    struct TUnmovedPort : TLoggingPort {
        using TLoggingPort::TLoggingPort;
        // TSimulatedUnit moves to the new base when told of it. Kept at 0x278 it answers 0xFF at
        // 0xD010, so select-in looks high, the first wait fails and the data register does not
        // hold 0x00: no port.
        void BaseChanged(std::uint16_t) override {}
    };
    for (const auto& C : Cases) {
        TSimulatedUnit Unit(C.UnitBase, C.Mode);
        TUnmovedPort IO(Unit);
        TGameDoctor GD(IO);
        GD.SetBaseAddress(0xD010);
        GD.PortChoiceHint = C.Hint;
        try {
            SendFile(GD, File);
            ADD_FAILURE() << C.Name;
        } catch (const EPortTimeout& E) {
            EXPECT_EQ(E.Finding, C.Finding) << C.Name;
            EXPECT_EQ(E.Message(), "Error waiting for port response.\n" + C.Line) << C.Name;
        }
    }
    // A time-out after the synchronisation looks at nothing more; it says how far the transfer got.
    TSimulatedUnit Stalling(LPT1Base, TSimMode::StallAfter, 10);
    // The unit takes 10 bytes and leaves the 11th without an acknowledge. The link waits before a
    // byte, not after it, so the 11th is already written when the wait for the 12th times out: 11
    // of 20 + 100 bytes.
    TGameDoctor GD(Stalling);
    GD.PortChoiceHint = "never shown";
    try {
        SendFile(GD, File);
        ADD_FAILURE();
    } catch (const EPortTimeout& E) {
        // The unit has answered the synchronisation by now, so there is nothing to find out about
        // the port, and the hint must stay out of the message.
        EXPECT_EQ(E.Finding, TPortFinding::None);
        EXPECT_EQ(E.Message(),
                  "Error waiting for port response.\nafter 11 of 120 bytes (file 1 of 1, " + File + ")");
    }
}

} // namespace
