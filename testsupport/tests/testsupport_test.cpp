// SPDX-License-Identifier: MIT
// The helpers other tests stand on: a fault here would show as a fault of the code under test.
#include "testsupport/childprocess.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Tries the test helpers on real processes, files and permissions. The RunProgram cases run small
// commands and compare status, signal, streams and timeout; the child cases check what does and
// does not cross back from a forked copy. The image case compares each byte order with the
// cartridge's own, and the last case puts a scratch directory's whole life between two descriptor
// counts, so that both leftover files and leaked descriptors show.
TEST(RunProgram, StatusSignalStreamsAndInput)
{
    const TRunResult Mixed = RunProgram("sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(Mixed.ExitStatus, 3);
    EXPECT_EQ(Mixed.Signal, 0);
    EXPECT_EQ(Mixed.Out, "out\n");
    EXPECT_EQ(Mixed.Err, "err\n");

    const TRunResult Killed = RunProgram("sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(Killed.ExitStatus, -1);
    EXPECT_EQ(Killed.Signal, SIGTERM);

    // More than a pipe holds in both directions at once: the runner must not deadlock.
    const std::string Input = Text(Pattern(1 << 20));
    TRunOptions Options;
    Options.Input = Input;
    const TRunResult Echoed = RunProgram("cat", {}, Options);
    EXPECT_EQ(Echoed.ExitStatus, 0);
    EXPECT_TRUE(Echoed.Out == Input);

    // A child that does not read its input ends normally, and so does the test.
    Options.Input = std::string(1 << 20, 'x');
    EXPECT_EQ(RunProgram("true", {}, Options).ExitStatus, 0);

    EXPECT_EQ(RunProgram("/nonexistent/program", {}).ExitStatus, 127);

    TRunOptions Env;
    Env.Environment = {"SKARVELLO_PROBE=one two", "HOME=/elsewhere"};
    Env.WorkingDirectory = "/";
    EXPECT_EQ(RunProgram("sh", {"-c", "echo \"$SKARVELLO_PROBE|$HOME|$(pwd)\""}, Env).Out,
              "one two|/elsewhere|/\n");

    TRunOptions Short;
    Short.Timeout = std::chrono::milliseconds(200);
    const TRunResult Hung = RunProgram("sleep", {"30"}, Short);
    EXPECT_TRUE(Hung.TimedOut);
    EXPECT_EQ(Hung.Signal, SIGKILL);
}

TEST(RunProgram, WatchesTheRunningChildAndClosesItsOutput)
{
    TRunOptions Watch;
    // The callback gets all output so far, so this comparison holds once the whole line has
    // arrived, when the child is known to be running.
    Watch.OnOutput = [](pid_t Pid, const std::string& Out) {
        if (Out == "ready\n") ::kill(Pid, SIGTERM);
    };
    // Shorter than the 30 s sleep, so a signal that did not work shows as TimedOut.
    Watch.Timeout = std::chrono::seconds(20);
    // exec puts sleep in the shell's own process, so the signal reaches the process being waited
    // for and no grandchild is left holding the output pipe open.
    const TRunResult Stopped = RunProgram("sh", {"-c", "echo ready; exec sleep 30"}, Watch);
    EXPECT_FALSE(Stopped.TimedOut);
    EXPECT_EQ(Stopped.Signal, SIGTERM);
    EXPECT_EQ(Stopped.Out, "ready\n");
    EXPECT_GT(Stopped.MaxResidentKiB, 0);

    TRunOptions Closed;
    Closed.OutputClosed = true;
    // With SIGPIPE ignored the shell outlives the write to the closed pipe; echo fails instead,
    // and the branch after || says so on standard error.
    const TRunResult Failed =
        RunProgram("sh", {"-c", "trap '' PIPE; echo x 2>/dev/null || echo failed >&2"}, Closed);
    EXPECT_EQ(Failed.ExitStatus, 0);
    EXPECT_EQ(Failed.Err, "failed\n");
}

TEST(RunInChild, TheChildsChangesStayThereAndWhatItThrewComesBack)
{
    TScratchDir Dir;
    const std::filesystem::path Before = std::filesystem::current_path();
    EXPECT_EQ(RunInChild([&] {
                  // The working directory belongs to the whole process, so a change made in the
                  // child must not show in the parent.
                  std::filesystem::current_path(Dir.Path());
                  return std::filesystem::current_path().string();
              }),
              Dir.Path());
    EXPECT_EQ(std::filesystem::current_path(), Before);
    try {
        RunInChild([]() -> std::string { throw std::runtime_error("refused"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& E) {
        EXPECT_STREQ(E.what(), "refused");
    }
    // Ending without a reply gives status 1, neither success nor a carried exception, so the
    // general error is expected.
    EXPECT_THROW(RunInChild([]() -> std::string { ::_exit(1); }), std::runtime_error);
}

TEST(RunUnprivileged, FilePermissionsHoldEvenForRoot)
{
    TScratchDir Dir;
    const std::string Locked = Dir.Write("locked", "secret");
    std::filesystem::permissions(Locked, std::filesystem::perms::none);
    // Only a string comes back from the child, so errno travels as text, with 0 standing for an
    // open that succeeded.
    const std::string Errno = RunUnprivileged([&] {
        const int Fd = ::open(Locked.c_str(), O_RDONLY);
        return std::to_string(Fd < 0 ? errno : 0);
    });
    EXPECT_EQ(Errno, std::to_string(EACCES));
}

TEST(MakeImage, EachOrderCarriesItsSignatureAndTheName)
{
    const std::string Name = "ABCDEFGHIJKLMNOPQRST";
    // 70 is no multiple of four: the image is built as 72 bytes and then cut.
    const std::vector<std::uint8_t> Big = MakeImage(TByteOrder::Big, Name, 70);
    ASSERT_EQ(Big.size(), 70u);
    EXPECT_EQ(Text(Big).substr(32, 20), Name);
    for (TByteOrder Order : {TByteOrder::Unit, TByteOrder::Big, TByteOrder::Little, TByteOrder::Other}) {
        const std::vector<std::uint8_t> Image = MakeImage(Order, Name, 70);
        EXPECT_EQ(ClassifyImage(Image.data(), Image.size()), Order);
        // Bytes beyond the header are the same bytes in the same order's arrangement.
        for (std::size_t K = 4; K < 68; ++K) {
            // The index in Big that byte K came from: for K = 4 that is 5 in Unit order and 7 in
            // Little. The loop starts at 4 because Other alters byte 0, and stops at 68 because 68
            // ^ 3 is 71, beyond the 70 bytes of Big.
            const std::size_t From = Order == TByteOrder::Unit     ? K ^ 1
                                     : Order == TByteOrder::Little ? K ^ 3
                                                                   : K;
            ASSERT_EQ(Image[K], Big[From]) << K;
        }
    }
    // A cut that ends inside a word keeps the bytes the whole word would have had.
    EXPECT_EQ(Text(MakeImage(TByteOrder::Little, Name, 67)),
              Text(MakeImage(TByteOrder::Little, Name, 68)).substr(0, 67));
}

TEST(ScratchDir, RemovedWithWhatATestLockedInside)
{
    std::string Path;
    // Counted before Dir exists, to compare with the count after it has gone.
    const std::size_t Before = OpenDescriptors();
    {
        TScratchDir Dir;
        Path = Dir.Path();
        const std::string Inner = Dir.MakeDirectory("inner");
        Dir.Write("inner/file", "x");
        Dir.Sparse("big", 1 << 30);
        EXPECT_EQ(std::filesystem::file_size(Dir.File("big")), 1u << 30);
        // inner holds a file, so it can only be emptied once its permissions are given back.
        std::filesystem::permissions(Inner, std::filesystem::perms::none);
        // Declared after Dir and so destroyed before it: the deep descriptor is closed by the time
        // the tree is removed.
        const TScratchDir::TDeep Deep = Dir.MakeDeepDirectory(PATH_MAX);
        EXPECT_GT(Deep.Path.size(), std::size_t{PATH_MAX});
        Deep.Write("deep", Bytes("x"));
    }
    EXPECT_FALSE(std::filesystem::exists(Path));
    EXPECT_EQ(OpenDescriptors(), Before);
}

} // namespace
