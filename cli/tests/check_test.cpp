// SPDX-License-Identifier: MIT
// skarvello-cli check and fix, run as a user runs them, on images made here for each boot chip.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "cli/commands.h"
#include "testsupport/bootsamples.h"
#include "testsupport/childprocess.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

namespace {

// The error text tested below gives the checked part as bytes 0x1000 to 0x100FFF, so an image
// needs at least this many bytes to be checked: 0x1000 before the part and 0x100000 in it.
constexpr std::size_t Checked = 0x101000;
const TByteOrder Orders[] = {TByteOrder::Unit, TByteOrder::Big, TByteOrder::Little};

std::string Hex(std::uint32_t W)
{
    // Two for "0x", eight digits and the terminating NUL make 11, and a 32-bit value has at most
    // eight digits, so nothing is cut off.
    char T[11];
    std::snprintf(T, sizeof T, "0x%08X", W);
    return T;
}

// Builds the row expected from check for a sample of a known chip. The first pair of words is what
// the image holds, the second what the chip's sum should give, so the pairs agree only when Right
// is true. Files that cannot be checked have dashes in the second pair and are spelled out in the
// tests instead.
std::string Line(const std::string& Path, const TBootSample& C, bool Right)
{
    const auto [Crc1, Crc2] = SampleWords(C, Right);
    return Path + "\t" + C.Name + (Right ? "\tright\t" : "\twrong\t") + Hex(Crc1) + "\t" + Hex(Crc2) + "\t" +
           Hex(C.Crc1) + "\t" + Hex(C.Crc2) + "\n";
}

TRunResult Cli(const std::vector<std::string>& Args) { return RunProgram(SKARVELLO_CLI, Args); }

// Opened as binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, which then fails the comparison with the expected content.
std::string Slurp(const std::string& Path)
{
    std::ifstream F(Path, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

// The set holds "." and ".." too, as readdir returns them, and any count of it has to allow for
// the two. A directory that cannot be opened gives an empty set.
std::set<std::string> Names(const std::string& Directory)
{
    std::set<std::string> Found;
    DIR* D = ::opendir(Directory.c_str());
    while (const dirent* E = D ? ::readdir(D) : nullptr) Found.insert(E->d_name);
    if (D) ::closedir(D);
    return Found;
}

// Arguments and expected rows are built side by side and the program runs once for all of them, so
// the comparison also proves that the rows come in the order of the arguments.
TEST(CliCheck, EveryChipRightAndWrongInEveryOrder)
{
    TScratchDir Dir;
    std::vector<std::string> Args = {"check"};
    std::string Out;
    for (TByteOrder Order : Orders) {
        const std::string Ext = std::string(".") + ByteOrderName(Order);
        for (const TBootSample& C : BootSamples)
            for (bool Right : {true, false}) {
                // Verdict, chip and byte order all go into the name, so that no sample overwrites
                // another in the one directory.
                const std::string Path = Dir.Write((Right ? "right" : "wrong") + std::string(C.Name) + Ext,
                                                   BootSampleImage(Order, C, Right));
                Args.push_back(Path);
                Out += Line(Path, C, Right);
            }
        // The words 1 and 2 are placed at 0x10 and 0x14 and must come back in the row. With a boot
        // code of no known chip there is nothing to compare them with, hence "unchecked" and two
        // dashes.
        Args.push_back(Dir.Write(
            "unknown" + Ext, MakeBootImage(Order, 0x12345678, {{0x10, 1}, {0x14, 2}}, BootSampleSize, 7)));
        Out += Args.back() + "\tunknown\tunchecked\t0x00000001\t0x00000002\t-\t-\n";
        // One word short of the checked megabyte.
        Args.push_back(Dir.Write("short" + Ext, BootSampleImage(Order, BootSamples[2], true, Checked - 4)));
        // The chip is still recognised and the stored words are shown, but at 0x100FFC bytes the
        // sum cannot be computed.
        Out += Args.back() + "\t6102\tunchecked\t" + Hex(BootSamples[2].Crc1) + "\t" +
               Hex(BootSamples[2].Crc2) + "\t-\t-\n";
    }
    // Too short even for the words, and a name that must come out escaped.
    Args.push_back(Dir.Write("tiny\x1b.z64", MakeBootImage(TByteOrder::Big, 0, {}, 12, 1)));
    // The words end at byte 0x18 and this image has 12 bytes, so even the stored pair is shown as
    // dashes. The escape byte in the name must come out as the four characters \x1B.
    Out += Dir.File("tiny\\x1B.z64") + "\tunknown\tunchecked\t-\t-\t-\t-\n";
    // This file and the directory after it add nothing to Out: what cannot be taken as an image is
    // told on standard error only, without a row.
    Args.push_back(Dir.Write("text.z64", std::string("not an image at all")));
    Args.push_back(Dir.MakeDirectory("folder.z64"));

    const TRunResult R = Cli(Args);
    EXPECT_EQ(R.Out, Out);
    EXPECT_EQ(R.Err, Dir.File("text.z64") +
                         " is not a cartridge image: it starts with none of 80 37 12 40, 37 80 40 12 and "
                         "40 12 37 80.\nCannot read file " +
                         Dir.File("folder.z64") + ": Is a directory.\n");
    EXPECT_EQ(R.ExitStatus, 1);
}

// Separates the three statuses: 0 when no file is wrong, 1 for a wrong or missing file, 2 for a
// usage error. An unknown chip does not count as wrong, and a right file beside a wrong one does
// not hide it.
TEST(CliCheck, ExitStatusSaysWhetherAnyFileIsWrongOrUnread)
{
    TScratchDir Dir;
    const std::string Right = Dir.Write("right.v64", BootSampleImage(TByteOrder::Unit, BootSamples[0], true));
    const std::string Unknown =
        Dir.Write("unknown.v64", MakeBootImage(TByteOrder::Unit, 1, {}, BootSampleSize, 9));
    const std::string Wrong =
        Dir.Write("wrong.v64", BootSampleImage(TByteOrder::Unit, BootSamples[0], false));
    const struct {
        std::vector<std::string> Args;
        int Status;
    } Cases[] = {
        {{"check", Right, Unknown}, 0},
        {{"check", Right, Wrong, Unknown}, 1},
        {{"check", Right, Dir.File("missing.v64")}, 1},
        {{"check"}, 2},
        {{"check", "--bogus", Right}, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args.size());
        EXPECT_EQ(Cli(C.Args).ExitStatus, C.Status);
    }
}

// One reading of this process's read counters. SampleLength is the size of the reading itself,
// needed to subtract it from the next one.
struct TIoCount {
    long Bytes = 0, Calls = 0, SampleLength = 0;
};

TIoCount SampleIo()
{
    TIoCount C;
    const int Fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    char Text[512] = {};
    // One byte less than the buffer is read, so the zeros it was filled with leave a terminator
    // for strstr. A failed open leaves the text empty and ends in the exception below.
    C.SampleLength = Fd < 0 ? -1 : ::read(Fd, Text, sizeof Text - 1);
    ::close(Fd);
    const char* Bytes = std::strstr(Text, "rchar: ");
    const char* Calls = std::strstr(Text, "syscr: ");
    if (C.SampleLength <= 0 || !Bytes || !Calls) throw std::runtime_error("/proc/self/io has no read counts");
    // Both labels are seven characters long with their space, so the number starts at offset 7.
    C.Bytes = std::atol(Bytes + 7);
    C.Calls = std::atol(Calls + 7);
    return C;
}

// The command in this process's child, its counts taken around it: a sample's own read shows
// in the next one, and is taken off.
TEST(CliCheck, ReadsTheHeaderAndTheCheckedMegabyteAndNothingMore)
{
    TScratchDir Dir;
    std::vector<std::string> Files;
    for (TByteOrder Order : Orders) {
        // 64 MiB each, the rest past the checked part a hole.
        const std::string Path = Dir.Write(std::string("big.") + ByteOrderName(Order),
                                           BootSampleImage(Order, BootSamples[3], true));
        // Growing the file leaves the checked bytes as they were, so the verdict stays right,
        // while a program that read to the end would show up to 67108864 bytes for it.
        ASSERT_EQ(::truncate(Path.c_str(), 64 << 20), 0);
        Files.push_back(Path);
    }
    // Shorter than the checked part: it is read to its end and left unchecked, which keeps the
    // status at 0.
    Files.push_back(Dir.Write("short.v64", BootSampleImage(TByteOrder::Unit, BootSamples[3], true, 0x2345)));
    // A child has counters of its own, and its standard output can be sent to /dev/null without
    // losing the test program's.
    const std::string Counts = RunInChild([&] {
        const int Null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(Null, STDOUT_FILENO);
        std::vector<std::string> Args = Files;
        // Prepared before the first sample, so that only the reads of the run itself are counted.
        const TPreparedCommand Check = PrepareCheck(Args);
        const TIoCount Before = SampleIo();
        const int Status = Check.Run();
        const TIoCount After = SampleIo();
        return std::to_string(Status) + " " + std::to_string(After.Calls - Before.Calls - 1) + " " +
               std::to_string(After.Bytes - Before.Bytes - Before.SampleLength);
    });
    // Status 0, four reads for four files, and 3 * 1052672 + 9029 = 3167045 bytes. One read per
    // file leaves no room for a separate header read or for a second one to find the end of the
    // short file.
    EXPECT_EQ(Counts, "0 4 " + std::to_string(3 * Checked + 0x2345));
}

TEST(CliFix, CopyHasTheRightWordsAndDiffersOnlyInThem)
{
    TScratchDir Dir;
    // Each order with a chip whose sum ends its own way.
    const std::pair<TByteOrder, const TBootSample*> Cases[] = {{TByteOrder::Unit, &BootSamples[3]},
                                                               {TByteOrder::Big, &BootSamples[5]},
                                                               {TByteOrder::Little, &BootSamples[4]}};
    for (const auto& [Order, C] : Cases) {
        SCOPED_TRACE(ByteOrderName(Order));
        const std::vector<std::uint8_t> Wrong = BootSampleImage(Order, *C, false);
        const std::string In = Dir.Write(std::string("in.") + ByteOrderName(Order), Wrong);
        const std::string Out = Dir.File(std::string("out.") + ByteOrderName(Order));
        // Comparing the bytes alone would miss an input that was rewritten with the same content,
        // so its modification time is compared too.
        struct stat Before {};
        ASSERT_EQ(::stat(In.c_str(), &Before), 0);

        const TRunResult R = Cli({"fix", In, Out});
        EXPECT_EQ(R.ExitStatus, 0) << R.Err;
        const auto [Old1, Old2] = SampleWords(*C, false);
        EXPECT_EQ(R.Out, Out + ": checksum words " + Hex(C->Crc1) + " " + Hex(C->Crc2) + ", were " +
                             Hex(Old1) + " " + Hex(Old2) + " (boot chip " + C->Name + ")\n");
        // The whole copy is compared with the sample made with right words, so a stray change at
        // any other offset fails as well.
        EXPECT_EQ(Slurp(Out), Text(BootSampleImage(Order, *C, true)));
        EXPECT_EQ(Slurp(In), Text(Wrong));
        struct stat After {};
        ASSERT_EQ(::stat(In.c_str(), &After), 0);
        EXPECT_EQ(After.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
        EXPECT_EQ(Cli({"check", Out}).Out, Line(Out, *C, true));
    }
    // "." and ".." plus one input and one output for each of the three cases make 8; a temporary
    // file left behind would make it more.
    EXPECT_EQ(Names(Dir.Path()).size(), 2 + 2 * std::size(Cases));

    // A report that cannot be written is said, though the copy is in place.
    const std::string In = Dir.File("in.z64"), Out = Dir.File("out.z64");
    // The word after the script becomes $0 and the rest "$@", so the shell turns into the program
    // and its exit status is the program's own. /dev/full fails each write with "No space left on
    // device". --force is needed because the loop has already made the output.
    const TRunResult Full =
        RunProgram("sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", SKARVELLO_CLI, "fix", "--force", In, Out});
    EXPECT_EQ(Full.ExitStatus, 1);
    EXPECT_EQ(Full.Err, "Cannot write to standard output: No space left on device.\n");
    EXPECT_EQ(Cli({"check", Out}).ExitStatus, 0);
}

// Each refusal exits 1 with its reason and leaves the directory as it was: no copy, no
// temporary file, IN and an existing OUT untouched.
TEST(CliFix, RefusalsLeaveNoFile)
{
    TScratchDir Dir;
    // Made with wrong words, so that fix would have work to do if it were not refused.
    const std::string Good = Dir.Write("good.z64", BootSampleImage(TByteOrder::Big, BootSamples[2], false));
    const std::string Unknown =
        Dir.Write("unknown.z64", MakeBootImage(TByteOrder::Big, 5, {}, BootSampleSize, 9));
    // A single byte short: the last one needed, at 0x100FFF, is missing.
    const std::string Short =
        Dir.Write("short.z64", BootSampleImage(TByteOrder::Big, BootSamples[2], false, Checked - 1));
    const std::string Text = Dir.Write("text.z64", std::string("plain text"));
    const std::string Taken = Dir.Write("taken.z64", std::string("keep me"));
    const std::string Linked = Dir.File("linked.z64");
    // A hard link is the same file under another name, which comparing paths would not show.
    ASSERT_EQ(::link(Good.c_str(), Linked.c_str()), 0);
    const std::string Symlinked = Dir.File("symlinked.z64");
    ASSERT_EQ(::symlink("good.z64", Symlinked.c_str()), 0);
    const std::string Fifo = Dir.File("fifo.z64");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Directory = Dir.File("directory.z64");
    ASSERT_EQ(::mkdir(Directory.c_str(), 0700), 0);
    const std::string Out = Dir.File("out.z64");
    // Args is what follows "fix", Err the whole of standard error. Naming the input as output gets
    // the same answer with and without --force, so that test comes before the one for an existing
    // file and --force does not lift it.
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } Cases[] = {
        {{Unknown, Out},
         Unknown + " has a boot code of no known chip, so its checksum words cannot be computed.\n"},
        {{Short, Out},
         Short + " is too short to be checked: its checksum words cover bytes 0x1000 to 0x100FFF.\n"},
        {{Text, Out},
         Text +
             " is not a cartridge image: it starts with none of 80 37 12 40, 37 80 40 12 and 40 12 37 80.\n"},
        {{Dir.File("missing.z64"), Out},
         "Cannot open file " + Dir.File("missing.z64") + ": No such file or directory.\n"},
        {{Good, Taken}, Taken + " exists; give --force to replace it.\n"},
        {{Good, Good}, Good + " is the image itself; the fixed copy needs a name of its own.\n"},
        {{"--force", Good, Good}, Good + " is the image itself; the fixed copy needs a name of its own.\n"},
        {{"--force", Good, Linked},
         Linked + " is the image itself; the fixed copy needs a name of its own.\n"},
        {{"--force", Good, Symlinked},
         Symlinked + " is the image itself; the fixed copy needs a name of its own.\n"},
        {{Good, Dir.File("nowhere/out.z64")},
         "Cannot write " + Dir.File("nowhere/out.z64") + ": No such file or directory.\n"},
        // The rename would replace the node itself, as it would root's /dev/null.
        {{"--force", Good, Fifo}, Fifo + " is not a regular file; --force replaces only a file.\n"},
        {{"--force", Good, Directory}, Directory + " is not a regular file; --force replaces only a file.\n"},
    };
    // Taken once all the files, links and nodes exist; later comparisons rely on nothing being
    // added by the test until the last refusal is done.
    const std::set<std::string> Before = Names(Dir.Path());
    const std::string GoodBytes = Slurp(Good);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args.back());
        std::vector<std::string> Args = {"fix"};
        Args.insert(Args.end(), C.Args.begin(), C.Args.end());
        const TRunResult R = Cli(Args);
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err, C.Err);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(Names(Dir.Path()), Before);
        EXPECT_EQ(Slurp(Good), GoodBytes);
        EXPECT_EQ(Slurp(Taken), "keep me");
    }
    // The set of names cannot tell whether the FIFO was replaced by a file of the same name, so
    // its type is checked, with lstat to look at the node itself.
    struct stat FifoStat {};
    EXPECT_TRUE(::lstat(Fifo.c_str(), &FifoStat) == 0 && S_ISFIFO(FifoStat.st_mode));
    {
        // A file size limit (ulimit -f) fails the write as a full disk would, and the
        // temporary file goes with it.
        const TRunResult R = RunProgram("prlimit", {"--fsize=65536", SKARVELLO_CLI, "fix", Good, Out});
        // Going over the limit raises SIGXFSZ, which kills a process by default. No signal here
        // means that the program outlived it and got the error from the write, and so could clean
        // up.
        EXPECT_EQ(R.Signal, 0);
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err, "Cannot write " + Out + ": File too large.\n");
        EXPECT_EQ(Names(Dir.Path()), Before);
    }
    {
        // A stop signal that comes while the copy is made (here: already waiting at the start)
        // leaves no copy and no temporary file, and the status says the program was stopped.
        const pid_t Pid = ::fork();
        // A blocked signal stays pending, and both the mask and the pending signal survive exec,
        // so the program starts with SIGTERM waiting. Status 127 marks a failed exec.
        if (Pid == 0) {
            sigset_t Term;
            sigemptyset(&Term);
            sigaddset(&Term, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &Term, nullptr);
            ::raise(SIGTERM);
            ::execl(SKARVELLO_CLI, SKARVELLO_CLI, "fix", Good.c_str(), Out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int Status = 0;
        ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
        // The program must exit by itself with 128 + 15 = 143, not die of the signal.
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 128 + SIGTERM) << Status;
        EXPECT_EQ(Names(Dir.Path()), Before);
    }
    // A wrong number of paths is a usage error, hence 2 where the refusals above give 1.
    EXPECT_EQ(Cli({"fix", Good}).ExitStatus, 2);
    EXPECT_EQ(Cli({"fix", Good, Out, Taken}).ExitStatus, 2);

    // --force replaces another file, and only the name: a link to the old file keeps it.
    const std::string Kept = Dir.File("kept.z64");
    // Two names for one file: writing into it in place would change what both show, while renaming
    // a new file over one leaves the other with the old bytes.
    ASSERT_EQ(::link(Taken.c_str(), Kept.c_str()), 0);
    EXPECT_EQ(Cli({"fix", "--force", Good, Taken}).ExitStatus, 0);
    // The leading :: is needed because the local path Text hides the function of that name.
    EXPECT_EQ(Slurp(Taken), ::Text(BootSampleImage(TByteOrder::Big, BootSamples[2], true)));
    EXPECT_EQ(Slurp(Kept), "keep me");
}

} // namespace
