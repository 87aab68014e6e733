// SPDX-License-Identifier: MIT
// The simulated unit: what it records, and the faults it notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "device/gdsend.h"
#include "device/handshake.h"
#include "device/simunit.h"
#include "recordingport.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"
#include "testsupport/sendfiles.h"

namespace {

// Plays the sending side against a simulated unit and then reads back what the unit recorded: file
// list, summary, capture and fault text. Most tests send through TGameDoctor; those that need
// malformed or bare bytes drive THandshake directly. The sizes and stall positions are sums over
// the wire layout: 5 bytes of command and file count, then for each file a 15-byte header (4 of
// size, 11 of name) and the content. Each link works on the unit or a port in front of it, so the
// unit is declared first.
TEST(SimulatedUnit, SummaryNamesSizesAndDigests)
{
    TScratchDir Dir;
    TSimulatedUnit Unit;
    TGameDoctor GD(Unit);
    // The name field is 11 characters without a dot: the name padded to 8, then the extension
    // padded to 3. "empty" has no extension, so its field ends in six spaces.
    SendFiles(GD, {Dir.Write("abc.v64", Bytes("abc")), Dir.Write("empty", "")});
    // Published digests of "abc" and of no bytes.
    EXPECT_EQ(
        Unit.Summary(),
        "received 1 \"ABC     V64\" 3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
        "received 2 \"EMPTY      \" 0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
    EXPECT_EQ(Unit.Fault(), "");
}

TEST(SimulatedUnit, DigestSpansManyChunksAndFiles)
{
    TScratchDir Dir;
    TSimulatedUnit Unit;
    TGameDoctor GD(Unit);
    // 1,000,000 times 'a': a published test vector, long enough to cross many hash chunks.
    const std::string A = Dir.Write("a.v64", std::vector<std::uint8_t>(1000000, 'a'));
    // The same file twice in one transfer: the second digest matches the first only if hashing
    // starts afresh for each file.
    SendFiles(GD, {A, A});
    const auto Files = Unit.Files();
    ASSERT_EQ(Files.size(), 2u);
    for (const auto& F : Files) {
        EXPECT_EQ(F.Sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
        EXPECT_EQ(F.Received, 1000000u);
    }
}

TEST(SimulatedUnit, NewSynchronisationStartsANewList)
{
    TScratchDir Dir;
    TSimulatedUnit Unit;
    Unit.SetCapture(true);
    TGameDoctor GD(Unit);
    // 5 + 15 + 1 bytes: an odd count leaves the strobe high for the next synchronisation.
    SendFile(GD, Dir.Write("one.v64", std::vector<std::uint8_t>{0x01}));
    // The second send synchronises again, which drops the list and the capture of the first. That
    // leaves one file and 22 captured bytes, not the 43 of both transfers.
    SendFile(GD, Dir.Write("two.v64", Bytes("xy")));
    ASSERT_EQ(Unit.Files().size(), 1u);
    EXPECT_EQ(Unit.Files()[0].NameField, "TWO     V64");
    EXPECT_EQ(Unit.Captured().size(), 5u + 15 + 2);
    EXPECT_EQ(Unit.Fault(), "");
}

TEST(SimulatedUnit, FollowsTheLinksPort)
{
    TScratchDir Dir;
    const std::string File = Dir.Write("abc.v64", Bytes("abc"));
    TSimulatedUnit Unit;
    TGameDoctor GD(Unit);
    const struct {
        std::function<void()> Choose;
        std::uint16_t Base;
    } Steps[] = {{[&] { GD.SetBaseAddress(LPT2Base); }, LPT2Base},
                 {[&] { GD.SetBaseAddress(0xD010); }, 0xD010},
                 {[&] { GD.SetBaseAddress(LPT1Base); }, LPT1Base}};
    // One unit and one link go through all the steps, ending with a move back to LPT1. Base()
    // alone would show just the stored address; the send shows that the unit answers there. The
    // list holds one file each time because each send synchronises anew.
    for (const auto& S : Steps) {
        S.Choose();
        EXPECT_EQ(Unit.Base(), S.Base);
        SendFile(GD, File);
        ASSERT_EQ(Unit.Files().size(), 1u) << S.Base;
        EXPECT_EQ(Unit.Files()[0].Received, 3u);
    }
}

// OnTransferEnd comes once, at the moment the unit has all of a transfer or stops taking it;
// the handler sees what came so far.
TEST(SimulatedUnit, TransferEndIsRaisedOnceWhenTheTransferIsWholeOrStops)
{
    TScratchDir Dir;
    const std::vector<std::string> Files = {Dir.Write("one.v64", Pattern(40000, 1)),
                                            Dir.Write("two.v64", Pattern(5, 2))};
    // 40040 bytes in all. StallAfter counts wire bytes, headers included: 40040 lets everything
    // through, 40039 leaves the second file at 4 of 5 bytes, and 5 + 15 + 1000 stops the first at
    // 1000 of 40000.
    const std::size_t Wire = 5 + 15 + 40000 + 15 + 5;
    const struct {
        const char* Name;
        TSimMode Mode;
        std::uint64_t StallAfter;
        bool Fails;
        int Raised;
        const char* Seen; // in the summary when the handler runs
    } Cases[] = {
        {"whole", TSimMode::Unit, 0, false, 1, "\"TWO     V64\" 5 "},
        {"all taken by a stalling unit", TSimMode::StallAfter, Wire, false, 1, "\"TWO     V64\" 5 "},
        {"stall in the content", TSimMode::StallAfter, 5 + 15 + 1000, true, 1,
         "(incomplete: 1000 of 40000 bytes)"},
        {"stall before the last byte", TSimMode::StallAfter, Wire - 1, true, 1, "(incomplete: 4 of 5 bytes)"},
        {"absent", TSimMode::Absent, 0, true, 0, ""},
    };
    for (const auto& C : Cases) {
        TSimulatedUnit Unit(LPT1Base, C.Mode, C.StallAfter);
        TGameDoctor GD(Unit);
        int Raised = 0;
        std::string Summary;
        // The summary is taken inside the handler, while the send is still running, so that it can
        // be compared with the one after the send: equal texts mean that nothing was recorded
        // after the event.
        Unit.OnTransferEnd = [&] {
            ++Raised;
            Summary = Unit.Summary();
        };
        if (C.Fails)
            EXPECT_THROW(SendFiles(GD, Files), EPortTimeout) << C.Name;
        else
            EXPECT_NO_THROW(SendFiles(GD, Files)) << C.Name;
        EXPECT_EQ(Raised, C.Raised) << C.Name;
        EXPECT_EQ(Summary, C.Raised ? Unit.Summary() : "") << C.Name;
        // For the absent unit the handler never runs: Summary stays empty, and the empty Seen is
        // found at position 0, so this check passes there too.
        EXPECT_NE(Summary.find(C.Seen), std::string::npos) << C.Name << ": " << Summary;
        if (C.Raised) {
            // Compares two truths: the word "incomplete" is missing exactly when the send
            // succeeded.
            EXPECT_EQ(Summary.find("incomplete") == std::string::npos, !C.Fails) << C.Name;
        }
    }
}

TEST(SimulatedUnit, TransferEndOnAnEmptyCommandAndOnAFault)
{
    const struct {
        const char* Name;
        // Sent as raw bytes after a synchronisation. "GD6R\0" needs its explicit length, or the
        // string would end before the zero count; with no files to follow, the transfer is whole
        // after those 5 bytes.
        std::string Bytes;
        int Raised;
        const char* Fault;
    } Cases[] = {{"no files", std::string("GD6R\0", 5), 1, ""},
                 {"bad command", "GD6X", 1, "bad command byte 0x58 at offset 3"},
                 {"synchronised only", "", 0, ""}};
    for (const auto& C : Cases) {
        TSimulatedUnit Unit;
        int Raised = 0;
        Unit.OnTransferEnd = [&] { ++Raised; };
        THandshake HS(Unit, LPT1Base);
        HS.SyncDevice();
        // A unit that has met a fault stops taking bytes, which the link can notice only as a
        // timeout. It is swallowed here because the count of events and the fault text decide the
        // case.
        try {
            HS.SendBytes(reinterpret_cast<const std::uint8_t*>(C.Bytes.data()),
                         static_cast<std::int32_t>(C.Bytes.size()));
        } catch (const EPortTimeout&) {
        }
        EXPECT_EQ(Raised, C.Raised) << C.Name;
        EXPECT_EQ(Unit.Fault(), C.Fault) << C.Name;
    }
}

// The capture goes out in pieces as it comes, not as one copy of the transfer, and nothing
// taken is left behind when the transfer ends, stalls or is given up by the link.
TEST(SimulatedUnit, CaptureIsStreamedToTheSink)
{
    TScratchDir Dir;
    const std::vector<std::uint8_t> Content = Pattern(300000);
    const std::string File = Dir.Write("big.v64", Content);
    // The expected stream up to the end of the first file. E0 93 04 00 is 300000 (0x000493E0), low
    // byte first. Count is the number of files announced, so Wire(2) still holds one file: what
    // has gone out when the link gives up before the second.
    auto Wire = [&](std::uint8_t Count) {
        std::vector<std::uint8_t> W = Bytes("GD6R");
        W.push_back(Count);
        for (std::uint8_t B : {0xE0, 0x93, 0x04, 0x00}) W.push_back(B);
        for (char C : std::string("BIG     V64")) W.push_back(static_cast<std::uint8_t>(C));
        W.insert(W.end(), Content.begin(), Content.end());
        return W;
    };
    const struct {
        const char* Name;
        TSimMode Mode;
        std::uint64_t StallAfter;
        std::vector<std::string> Files;
        std::size_t Size;
        bool Ends; // OnTransferEnd raised, with every byte already handed over
    } Cases[] = {{"whole", TSimMode::Unit, 0, {File}, Wire(1).size(), true},
                 {"stalled", TSimMode::StallAfter, 200001, {File}, 200001, true},
                 {"given up by the link after the first of two files",
                  TSimMode::Unit,
                  0,
                  {File, File},
                  Wire(2).size(),
                  false}};
    for (const auto& C : Cases) {
        TSimulatedUnit Unit(LPT1Base, C.Mode, C.StallAfter);
        std::vector<std::uint8_t> Sunk;
        std::size_t Largest = 0, AtEnd = 0;
        // Data is copied at once, and the largest piece is remembered to show that the capture did
        // not arrive as a single block.
        Unit.SetCaptureSink([&](const std::uint8_t* Data, std::size_t Size) {
            Sunk.insert(Sunk.end(), Data, Data + Size);
            Largest = std::max(Largest, Size);
        });
        // Notes how much the sink holds at the moment of the event, before the explicit flush
        // below, so that the flush cannot hide bytes delivered late.
        Unit.OnTransferEnd = [&] { AtEnd = Sunk.size(); };
        TGameDoctor GD(Unit);
        // Throwing from the progress callback abandons the send once file 1 is complete. With two
        // files the unit is left waiting for the second; with one file the whole transfer has
        // already gone out, so the throw changes nothing in the capture.
        GD.OnProgress = [](TGameDoctorAction, std::string, std::uint8_t Number, std::uint8_t Progress) {
            if (Number == 1 && Progress == 100) throw Exception("given up");
        };
        try {
            SendFiles(GD, C.Files);
        } catch (const Exception&) {
        }
        // In the two-file case no transfer end was raised, so AtEnd stays 0 and this call hands
        // over what the unit still holds.
        Unit.FlushCapture();
        const std::vector<std::uint8_t> Expected = Wire(static_cast<std::uint8_t>(C.Files.size()));
        // Must stop the test on a mismatch: the comparison below runs for the length of Sunk and
        // would read past the end of Expected if Sunk were longer. For the stalled unit it
        // compares a prefix, 200001 of 300020 bytes.
        ASSERT_EQ(Sunk.size(), C.Size) << C.Name;
        EXPECT_TRUE(std::equal(Sunk.begin(), Sunk.end(), Expected.begin())) << C.Name;
        EXPECT_EQ(AtEnd, C.Ends ? C.Size : 0u) << C.Name;
        EXPECT_LT(Largest, C.Size / 2) << C.Name;
    }
}

// The unit runs the byte loop on itself, without a call per access; through a backend that
// passes each access on, the same transfer leaves the same report and stops at the same byte.
TEST(SimulatedUnit, OwnLoopMatchesOneCallPerAccess)
{
    TScratchDir Dir;
    const std::vector<std::string> Files = {Dir.Write("one.v64", Pattern(70001, 1)),
                                            Dir.Write("two.v64", Pattern(3, 2))};
    // InBlock is 40020, well inside the first file's 70001 bytes. LastByte is 70038, one short of
    // the full 70039.
    const std::uint64_t InBlock = 5 + 15 + 40000, LastByte = 5 + 15 + 70001 + 15 + 2;
    const struct {
        const char* Name;
        std::uint64_t StallAfter; // 0: a unit that takes everything
        bool StopAtStall;         // the stop flag set when the unit stops taking bytes
    } Cases[] = {
        {"whole", 0, false},
        {"stall in a block", InBlock, false},
        {"stall before the last byte", LastByte, false},
        {"stop request at the stall", InBlock, true},
    };
    for (const auto& C : Cases) {
        // Each call builds a fresh unit and link and folds outcome, summary and fault into one
        // text, so a single comparison covers all three.
        auto Deliver = [&](bool OwnLoop) {
            TSimulatedUnit Unit(LPT1Base, C.StallAfter ? TSimMode::StallAfter : TSimMode::Unit, C.StallAfter);
            TLoggingPort PassOn(Unit);
            // Behind PassOn the link sees a plain port and has to make a call for each access. The
            // cast gives both branches of the conditional the common type TPortIO&.
            TGameDoctor GD(OwnLoop ? static_cast<TPortIO&>(Unit) : PassOn);
            volatile std::sig_atomic_t Stop = 0;
            GD.StopFlag = &Stop;
            // Runs in the middle of the send, at the moment the unit stops taking bytes, so the
            // stop request meets a link that is waiting for an answer. Both loops must then end
            // with the same outcome.
            Unit.OnTransferEnd = [&] { Stop = C.StopAtStall ? 1 : 0; };
            std::string Outcome = "delivered";
            try {
                SendFiles(GD, Files);
            } catch (const Exception& E) {
                Outcome = E.what();
            }
            return Outcome + "\n" + Unit.Summary() + Unit.Fault();
        };
        const std::string Own = Deliver(true);
        EXPECT_EQ(Own, Deliver(false)) << C.Name;
        // Equal texts could also come from two deliveries that failed alike; this ties the result
        // to whether a stall was asked for.
        EXPECT_EQ(Own.find("incomplete") == std::string::npos, C.StallAfter == 0) << C.Name << ": " << Own;
    }
}

TEST(SimulatedUnit, PartialFileIsMarked)
{
    TScratchDir Dir;
    const std::string File = Dir.Write("abcdef.v64", Bytes("abcdef"));
    // The digest covers what arrived: "abc", or nothing while the name field was arriving.
    const struct {
        // 23 bytes cover both headers and "abc". 12 bytes end inside the file header: the 4 size
        // bytes have arrived, so the size 6 is known, but just 3 of the 11 name characters.
        std::uint64_t StallAfter;
        const char* Summary;
    } Cases[] = {
        {5 + 15 + 3, "received 1 \"ABCDEF  V64\" 6 "
                     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
                     " (incomplete: 3 of 6 bytes)\n"},
        {5 + 4 + 3, "received 1 \"ABC\" 6 "
                    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
                    " (incomplete: header cut short)\n"},
    };
    for (const auto& C : Cases) {
        TSimulatedUnit Unit(0x378, TSimMode::StallAfter, C.StallAfter);
        TGameDoctor GD(Unit);
        EXPECT_THROW(SendFile(GD, File), EPortTimeout);
        EXPECT_EQ(Unit.Summary(), C.Summary) << C.StallAfter;
    }
}

TEST(SimulatedUnit, ProtocolFaults)
{
    const struct {
        const char* Name;
        std::function<void(THandshake&)> Send;
        const char* Fault;
    } Cases[] = {
        {"second sync byte first",
         [](THandshake& HS) {
             // 0x55 stays on the data register while the control register goes to 0x04 and back to
             // 0x00, with no 0xAA before it.
             HS.WritePort(0x378, 0x55);
             HS.WritePort(0x37A, 0x04);
             HS.WritePort(0x37A, 0x00);
         },
         "bad synchronisation byte 0x55"},
        {"wrong sync byte",
         [](THandshake& HS) {
             // 0xAA is accepted as the first byte; 0x56 then stands where 0x55 belongs, at the
             // return to 0x00, and the fault names that second byte.
             HS.WritePort(0x378, 0xAA);
             HS.WritePort(0x37A, 0x00);
             HS.WritePort(0x37A, 0x04);
             HS.WritePort(0x378, 0x56);
             HS.WritePort(0x37A, 0x00);
         },
         "bad synchronisation byte 0x56"},
        {"wrong command",
         [](THandshake& HS) {
             // A correct synchronisation comes first, so the fault is in the command itself: 'X'
             // (0x58) at offset 3 where 'R' belongs. The two bytes after it are not taken, hence
             // the timeout.
             HS.SyncDevice();
             const std::string Wrong = "GD6X\x01\x02";
             EXPECT_THROW(HS.SendBytes(reinterpret_cast<const std::uint8_t*>(Wrong.data()), 6), EPortTimeout);
         },
         "bad command byte 0x58 at offset 3"},
    };
    for (const auto& C : Cases) {
        TSimulatedUnit Unit;
        THandshake HS(Unit, 0x378);
        C.Send(HS);
        EXPECT_EQ(Unit.Fault(), C.Fault) << C.Name;
    }
}

TEST(SimulatedUnit, RegistersAsSeenFromThePC)
{
    TSimulatedUnit Absent(0x278, TSimMode::Absent);
    // With a port but no unit on it, the control register just reads back what was written, so the
    // link sees no answer. A register outside the port's own base reads 0xFF.
    for (std::uint8_t V : {0x05, 0x00, 0x04}) {
        Absent.Out(0x27A, V);
        EXPECT_EQ(Absent.In(0x27A), V);
    }
    EXPECT_EQ(Absent.In(0x37A), 0xFF);

    // No port at the address: nothing reads back.
    TSimulatedUnit NoPort(0x378, TSimMode::NoPort);
    for (std::uint16_t A : {0x378, 0x379, 0x37A}) {
        NoPort.Out(A, 0x04);
        EXPECT_EQ(NoPort.In(A), 0xFF) << A;
    }

    // A unit at LPT2 is not reached through LPT1.
    TSimulatedUnit Unit(0x278);
    // Constructing the handshake at LPT1 does not move the unit, so the synchronisation times out.
    // The same handshake then succeeds at LPT2, which shows that a timeout leaves it usable.
    THandshake HS(Unit, LPT1Base);
    EXPECT_THROW(HS.SyncDevice(), EPortTimeout);
    HS.SetBase(LPT2Base);
    EXPECT_NO_THROW(HS.SyncDevice());
}

} // namespace
