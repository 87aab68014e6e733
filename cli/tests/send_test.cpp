// SPDX-License-Identifier: MIT
// skarvello-cli send, run as a user runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sstream>

#include "cli/output.h"
#include "device/framing.h"
#include "device/portscan.h"
#include "helperrefusal.h"
#include "testsupport/bootsamples.h"
#include "testsupport/childprocess.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"
#include "testsupport/unescape.h"
#include "version.h"

namespace {

// Runs the send command, mostly against the simulated unit, and compares its report, error text,
// exit status and capture file with values worked out independently. The expected wire stream is
// five opening bytes, then for the file a four-byte size, an eleven-character name and the
// content, hence the 5 + 15 that recurs in the counts. Digests come from sha256sum rather than
// from the program under test. Tests that must act during a delivery slow it with --pace and use
// the OnOutput callback, which sees the output so far, to signal the child or change the image
// once a gdaSending event appears. The last test also calls the port scan and its line formatting
// directly.
std::string Slurp(const std::string& Path)
{
    std::ifstream F(Path, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

TRunResult Cli(const std::vector<std::string>& Args, const TRunOptions& Options = {})
{
    return RunProgram(SKARVELLO_CLI, Args, Options);
}

// The first 64 characters are the digest only for a plain path: sha256sum puts a backslash in
// front of the line when the name holds a backslash or a newline, which would shift the cut by
// one.
std::string Sha256Of(const std::string& Path) { return RunProgram("sha256sum", {Path}).Out.substr(0, 64); }

// What goes over the wire for one file after the synchronisation.
std::string Wire(const std::string& NameField, const std::vector<std::uint8_t>& Content)
{
    // The size goes out in four bytes, the lowest first: 1000 is 0x3E8 and becomes E8 03 00 00.
    const auto Size = static_cast<std::uint32_t>(Content.size());
    std::string W = "GD6R\x01";
    for (int Shift = 0; Shift < 32; Shift += 8) W += static_cast<char>(Size >> Shift & 0xFF);
    W += NameField;
    W.append(Content.begin(), Content.end());
    return W;
}

// Whether the child is still running, without reaping it.
bool Running(pid_t Pid)
{
    // With WNOHANG, waitid also returns 0 when the child has not exited yet, and si_pid left at 0
    // is what tells the two apart. WNOWAIT leaves the exit status in place for RunProgram to
    // collect.
    siginfo_t Info{};
    return ::waitid(P_PID, static_cast<id_t>(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           Info.si_pid == 0;
}

// The program on a terminal (script's pseudo-terminal), standard output and error both on it.
TRunResult CliOnTerminal(const std::string& CommandLine)
{
    // With -e script returns the command's own exit status, and -q keeps its own messages out. The
    // command line passes through a shell, so arguments must not hold blanks or shell characters.
    // The terminal also turns each newline into a carriage return and a newline, so callers look
    // for fragments rather than the whole text.
    return RunProgram("script", {"-qec", std::string(SKARVELLO_CLI) + " " + CommandLine, "/dev/null"});
}

TEST(CliSend, SimulatedDeliveryMatchesSha256sum)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("Mario Kart.v64", Pattern(6 * 1024 * 1024 + 123, 7));
    const std::string B = Dir.Write("tiny.bin", Pattern(5, 8));
    const TRunResult R = Cli({"send", "--simulate", A, B});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    const TRunResult Sum = RunProgram("sha256sum", {A, B});
    ASSERT_EQ(Sum.ExitStatus, 0);
    std::istringstream Lines(Sum.Out);
    std::string ShaA, ShaB, Rest;
    Lines >> ShaA;
    // Drops the rest of the first line, the path; otherwise the next extraction would read the
    // path in place of the second digest.
    std::getline(Lines, Rest);
    Lines >> ShaB;
    // The name field has eleven characters: "tiny" is padded to eight before BIN, while the ten
    // characters of "Mario Kart" leave room for just the V. The size is 6 * 1048576 + 123 =
    // 6291579.
    EXPECT_EQ(R.Out, "received 1 \"MARIO KARTV\" 6291579 " + ShaA + "\n" + "received 2 \"TINY    BIN\" 5 " +
                         ShaB + "\n");
}

TEST(CliSend, EventsOnStandardOutput)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(40000));
    const TRunResult R = Cli({"send", "--simulate", "--port=lpt2", "--events", A});
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    // Sending is reported per block of 32768 bytes: the first block is 81.92 percent of 40000, cut
    // to 81, and the short second one makes 100.
    EXPECT_EQ(R.Out, "gdaSynchronizing 1 0 " + A + "\ngdaSynchronized 1 0 " + A + "\ngdaSending 1 81 " + A +
                         "\ngdaSending 1 100 " + A + "\nreceived 1 \"A       V64\" 40000 " +
                         RunProgram("sha256sum", {A}).Out.substr(0, 64) + "\n");
}

TEST(CliSend, FailuresExitOneWithTheMessage)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(1000));
    const std::string Capture = Dir.File("wire.bin");
    {
        const TRunResult R = Cli({"send", "--simulate", "--absent", A});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err,
                  "Error waiting for port response.\nThe printer port at 0x0378 answers, but the unit does "
                  "not: is it switched on, is its cable in, and is it waiting for a transfer?\n");
        // No line of report at all, since no file was begun; a stalled delivery, in the next
        // block, does report the file it broke off in.
        EXPECT_EQ(R.Out, "");
    }
    {
        // The 100 bytes taken are 20 of header and 80 of content, which is why the report says 80
        // of 1000. The total of 1020 is 5 + 15 + 1000, and the count of 101 includes the byte that
        // was put out and not taken.
        const TRunResult R = Cli({"send", "--simulate", "--stall-after=100", "--capture=" + Capture, A});
        EXPECT_EQ(R.ExitStatus, 1);
        // How far it got: the same count an interruption gives, the byte left untaken included.
        EXPECT_EQ(R.Err,
                  "Error waiting for port response.\nafter 101 of 1020 bytes (file 1 of 1, " + A + ").\n");
        EXPECT_NE(R.Out.find("(incomplete: 80 of 1000 bytes)"), std::string::npos) << R.Out;
        std::string Wire = "GD6R\x01";
        // The length 4 is needed because the size field ends in two zero bytes, at which a plain C
        // string would stop. The stream is put together by hand, as its header announces 1000
        // bytes but only 80 follow, which the Wire helper cannot express.
        Wire += std::string("\xE8\x03\x00\x00", 4) + "A       V64";
        const std::vector<std::uint8_t> Content = Pattern(1000);
        Wire.append(Content.begin(), Content.begin() + 80);
        EXPECT_EQ(Slurp(Capture), Wire);
    }
    {
        const TRunResult R = Cli({"send", "--simulate", Dir.File("nothing.v64")});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err, "Cannot open file " + Dir.File("nothing.v64") + ": No such file or directory.\n");
    }
}

// Only where the kernel has no I/O port permissions at all: elsewhere the child might really
// drive a port.
TEST(CliSend, RealPortWithoutPermissionNamesThePort)
{
    if (::ioperm(0x278, 3, 1) == 0 || errno != ENOSYS) GTEST_SKIP() << "I/O port permissions exist here";
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(10));
    const struct {
        const char* Option;
        std::uint16_t Base;
        const char* Shown;
    } Cases[] = {
        {"--port=lpt1", 0x378, "0x0378"}, {"--port=lpt2", 0x278, "0x0278"}, {"--port=0xd010", 0xD010, "0xD010"}};
    for (const auto& [Option, Base, Shown] : Cases) {
        const TRunResult R = Cli({"send", Option, A});
        EXPECT_EQ(R.ExitStatus, 1);
        // A user who is not root may be refused before the kernel is asked.
        if (const std::optional<std::string> Refused = RefusalBeforeThePort(Base)) {
            EXPECT_EQ(R.Err, *Refused + ".\n");
            continue;
        }
        EXPECT_EQ(R.Err.rfind(std::string("Cannot reach the printer port at ") + Shown + ": ", 0), 0u)
            << R.Err;
        EXPECT_EQ(R.Err.substr(R.Err.size() - 2), ".\n");
    }
}

TEST(CliSend, UsageErrorsExitTwo)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(10));
    // Wrong commands, options without --simulate that need it, modes that exclude each other, and
    // values out of range. Near the edges, 0xFC lies below the accepted 0x100, 0xFFFC above the
    // accepted 0xFFF8, and 0x10000 no longer fits in sixteen bits. The long --stall-after value is
    // 2 to the power 64, one more than an unsigned 64-bit number holds, so it must be refused and
    // not wrapped to 0.
    const std::vector<std::vector<std::string>> Cases = {
        {},
        {"frobnicate"},
        {"send"},
        {"send", "--simulate"},
        {"send", "--absent", A},
        {"send", "--capture=x", A},
        {"send", "--simulate", "--absent", "--stall-after=3", A},
        {"send", "--simulate", "--stall-after=", A},
        {"send", "--simulate", "--stall-after=-1", A},
        {"send", "--simulate", "--stall-after=3x", A},
        {"send", "--simulate", "--port=lpt3", A},
        {"send", "--simulate", "--port=0x37B", A},
        {"send", "--simulate", "--port=0xFC", A},
        {"send", "--simulate", "--port=0xFFFC", A},
        {"send", "--simulate", "--port=0x10000", A},
        {"send", "--simulate", "--port=0x", A},
        {"send", "--simulate", "--colour", A},
        {"send", "--no-port", A},
        {"send", "--simulate", "--absent", "--no-port", A},
        {"send", "--simulate", "--no-port", "--stall-after=3", A},
        {"send", "--simulate", "--stall-after=18446744073709551616", A},
    };
    for (const auto& Args : Cases) {
        const TRunResult R = Cli(Args);
        std::string Shown;
        for (const auto& W : Args) Shown += W + " ";
        EXPECT_EQ(R.ExitStatus, 2) << Shown;
        EXPECT_NE(R.Err.find("usage: skarvello-cli send"), std::string::npos) << Shown;
        EXPECT_EQ(R.Out, "") << Shown;
    }
    EXPECT_NE(Cli({"send", "--capture=x", A})
                  .Err.find("--absent, --no-port, --stall-after, --pace and --capture need --simulate"),
              std::string::npos);
    // Help that was asked for goes to standard output with status 0, whereas the same usage text
    // after an error goes to standard error with status 2.
    for (const std::vector<std::string>& Help : {std::vector<std::string>{"--help"}, {"send", "--help"}}) {
        const TRunResult R = Cli(Help);
        EXPECT_EQ(R.ExitStatus, 0);
        EXPECT_NE(R.Out.find("usage: skarvello-cli send"), std::string::npos);
    }
    // Accepted edges of the card range, and "--" before a file that looks like an option.
    const std::string Dash = Dir.Write("-odd.v64", Pattern(3));
    // The port's name is taken in capitals too, while the usage cases above refuse lpt3.
    for (const char* Port : {"--port=0x100", "--port=0xFFF8", "--port=LPT2"}) {
        const TRunResult R = Cli({"send", "--simulate", Port, "--", Dash});
        EXPECT_EQ(R.ExitStatus, 0) << Port << R.Err;
    }
}

} // namespace

namespace {

TEST(CliSend, ProgressLineOnATerminalEndsWithANewline)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(100000));
    {
        const TRunResult R = CliOnTerminal("send --simulate " + A);
        EXPECT_EQ(R.ExitStatus, 0) << R.Out;
        EXPECT_NE(R.Out.find("waiting for the unit at 0x0378"), std::string::npos) << R.Out;
        // The carriage return in front takes the cursor back to the start of the line, so each
        // progress text overwrites the one before.
        EXPECT_NE(R.Out.find("\ra.v64  100%  100000 of 100000 bytes"), std::string::npos) << R.Out;
        // The newline in front of "received" shows that the progress line was ended first; without
        // it the report would be written on the same line.
        EXPECT_NE(R.Out.find("\nreceived 1 \"A       V64\" 100000"), std::string::npos) << R.Out;
    }
    {
        const TRunResult R = CliOnTerminal("send --simulate --absent " + A);
        EXPECT_EQ(R.ExitStatus, 1) << R.Out;
        // The waiting text has to be ended as well, even though no byte was sent and no percentage
        // was drawn.
        EXPECT_NE(R.Out.find("\nError waiting for port response"), std::string::npos) << R.Out;
    }
    for (const char* Quiet : {"-q", "--quiet"}) {
        const TRunResult R = CliOnTerminal(std::string("send --simulate ") + Quiet + " " + A);
        EXPECT_EQ(R.ExitStatus, 0) << R.Out;
        EXPECT_EQ(R.Out.find('%'), std::string::npos) << R.Out;
        EXPECT_EQ(R.Out.find("waiting"), std::string::npos) << R.Out;
        // With the quiet options the report is the very first thing on the terminal, with not even
        // an empty line before it.
        EXPECT_EQ(R.Out.rfind("received 1 ", 0), 0u) << R.Out;
    }
}

// Columns as the C library counts them for the terminal's programs, not as skarvello-cli does.
std::size_t LibcColumns(const std::string& Text)
{
    const locale_t Utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    EXPECT_NE(Utf8, locale_t{}) << "no C.UTF-8 locale";
    const locale_t Was = ::uselocale(Utf8);
    std::size_t Columns = 0;
    std::mbstate_t State{};
    for (std::size_t At = 0; At < Text.size();) {
        wchar_t C = 0;
        const std::size_t Length = std::mbrtowc(&C, Text.data() + At, Text.size() - At, &State);
        if (Length == 0 || Length > Text.size() - At) {
            ADD_FAILURE() << "not valid UTF-8 at " << At;
            break;
        }
        const int Width = ::wcwidth(C);
        EXPECT_GE(Width, 0) << "unprintable U+" << std::hex << static_cast<unsigned>(C);
        Columns += static_cast<std::size_t>(std::max(Width, 0));
        At += Length;
    }
    ::uselocale(Was);
    ::freelocale(Utf8);
    return Columns;
}

// A name far wider than an 80-column terminal: each redraw, cut to 79 columns, overwrites the
// last instead of wrapping onto a new line.
TEST(CliSend, ProgressLineOfAWideNameStaysOnOneTerminalLine)
{
    TScratchDir Dir;
    std::string Name;
    for (int I = 0; I < 45; ++I) Name += "\xe3\x82\xbc"; // 90 columns
    const std::string A = Dir.Write(Name + ".v64", Pattern(400000));
    const TRunResult R = RunProgram(
        "script", {"-qec", "stty cols 80 rows 24 && exec " + std::string(SKARVELLO_CLI) + " send --simulate " + A,
                   "/dev/null"});
    ASSERT_EQ(R.ExitStatus, 0) << R.Out;
    // The terminal writes each newline as CR LF.
    const std::size_t End = R.Out.find("\r\nreceived 1 ");
    ASSERT_NE(End, std::string::npos) << R.Out;
    std::vector<std::string> Redraws;
    std::istringstream Lines(R.Out.substr(0, End));
    for (std::string Line; std::getline(Lines, Line, '\r');)
        if (!Line.empty()) Redraws.push_back(Line);
    ASSERT_GE(Redraws.size(), 3u) << R.Out;
    EXPECT_NE(Redraws.front().find("waiting for the unit"), std::string::npos) << Redraws.front();
    EXPECT_NE(Redraws.back().find("...  100%  400000 of 400000 bytes"), std::string::npos) << Redraws.back();
    for (const std::string& Line : Redraws) {
        EXPECT_EQ(Line.find('\n'), std::string::npos) << Line;
        EXPECT_LE(LibcColumns(Line), 79u) << Line;
    }
}

// The delivery goes on to its end however standard output fails, and the failure is the
// exit status.
TEST(CliSend, OutputFailuresDoNotCutTheDelivery)
{
    TScratchDir Dir;
    const std::vector<std::uint8_t> Content = Pattern(100000);
    const std::string A = Dir.Write("a.v64", Content);
    const std::string Capture = Dir.File("wire.bin");
    const std::vector<std::string> Send = {"send", "--simulate", "--events", "--capture=" + Capture, A};
    struct TCase {
        const char* Name;
        std::function<TRunResult()> Run;
        const char* Reason;
    };
    // The program arrives as $0 and its arguments as "$@", so paths need no quoting inside the
    // script. exec replaces the shell, so the status and signal that come back are the program's
    // own.
    auto Shell = [&](const std::string& Redirect) {
        std::vector<std::string> Args = {"-c", "exec \"$0\" \"$@\" " + Redirect, SKARVELLO_CLI};
        Args.insert(Args.end(), Send.begin(), Send.end());
        return RunProgram("sh", Args);
    };
    TCase Cases[] = {
        {"full disk", [&] { return Shell(">/dev/full"); }, "No space left on device"},
        {"closed descriptor", [&] { return Shell(">&-"); }, "Bad file descriptor"},
        {"closed pipe",
         [&] {
             // The program writes to a pipe that nobody reads. By default SIGPIPE would kill it
             // there, so the check for signal 0 below shows that it takes the write error instead
             // and carries on.
             TRunOptions Closed;
             Closed.OutputClosed = true;
             return Cli(Send, Closed);
         },
         "Broken pipe"},
    };
    for (const TCase& C : Cases) {
        // Removes the capture of the previous case, which is byte for byte what this one must
        // produce and would hide a run that wrote nothing.
        std::remove(Capture.c_str());
        const TRunResult R = C.Run();
        EXPECT_EQ(R.Signal, 0) << C.Name;
        EXPECT_EQ(R.ExitStatus, 1) << C.Name;
        // The whole of standard error is compared, so the failure is reported once even though
        // several events and the final report go to the same broken output.
        EXPECT_EQ(R.Err, std::string("Cannot write to standard output: ") + C.Reason + ".\n") << C.Name;
        // Compared with == inside EXPECT_TRUE, which keeps the 100020 bytes of the stream out of
        // the failure text.
        EXPECT_TRUE(Slurp(Capture) == Wire("A       V64", Content)) << C.Name;
    }
}

// A file size limit (ulimit -f, RLIMIT_FSIZE) makes writes past it fail, as a full disk does: the delivery
// runs to its end whether the limit cuts the events or the capture, and exits 1 with the reason.
TEST(CliSend, FileSizeLimitFailsTheOutputNotTheDelivery)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(4 * 1024 * 1024));
    const std::string Events = Dir.File("events"), Capture = Dir.File("wire.bin");
    auto Limited = [&](const std::string& Bytes, const std::string& Redirect, const std::string& Extra) {
        return RunProgram("prlimit", {"--fsize=" + Bytes, "sh", "-c", "exec \"$0\" \"$@\" " + Redirect,
                                      SKARVELLO_CLI, "send", "--simulate", "--events", Extra, A});
    };
    {
        // Every event goes to the file, so it reaches the limit long before the delivery ends.
        const TRunResult R = Limited("1024", ">" + Events, "--quiet");
        EXPECT_EQ(R.Signal, 0);
        EXPECT_EQ(R.ExitStatus, 1);
        // No word of an incomplete unit: only the output failed.
        EXPECT_EQ(R.Err, "Cannot write to standard output: File too large.\n");
        EXPECT_EQ(std::filesystem::file_size(Events), 1024u);
    }
    {
        const TRunResult R = Limited("65536", "", "--capture=" + Capture);
        EXPECT_EQ(R.Signal, 0);
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Err, "Cannot write capture file " + Capture + ": File too large.\n");
        EXPECT_NE(R.Out.find("received 1 \"A       V64\" 4194304 " + Sha256Of(A) + "\n"), std::string::npos)
            << R.Out;
        EXPECT_EQ(std::filesystem::file_size(Capture), 64u * 1024);
    }
}

// A capture goes to a regular file or /dev/null: whatever could hold a write, and the delivery
// with it, is refused before the synchronisation, and a FIFO without a reader does not hang.
TEST(CliSend, CaptureThatCouldWaitIsRefused)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(1000));
    const std::string Fifo = Dir.File("fifo");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Socket = Dir.File("socket");
    const int Listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    ASSERT_LT(Socket.size(), sizeof Address.sun_path);
    std::memcpy(Address.sun_path, Socket.c_str(), Socket.size() + 1);
    ASSERT_EQ(::bind(Listening, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
    const std::pair<std::string, std::string> Cases[] = {{Fifo, "it is a FIFO"},
                                                         {Socket, "it is a socket"},
                                                         {"/dev/zero", "it is a device"},
                                                         {"/dev/null", ""}};
    for (const auto& [Path, Reason] : Cases) {
        TRunOptions Bounded;
        Bounded.Timeout = std::chrono::seconds(20);
        const TRunResult R = Cli({"send", "--simulate", "--events", "--capture=" + Path, A}, Bounded);
        EXPECT_FALSE(R.TimedOut) << Path;
        if (Reason.empty()) {
            EXPECT_EQ(R.ExitStatus, 0) << R.Err;
            continue;
        }
        EXPECT_EQ(R.ExitStatus, 1) << Path;
        EXPECT_EQ(R.Out, "") << Path;
        EXPECT_EQ(R.Err, "Cannot write capture file " + Path + ": " + Reason +
                             "; a capture goes to a regular file or /dev/null.\n");
    }
    ::close(Listening);
}

TEST(CliSend, CaptureFileIsCheckedBeforeAnythingIsSent)
{
    TScratchDir Dir;
    const std::vector<std::uint8_t> Content = Pattern(5000);
    const std::string A = Dir.Write("a.v64", Content);
    const std::string B = Dir.Write("b.v64", Pattern(10));
    const std::string Linked = Dir.File("linked.v64");
    // A hard link is the same file under a second path, so comparing names would not notice that
    // the capture is about to overwrite the image.
    ASSERT_EQ(::link(A.c_str(), Linked.c_str()), 0);
    {
        const std::string Bad = Dir.File("no/such/dir/wire.bin");
        const TRunResult R = Cli({"send", "--simulate", "--capture=" + Bad, A});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, "Cannot write capture file " + Bad + ": No such file or directory.\n");
    }
    for (const std::string& Same : {A, Linked}) {
        // The image in question is the last of the files, so checking just the first would miss
        // it. The message names it by the path it is sent under, also when the capture was given
        // as the link.
        const TRunResult R = Cli({"send", "--simulate", "--capture", Same, B, A});
        EXPECT_EQ(R.ExitStatus, 1);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, "The capture file " + Same + " is the image " + A + " being sent.\n");
        // The image must still have its content: opening the capture for writing before the check
        // would have emptied it.
        EXPECT_EQ(Slurp(A), Text(Content));
    }
}

// The unit's own count of what it received decides, also when the link saw no fault.
TEST(CliSend, FileTheUnitGotIncompleteFails)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(40000));
    // 40020 bytes in all. One fewer leaves the last content byte untaken, 39999 of 40000; exactly
    // that many lets the file through whole, and the run must then succeed without a word on
    // standard error.
    const std::uint64_t OnWire = 5 + 15 + 40000;
    {
        const TRunResult R = Cli({"send", "--simulate", "--stall-after=" + std::to_string(OnWire - 1), A});
        EXPECT_EQ(R.ExitStatus, 1) << R.Err;
        EXPECT_NE(R.Out.find("(incomplete: 39999 of 40000 bytes)"), std::string::npos) << R.Out;
        EXPECT_NE(R.Err, "");
    }
    {
        const TRunResult R = Cli({"send", "--simulate", "--stall-after=" + std::to_string(OnWire), A});
        EXPECT_EQ(R.ExitStatus, 0) << R.Err;
        EXPECT_EQ(R.Out.find("incomplete"), std::string::npos) << R.Out;
        EXPECT_EQ(R.Err, "");
    }
}

TEST(CliProgram, VersionAndMessagesCarryTheProgramsName)
{
    const TRunResult V = Cli({"--version"});
    EXPECT_EQ(V.ExitStatus, 0);
    EXPECT_EQ(V.Out, std::string("skarvello-cli (") + ProductName + ") " + VersionText + "\n");
    for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"frobnicate"}, {"send", "--port"}, {"list", "-x"}}) {
        const TRunResult R = Cli(Args);
        EXPECT_EQ(R.ExitStatus, 2);
        EXPECT_EQ(R.Err.rfind("skarvello-cli: ", 0), 0u) << R.Err;
        EXPECT_NE(R.Err.find("usage: skarvello-cli send"), std::string::npos) << R.Err;
        EXPECT_EQ(R.Out, "");
    }
    for (const char* Option : {"--help", "--version"}) {
        const TRunResult Full =
            RunProgram("sh", {"-c", std::string("exec \"$0\" ") + Option + " >/dev/full", SKARVELLO_CLI});
        EXPECT_EQ(Full.ExitStatus, 1) << Option;
        EXPECT_NE(Full.Err.find("cannot write"), std::string::npos) << Option << Full.Err;
    }
}

} // namespace

namespace {

TEST(CliSend, PacedDeliveryTakesThePortsTime)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(2000));
    const auto Start = std::chrono::steady_clock::now();
    // The pace is in nanoseconds per port access, here 10 microseconds. With three accesses for
    // each of 2020 bytes the run must take at least 60.6 ms, the bound checked below.
    const TRunResult R = Cli({"send", "--simulate", "--pace=10000", A});
    const auto Took = std::chrono::steady_clock::now() - Start;
    ASSERT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Out,
              "received 1 \"A       V64\" 2000 " + RunProgram("sha256sum", {A}).Out.substr(0, 64) + "\n");
    // At least a wait, a data write and a control write per byte of the 2020 on the wire.
    EXPECT_GE(Took, std::chrono::microseconds(2020 * 3 * 10));
    // The highest pace tried here is 1000000001, one past a thousand million, and it is refused as
    // a usage error like the negative value and the word.
    for (const char* Bad : {"--pace=-1", "--pace=1000000001", "--pace=x"})
        EXPECT_EQ(Cli({"send", "--simulate", Bad, A}).ExitStatus, 2) << Bad;
    EXPECT_EQ(Cli({"send", "--pace=1000", A}).ExitStatus, 2);
}

// A program reading the pipe sees each event while the delivery is still going.
TEST(CliSend, EventsArriveAsTheyHappen)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(3 * 32768));
    TRunOptions Watch;
    std::string SeenWhileRunning;
    Watch.OnOutput = [&](pid_t Pid, const std::string& Out) {
        // Keeps the first output that holds a gdaSending event, and only if the child is still
        // alive at that moment. Output held back until the exit would leave the string empty or
        // bring more events than expected.
        if (SeenWhileRunning.empty() && Out.find("gdaSending") != std::string::npos && Running(Pid))
            SeenWhileRunning = Out;
    };
    const TRunResult R = Cli({"send", "--simulate", "--pace=2000", "--events", A}, Watch);
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    // One block of three is 33.3 percent, cut to 33. At 2 microseconds an access and three
    // accesses a byte, the next block takes at least 0.19 s, which leaves time to see this event
    // on its own.
    EXPECT_EQ(SeenWhileRunning,
              "gdaSynchronizing 1 0 " + A + "\ngdaSynchronized 1 0 " + A + "\ngdaSending 1 33 " + A + "\n");
    EXPECT_NE(R.Out.find("gdaSending 1 100 " + A + "\nreceived 1 "), std::string::npos) << R.Out;
}

// Stopped at the next byte: what the unit got is reported, and the status tells the signal.
TEST(CliSend, SignalStopsTheDelivery)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(8 * 32768));
    // The status is 128 plus the signal's number: 2 gives 130, 15 gives 143 and 1 gives 129.
    for (const auto& [Signal, Status] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        TRunOptions Stop;
        bool Signalled = false;
        // The signal is copied through an init capture because a structured binding cannot be
        // captured by name before C++20. Signalled makes sure that kill is sent once, however many
        // more pieces of output arrive.
        Stop.OnOutput = [&, Signal = Signal](pid_t Pid, const std::string& Out) {
            if (!Signalled && Out.find("gdaSending") != std::string::npos)
                Signalled = ::kill(Pid, Signal) == 0;
        };
        const TRunResult R = Cli({"send", "--simulate", "--pace=2000", "--events", A}, Stop);
        // The program has to end by its own exit; a child killed by the signal would show it here
        // and could not have printed the counts.
        EXPECT_EQ(R.Signal, 0) << Signal;
        EXPECT_EQ(R.ExitStatus, Status) << Signal;
        std::uint64_t Sent = 0, Total = 0;
        ASSERT_EQ(std::sscanf(R.Err.c_str(), "Interrupted after %lu of %lu bytes.\n", &Sent, &Total), 2)
            << R.Err;
        EXPECT_EQ(Total, 5u + 15 + 8 * 32768);
        // The signal goes out only after the first gdaSending event, so the header and one full
        // block must already be counted.
        EXPECT_GE(Sent, 5u + 15 + 32768);
        EXPECT_LT(Sent, Total);
        EXPECT_NE(R.Out.find("received 1 \"A       V64\" 262144 "), std::string::npos) << R.Out;
        // The report counts content alone, so the 20 header bytes come off: 40020 sent would mean
        // 40000 received. An interruption leaves no untaken byte in the count, whereas a stall
        // does.
        EXPECT_NE(R.Out.find("(incomplete: " + std::to_string(Sent - 20) + " of 262144 bytes)"),
                  std::string::npos)
            << R.Out;
    }
}

// Events to a pipe whose reader never reads hold the delivery in a write; one Ctrl-C still ends
// it as it does elsewhere, and nothing left in the output's buffer holds it again on the way out.
TEST(CliSend, SignalStopsADeliveryHeldByAWrite)
{
    TScratchDir Dir;
    std::vector<std::string> Files;
    // Far more events than a pipe holds: a line for each of their blocks.
    for (int I = 0; I < 60; ++I)
        Files.push_back(Dir.Write(std::string(100, 'x') + std::to_string(I) + ".v64", Pattern(8 * 32768)));
    const std::string Fifo = Dir.File("events");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // The shell says its process number, which the sender takes on, and holds the FIFO's reading
    // end open without reading.
    std::vector<std::string> Args = {"-c", "exec 3<>\"$1\"; shift; echo $$; exec \"$0\" \"$@\" >&3",
                                     SKARVELLO_CLI, Fifo, "send", "--simulate", "--events"};
    Args.insert(Args.end(), Files.begin(), Files.end());
    TRunOptions Stop;
    Stop.Timeout = std::chrono::seconds(30);
    bool Signalled = false;
    Stop.OnOutput = [&](pid_t, const std::string& Out) {
        if (Signalled || Out.find('\n') == std::string::npos) return;
        const pid_t Sender = std::stoi(Out);
        // Waits until the sender is stuck in its write to the full pipe.
        for (int Tries = 0; Tries < 1000 && !Signalled; ++Tries) {
            std::ifstream Wchan("/proc/" + std::to_string(Sender) + "/wchan");
            std::string Where;
            std::getline(Wchan, Where);
            if (Where.find("pipe_write") != std::string::npos) Signalled = ::kill(Sender, SIGINT) == 0;
            else ::usleep(10000);
        }
    };
    const TRunResult R = RunProgram("sh", Args, Stop);
    ASSERT_TRUE(Signalled);
    EXPECT_FALSE(R.TimedOut);
    EXPECT_EQ(R.ExitStatus, 130);
    EXPECT_NE(R.Err.find("Interrupted after "), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("Cannot write to standard output: Interrupted system call.\n"), std::string::npos)
        << R.Err;
}

// A signal ignored when the program starts (SIGHUP under nohup, SIGINT in a background job)
// stays ignored: the delivery runs to its end.
TEST(CliSend, SignalIgnoredAtTheStartStaysIgnored)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(4 * 32768));
    for (const auto& [Signal, Name] : {std::pair{SIGHUP, "HUP"}, std::pair{SIGINT, "INT"}}) {
        TRunOptions Send;
        bool Signalled = false;
        // The shell execs the program and so keeps its process id, which means that the signal
        // reaches the program itself. An ignored signal stays ignored across exec, and that is the
        // state the trap sets up.
        Send.OnOutput = [&, Signal = Signal](pid_t Pid, const std::string& Out) {
            if (!Signalled && Out.find("gdaSending") != std::string::npos)
                Signalled = ::kill(Pid, Signal) == 0;
        };
        const TRunResult R = RunProgram("sh",
                                        {"-c", std::string("trap '' ") + Name + "; exec \"$0\" \"$@\"",
                                         SKARVELLO_CLI, "send", "--simulate", "--pace=2000", "--events", A},
                                        Send);
        // Without this check the test would also pass if the signal had never been sent.
        EXPECT_TRUE(Signalled) << Name;
        EXPECT_EQ(R.ExitStatus, 0) << Name << R.Err;
        EXPECT_NE(
            R.Out.find("received 1 \"A       V64\" 131072 " + RunProgram("sha256sum", {A}).Out.substr(0, 64)),
            std::string::npos)
            << R.Out;
    }
}

// The capture goes to the file as it comes: the program's memory does not grow with it.
TEST(CliSend, CaptureIsStreamed)
{
    TScratchDir Dir;
    const std::string A = Dir.Sparse("big.v64", 24 << 20);
    const std::string Small = Dir.Sparse("small.v64", 16);
    auto PeakKiB = [&](const std::vector<std::string>& Args) {
        // Under AddressSanitizer freed memory stays resident for a while; without its
        // quarantine the figures mean what they mean in a plain build.
        const char* Asan = std::getenv("ASAN_OPTIONS");
        TRunOptions Options;
        // Options already in the environment are kept, and the added one follows them after a
        // colon.
        Options.Environment = {"ASAN_OPTIONS=" + std::string(Asan ? Asan : "") + ":quarantine_size_mb=0"};
        const TRunResult R = Cli(Args, Options);
        EXPECT_EQ(R.ExitStatus, 0) << R.Err;
        return R.MaxResidentKiB;
    };
    // Against a delivery of next to nothing: memory that grows with the image, in the capture or
    // in the delivery itself, shows either way.
    const long Baseline = PeakKiB({"send", "--simulate", Small});
    const long Captured = PeakKiB({"send", "--simulate", "--capture=" + Dir.File("wire.bin"), A});
    // Both sides are in KiB, so the allowance is 4 MiB. Holding the 24 MiB image or its capture in
    // memory even once would go far past it.
    EXPECT_LT(Captured - Baseline, 4 << 10)
        << Baseline << " KiB for 16 bytes, " << Captured << " for 24 MiB with the capture";
    struct stat Info {};
    ASSERT_EQ(::stat(Dir.File("wire.bin").c_str(), &Info), 0);
    // The capture must also be complete, 25165844 bytes, or the low memory figure would prove
    // nothing.
    EXPECT_EQ(Info.st_size, 5 + 15 + (24 << 20));
}

// Which of the two failures the first wait met, each with where to look next.
TEST(CliSend, TimeOutSaysWhetherAPortAnswers)
{
    TScratchDir Dir;
    const std::string A = Dir.Write("a.v64", Pattern(100));
    // Both runs time out with the same first sentence; only the second tells a missing port from a
    // silent unit. The address is that of lpt2, which shows that the advice follows the port asked
    // for and not the default.
    const std::pair<const char*, std::string> Cases[] = {
        {"--no-port", "Error waiting for port response.\nNo printer port answers at 0x0278; give another "
                      "address with --port (skarvello-cli ports lists the ports this machine has).\n"},
        {"--absent",
         "Error waiting for port response.\nThe printer port at 0x0278 answers, but the unit does "
         "not: is it switched on, is its cable in, and is it waiting for a transfer?\n"},
    };
    for (const auto& [Mode, Message] : Cases) {
        const TRunResult R = Cli({"send", "--simulate", "--port=lpt2", Mode, A});
        EXPECT_EQ(R.ExitStatus, 1) << Mode;
        EXPECT_EQ(R.Err, Message) << Mode;
        EXPECT_EQ(R.Out, "") << Mode;
    }
}

// The unit's own order on the wire whatever order the image is stored in, checked against an
// independent byte swap; other files and every file without the option go as they are.
TEST(CliSend, ToUnitOrderConvertsWhileSending)
{
    TScratchDir Dir;
    // Three full blocks and 64 bytes more, 98368 in all, so that the short last block has to be
    // converted as well. The size is a multiple of 4, as conversion needs.
    const std::size_t Size = 3 * 32768 + 64;
    const std::string Unit = Dir.Write("unit.v64", MakeImage(TByteOrder::Unit, "ORDER TEST          ", Size));
    const std::string Big = Dir.Write("big.z64", MakeImage(TByteOrder::Big, "ORDER TEST          ", Size));
    const std::string Little =
        Dir.Write("little.n64", MakeImage(TByteOrder::Little, "ORDER TEST          ", Size));
    const std::string Other = Dir.Write("bios.bin", Pattern(1000));
    auto Sha = [](const std::string& Path) { return RunProgram("sha256sum", {Path}).Out.substr(0, 64); };
    const std::string Swabbed = Dir.File("swabbed");
    // conv=swab exchanges the two bytes of each pair, which turns the big-endian image into the
    // unit's order without using the program's own conversion.
    ASSERT_EQ(RunProgram("dd", {"if=" + Big, "of=" + Swabbed, "conv=swab", "status=none"}).ExitStatus, 0);
    // The image maker lays out one content in each order, so the unit's image is the target.
    ASSERT_EQ(Sha(Swabbed), Sha(Unit));

    auto Digests = [&](const std::vector<std::string>& Args) {
        const TRunResult R = Cli(Args);
        EXPECT_EQ(R.ExitStatus, 0) << R.Err;
        std::string Out;
        std::istringstream Lines(R.Out);
        // The digest is the last word of a report line, so it is found from the right, whatever
        // blanks the padded name field holds.
        for (std::string Line; std::getline(Lines, Line);) Out += Line.substr(Line.rfind(' ') + 1) + " ";
        return Out;
    };
    // The three images arrive with one and the same digest, and the file that is no image passes
    // unchanged.
    EXPECT_EQ(Digests({"send", "--simulate", "--to-unit-order", Unit, Big, Little, Other}),
              Sha(Unit) + " " + Sha(Unit) + " " + Sha(Unit) + " " + Sha(Other) + " ");
    EXPECT_EQ(Digests({"send", "--simulate", Unit, Big, Little, Other}),
              Sha(Unit) + " " + Sha(Big) + " " + Sha(Little) + " " + Sha(Other) + " ");

    // An image that cannot be converted whole is refused before the port is touched.
    const std::string Odd = Dir.Write("odd.z64", MakeImage(TByteOrder::Big, "ODD                 ", 66));
    // 66 bytes are not a multiple of 4. The good image comes first, so the empty output shows that
    // the whole delivery was refused before even that one went out.
    const TRunResult R = Cli({"send", "--simulate", "--to-unit-order", Unit, Odd});
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err.find(Odd), std::string::npos) << R.Err;
}

// Checked as a delivery would check them, with what would go for each; no port is asked for.
TEST(CliSend, DryRunChecksEveryFileAndSaysWhatWouldGo)
{
    TScratchDir Dir;
    const std::string Unit = Dir.Write("unit.v64", MakeImage(TByteOrder::Unit, "DRY RUN             ", 4096));
    const std::string Big =
        Dir.Write("big game.z64", MakeImage(TByteOrder::Big, "DRY RUN             ", 4096));
    const std::string Odd = Dir.Write("odd.z64", MakeImage(TByteOrder::Big, "DRY RUN             ", 66));
    const std::string Other = Dir.Write("bios\".bin", Pattern(5));
    const std::string Missing = Dir.File("missing.v64");
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Out, Err;
    } Cases[] = {
        {{Unit, Big, Other},
         0,
         "1 \"UNIT    V64\" 4096 v64 as-is unknown unchecked " + Unit +
             "\n2 \"BIG GAMEZ64\" 4096 z64 as-is unknown unchecked " + Big +
             "\n3 \"BIOS\\x22   BIN\" 5 - as-is - - " + Other + "\n",
         ""},
        {{"--to-unit-order", Unit, Big, Odd},
         1,
         "1 \"UNIT    V64\" 4096 v64 as-is unknown unchecked " + Unit +
             "\n2 \"BIG GAMEZ64\" 4096 z64 converted unknown unchecked " + Big + "\n",
         "File " + Odd +
             " is in the cartridge's big-endian byte order (z64) but cannot be converted to the unit's "
             "order: its "
             "size, 66 bytes, is not a multiple of 4.\n"},
        {{Odd, Missing, Dir.Path()},
         1,
         "1 \"ODD     Z64\" 66 z64 as-is unknown unchecked " + Odd + "\n",
         "Cannot open file " + Missing + ": No such file or directory.\nCannot open file " + Dir.Path() +
             ": Is a directory.\n"},
        // Another port changes nothing: none is touched.
        {{"--port=lpt2", Unit}, 0, "1 \"UNIT    V64\" 4096 v64 as-is unknown unchecked " + Unit + "\n", ""},
    };
    for (const auto& C : Cases) {
        std::vector<std::string> Args = {"send", "--dry-run"};
        Args.insert(Args.end(), C.Args.begin(), C.Args.end());
        const TRunResult R = Cli(Args);
        EXPECT_EQ(R.ExitStatus, C.Status) << C.Out;
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(R.Err, C.Err);
    }
    for (const char* Excluded : {"--simulate", "--events"})
        EXPECT_EQ(Cli({"send", "--dry-run", Excluded, Unit}).ExitStatus, 2) << Excluded;
    // Nothing is asked of the port: the port's own refusal on this kernel never shows.
    if (::ioperm(0x378, 3, 1) != 0 && errno == ENOSYS) {
        const TRunResult R = Cli({"send", "--dry-run", Unit});
        EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    }
}

std::string Hex(std::uint32_t W)
{
    char T[11];
    std::snprintf(T, sizeof T, "0x%08X", W);
    return T;
}

// An image whose boot code will refuse its checksum words is named before the synchronisation
// and still goes, byte for byte; a dry run tells each file's chip and verdict.
TEST(CliSend, ImageThatWillNotBootIsNamedAndSentAsItIs)
{
    TScratchDir Dir;
    const TBootSample& Chip = BootSamples[2];
    const std::string Wrong = Dir.Write("wrong game.v64", BootSampleImage(TByteOrder::Unit, Chip, false));
    const std::string Right = Dir.Write("right.z64", BootSampleImage(TByteOrder::Big, BootSamples[4], true));
    const std::string Other = Dir.Write("notes.txt", Pattern(100));
    const auto [Old1, Old2] = SampleWords(Chip, false);
    const std::string Warning = Wrong + " will not boot: its checksum words are " + Hex(Old1) + " " +
                                Hex(Old2) + ", its boot code (6102) needs " + Hex(Chip.Crc1) + " " +
                                Hex(Chip.Crc2);
    const std::string Size = std::to_string(BootSampleSize);

    const TRunResult Dry = Cli({"send", "--dry-run", Wrong, Right, Other});
    EXPECT_EQ(Dry.ExitStatus, 0);
    EXPECT_EQ(Dry.Out, "1 \"WRONG GAMEV\" " + Size + " v64 as-is 6102 wrong " + Wrong +
                           "\n2 \"RIGHT   Z64\" " + Size + " z64 as-is 6105 right " + Right +
                           "\n3 \"NOTES   TXT\" 100 - as-is - - " + Other + "\n");
    EXPECT_EQ(Dry.Err, "");

    const TRunResult Sent = Cli({"send", "--simulate", Wrong, Right, Other});
    EXPECT_EQ(Sent.ExitStatus, 0) << Sent.Err;
    EXPECT_EQ(Sent.Err, Warning + "\n");
    EXPECT_EQ(Sent.Out, "received 1 \"WRONG GAMEV\" " + Size + " " + Sha256Of(Wrong) +
                            "\nreceived 2 \"RIGHT   Z64\" " + Size + " " + Sha256Of(Right) +
                            "\nreceived 3 \"NOTES   TXT\" 100 " + Sha256Of(Other) + "\n");

    // The events stay as they were: the line goes to standard error alone.
    const TRunResult Events = Cli({"send", "--simulate", "--events", Wrong});
    EXPECT_EQ(Events.Err, Warning + "\n");
    EXPECT_EQ(Events.Out.rfind("gdaSynchronizing 1 0 " + Wrong + "\n", 0), 0u) << Events.Out;

    // On a terminal it comes before the line that waits for the unit.
    const TRunResult Shown = CliOnTerminal("send --simulate '" + Wrong + "'");
    EXPECT_EQ(Shown.ExitStatus, 0) << Shown.Out;
    EXPECT_EQ(Shown.Out.rfind(Warning + "\r\n\rwaiting for the unit at 0x0378", 0), 0u) << Shown.Out;

    // To a real port too, before the printer port helper takes over; a base this user may not
    // name is refused before any file is read.
    const TRunResult Real = Cli({"send", "--port=0xC110", Wrong});
    EXPECT_EQ(Real.ExitStatus, 1);
    if (const std::optional<std::string> Refused = PortRefusal(0xC110, ThisProcessPortPermission())) {
        EXPECT_EQ(Real.Err, *Refused + ".\n");
    } else {
        EXPECT_EQ(Real.Err.rfind(Warning + "\n", 0), 0u) << Real.Err;
        EXPECT_NE(Real.Err.find("printer port"), std::string::npos) << Real.Err;
    }
}

// A path deeper than PATH_MAX, as the catalogue lists it, is sent whole.
TEST(CliSend, PathLongerThanTheSystemTakes)
{
    TScratchDir Dir;
    // The kernel refuses a path longer than PATH_MAX in a single call, so the program cannot open
    // this one by handing it over whole.
    const TScratchDir::TDeep Deep = Dir.MakeDeepDirectory(PATH_MAX + 100);
    const std::vector<std::uint8_t> Content = Pattern(70000);
    Deep.Write("deep.v64", Content);
    const TRunResult R = Cli({"send", "--simulate", Deep.Path + "/deep.v64"});
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    // The digest is taken from a copy under a short path, because sha256sum would fail on the deep
    // one.
    EXPECT_EQ(R.Out, "received 1 \"DEEP    V64\" 70000 " + Sha256Of(Dir.Write("copy", Content)) + "\n");
}

} // namespace

namespace {

// As a user without root's powers runs it, when the tests run as root.
TRunResult CliAsUser(const std::vector<std::string>& Args)
{
    if (::geteuid() != 0) return Cli(Args);
    // setpriv stops reading options at the program's path, so everything appended after it goes to
    // the program unchanged.
    std::vector<std::string> Dropped = {"--bounding-set=-all", "--inh-caps=-all", SKARVELLO_CLI};
    Dropped.insert(Dropped.end(), Args.begin(), Args.end());
    return RunProgram("setpriv", Dropped);
}

// Every file is checked before the synchronisation: nothing reaches the unit, and the refusal
// says which file and why.
TEST(CliSend, FileThatCannotBeSentIsRefusedBeforeThePort)
{
    TScratchDir Dir;
    const std::string Good = Dir.Write("good.v64", Pattern(1000));
    const std::string Folder = Dir.MakeDirectory("folder.v64");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The
    // refusal therefore has to come without such a wait, or the test would hang.
    const std::string Fifo = Dir.File("fifo.v64");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Locked = Dir.Write("locked.v64", Pattern(10));
    ASSERT_EQ(::chmod(Locked.c_str(), 0), 0);
    const std::string Capture = Dir.File("wire.bin");
    const std::pair<std::string, std::string> Cases[] = {
        {Dir.File("missing.v64"), "No such file or directory"},
        {Folder, "Is a directory"},
        {Fifo, "not a regular file"},
        {Locked, "Permission denied"},
    };
    for (const auto& [Bad, Reason] : Cases) {
        // The good file stands first, so a check made only when each file's turn came would
        // already have sent it. The empty output and capture rule that out.
        const TRunResult R = CliAsUser({"send", "--simulate", "--events", "--capture=" + Capture, Good, Bad});
        EXPECT_EQ(R.ExitStatus, 1) << Bad;
        EXPECT_EQ(R.Err, "Cannot open file " + Bad + ": " + Reason + ".\n");
        EXPECT_EQ(R.Out, "") << Bad;
        // Slurp gives an empty string both for an empty file and for one that does not exist, so
        // either state of the capture passes.
        EXPECT_EQ(Slurp(Capture), "") << Bad;
    }
}

// A loop-mounted ext4 with 128-byte inodes, whose times have whole seconds only: a write within
// the second a delivery began leaves every time as it was.
class TCoarseTimesMount {
public:
    explicit TCoarseTimesMount(const TScratchDir& Dir) : FPath(Dir.MakeDirectory("coarse"))
    {
        const std::string Image = Dir.Sparse("coarse.img", 8 << 20);
        const TRunResult Made = RunProgram("mkfs.ext4", {"-q", "-F", "-I", "128", Image});
        if (Made.ExitStatus == 127) throw std::runtime_error("mkfs.ext4 is missing: install e2fsprogs");
        if (Made.ExitStatus != 0) throw std::runtime_error("mkfs.ext4: " + Made.Err);
        const TRunResult Mounted = RunProgram("mount", {"-o", "loop", Image, FPath});
        if (Mounted.ExitStatus != 0) throw std::runtime_error("mount -o loop: " + Mounted.Err);
    }
    ~TCoarseTimesMount() { RunProgram("umount", {FPath}); }
    TCoarseTimesMount(const TCoarseTimesMount&) = delete;
    TCoarseTimesMount& operator=(const TCoarseTimesMount&) = delete;
    std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

void WriteAt(const std::string& Path, const std::vector<std::uint8_t>& Bytes, off_t At)
{
    const int Fd = ::open(Path.c_str(), O_WRONLY);
    ASSERT_GE(Fd, 0) << Path;
    EXPECT_EQ(::pwrite(Fd, Bytes.data(), Bytes.size(), At), static_cast<ssize_t>(Bytes.size()));
    ::close(Fd);
}

// A procfs or sysfs file's size says nothing of what a read gives (0, or a page): it is refused
// before the synchronisation, by a delivery and by a dry run alike.
TEST(CliSend, FileWhoseLengthIsNotItsSizeIsRefused)
{
    TScratchDir Dir;
    const std::string Good = Dir.Write("good.v64", Pattern(1000));
    const std::string Capture = Dir.File("wire.bin");
    for (const std::string Synthetic : {"/proc/self/status", "/sys/devices/system/cpu/online"}) {
        struct stat St {};
        ASSERT_EQ(::stat(Synthetic.c_str(), &St), 0) << Synthetic;
        const std::string Says =
            Synthetic + " cannot be sent: its size (" + std::to_string(St.st_size) + ") is not its length.\n";
        const TRunResult Sent =
            Cli({"send", "--simulate", "--events", "--capture=" + Capture, Good, Synthetic});
        EXPECT_EQ(Sent.ExitStatus, 1);
        EXPECT_EQ(Sent.Err, Says);
        EXPECT_EQ(Sent.Out, "");
        EXPECT_EQ(Slurp(Capture), "");
        const TRunResult Dry = Cli({"send", "--dry-run", Synthetic});
        EXPECT_EQ(Dry.ExitStatus, 1);
        EXPECT_EQ(Dry.Err, Says);
        EXPECT_EQ(Dry.Out, "");
    }
}

// A dry run keeps every file open as a delivery does: under a low limit of open files both
// refuse the same file for the same reason.
TEST(CliSend, DryRunMeetsTheLimitsOfADelivery)
{
    TScratchDir Dir;
    std::vector<std::string> Files;
    for (int I = 0; I < 40; ++I) Files.push_back(Dir.Write(std::to_string(I) + ".v64", Pattern(10)));
    auto Limited = [&](std::vector<std::string> Args) {
        Args.insert(Args.begin(), {"--nofile=20", SKARVELLO_CLI, "send"});
        Args.insert(Args.end(), Files.begin(), Files.end());
        return RunProgram("prlimit", Args);
    };
    const TRunResult Sent = Limited({"--simulate"});
    EXPECT_EQ(Sent.ExitStatus, 1);
    EXPECT_EQ(Sent.Out, "");
    ASSERT_NE(Sent.Err.find(": Too many open files.\n"), std::string::npos) << Sent.Err;
    // The first file the simulated delivery could not open; what this process inherited counts too.
    const std::size_t Name = Sent.Err.rfind('/', Sent.Err.find(".v64")) + 1;
    const std::size_t Fit = std::stoul(Sent.Err.substr(Name));
    ASSERT_GT(Fit, 1u);

    // A delivery to the port holds its lock file open beside the files, as the simulated unit
    // does not: the dry run runs out one file earlier, where that delivery would.
    Files.resize(Fit);
    const TRunResult Dry = Limited({"--dry-run"});
    EXPECT_EQ(Dry.ExitStatus, 1);
    EXPECT_EQ(Dry.Err, "Cannot open file " + Files[Fit - 1] + ": Too many open files.\n");
    EXPECT_EQ(Limited({"--simulate"}).ExitStatus, 0);
    Files.resize(Fit - 1);
    const TRunResult Fits = Limited({"--dry-run"});
    EXPECT_EQ(Fits.ExitStatus, 0) << Fits.Err;
}

// Whatever is done to a file while it is sent, the delivery succeeds exactly when the unit got
// the content the file holds at one moment, whatever the change did to its times; the check
// comes after the last block, so a write into a block already sent fails it, and one ahead of
// the reading leaves the unit the new content whole.
TEST(CliSend, ImageChangedDuringADelivery)
{
    TScratchDir Dir;
    const std::vector<std::uint8_t> Old = Pattern(4 * 32768, 3), New = Pattern(4 * 32768, 4);
    const std::vector<std::uint8_t> Sixteen = Pattern(16, 5);
    // The change comes once the first block is out: one offset behind the reading, one ahead.
    const off_t Sent = 100, Ahead = 3 * 32768 + 100;
    std::vector<std::uint8_t> Patched = Old;
    std::copy(Sixteen.begin(), Sixteen.end(), Patched.begin() + Ahead);
    const std::string OldSum = Sha256Of(Dir.Write("old", Old)),
                      PatchedSum = Sha256Of(Dir.Write("patched", Patched));
    auto Rewrite = [&](const std::string& Path, const std::vector<off_t>& At) {
        struct stat Before {};
        ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
        std::vector<std::uint8_t> Bytes = Old;
        for (const off_t Offset : At) std::copy(Sixteen.begin(), Sixteen.end(), Bytes.begin() + Offset);
        // Over the old bytes, never shorter meanwhile: a read that met the file cut short would end
        // the delivery for that instead, as it rightly does, whenever the machine is slow.
        std::ofstream(Path, std::ios::binary | std::ios::in | std::ios::out)
            .write(Text(Bytes).data(), std::streamsize(Bytes.size()));
        const timespec Times[2] = {Before.st_atim, Before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
        ASSERT_EQ(::link(Path.c_str(), (Path + ".link").c_str()), 0);
    };
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Change;
        const std::string* Received; // the digest the unit's copy has; none: the delivery fails
    } Cases[] = {
        {"overwritten in place",
         [&](const std::string& Path) {
             // Two small writes, as a patch tool makes them.
             WriteAt(Path, Sixteen, Sent);
             WriteAt(Path, Sixteen, Ahead);
         },
         nullptr},
        {"written through a shared mapping",
         [&](const std::string& Path) {
             const int Fd = ::open(Path.c_str(), O_RDWR);
             void* Map = ::mmap(nullptr, Old.size(), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
             ASSERT_NE(Map, MAP_FAILED);
             std::memcpy(static_cast<char*>(Map) + Sent, Sixteen.data(), Sixteen.size());
             ::munmap(Map, Old.size());
             ::close(Fd);
         },
         nullptr},
        {"rewritten at its size, its time put back, and linked",
         [&](const std::string& Path) {
             Rewrite(Path, {Sent, Ahead});
         },
         nullptr},
        {"the same, ahead of the reading only", [&](const std::string& Path) { Rewrite(Path, {Ahead}); },
         &PatchedSum},
        {"mode changed", [](const std::string& Path) { ASSERT_EQ(::chmod(Path.c_str(), 0400), 0); }, &OldSum},
        {"touched",
         [](const std::string& Path) { ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), nullptr, 0), 0); },
         &OldSum},
        {"linked",
         [](const std::string& Path) { ASSERT_EQ(::link(Path.c_str(), (Path + ".link").c_str()), 0); },
         &OldSum},
        {"renamed over",
         [&](const std::string& Path) { ::rename(Dir.Write("new.v64", New).c_str(), Path.c_str()); },
         &OldSum},
        {"unlinked", [&](const std::string& Path) { ::unlink(Path.c_str()); }, &OldSum},
    };
    bool Caught = false;
    auto Run = [&](const std::string& Path, const auto& C) {
        std::filesystem::remove(Path + ".link");
        std::filesystem::remove(Path);
        std::ofstream(Path, std::ios::binary).write(Text(Old).data(), std::streamsize(Old.size()));
        TRunOptions Watch;
        bool Changed = false;
        Caught = false;
        // Held still while the file changes, and only changed if the reading is surely short of
        // the last block: a progress line follows each block's reading, so with every line
        // written already seen and one block reported, at most two have been read.
        Watch.OnOutput = [&](pid_t Pid, const std::string& Out) {
            if (Changed || Out.find("gdaSending") == std::string::npos) return;
            Changed = true;
            ASSERT_EQ(::kill(Pid, SIGSTOP), 0);
            siginfo_t Info{};
            ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(Pid), &Info, WSTOPPED | WNOWAIT), 0);
            const int Pipe = ::open(("/proc/" + std::to_string(Pid) + "/fd/1").c_str(), O_RDONLY | O_NONBLOCK);
            int Unseen = -1;
            if (Pipe >= 0) {
                ::ioctl(Pipe, FIONREAD, &Unseen);
                ::close(Pipe);
            }
            Caught = Unseen == 0 && Out.find("gdaSending") == Out.rfind("gdaSending");
            if (Caught) C.Change(Path);
            ::kill(Pid, SIGCONT);
        };
        const TRunResult R = Cli({"send", "--simulate", "--pace=2000", "--events", Path}, Watch);
        ASSERT_TRUE(Changed) << C.Name;
        if (!Caught) return;
        EXPECT_EQ(R.ExitStatus, C.Received ? 0 : 1) << C.Name << " " << Path << R.Err;
        EXPECT_EQ(R.Err,
                  C.Received
                      ? ""
                      : Path +
                            " changed while it was being sent; the unit has an incomplete or mixed copy.\n")
            << C.Name;
        const std::string Prefix = "received 1 \"IMAGE   V64\" 131072 ";
        const std::size_t Line = R.Out.find(Prefix);
        ASSERT_NE(Line, std::string::npos) << C.Name << R.Out; // the unit got every byte
        if (C.Received) {
            EXPECT_EQ(R.Out.substr(Line + Prefix.size(), 64), *C.Received) << C.Name;
        }
    };
    // A machine too busy to see the first block's line before the third block is read leaves
    // nothing to judge: that delivery runs again.
    auto RunCaught = [&](const std::string& Path, const auto& C) {
        for (int Attempt = 0; Attempt < 10; ++Attempt) {
            Run(Path, C);
            if (Caught) return;
        }
        ADD_FAILURE() << C.Name << ": the change never came before the third block was read";
    };
    for (const auto& C : Cases) RunCaught(Dir.File("image.v64"), C);
    // Where times say nothing within a second, the content still does.
    if (::geteuid() != 0) GTEST_SKIP() << "the case on coarse times needs root to loop-mount ext4";
    const TCoarseTimesMount Coarse(Dir);
    RunCaught(Coarse.File("image.v64"), Cases[0]);
}

// Whatever a name holds, every line printed stays one line, no control byte reaches the
// output, and the name comes back byte for byte by undoing the escapes.
TEST(CliOutput, HostileNamesAreEscapedEverywhere)
{
    TScratchDir Dir;
    const std::string Names[] = {"new\nline.v64",   "tab\there.v64",         "esc\x1b]0;x\x07\x1b[2J.v64",
                                 "cr\rreturn.v64",  "quote\"d.v64",          "back\\slash.v64",
                                 "bad\xff\xfe.v64", "rtl\xe2\x80\xaegnp.v64"};
    // Bytes a terminal acts on, or that reorder what follows: none may be printed as they are.
    auto Clean = [](const std::string& Out, char Separator = '\n') {
        for (const char C : Out) {
            const auto B = static_cast<unsigned char>(C);
            // Every name here is ASCII once escaped.
            if ((B < 0x20 && C != '\n' && C != Separator) || B == 0x7F || B >= 0x80) return false;
        }
        return true;
    };
    // The same 100 bytes under a harmless name, used for the digest because sha256sum marks lines
    // whose name holds a backslash or a newline.
    const std::string Content = Dir.Write("plain", Pattern(100));
    for (const std::string& Name : Names) {
        const std::string Path = Dir.Write(Name, Pattern(100));
        {
            const TRunResult R = Cli({"send", "--simulate", "--events", Path});
            EXPECT_EQ(R.ExitStatus, 0) << R.Err;
            EXPECT_TRUE(Clean(R.Out)) << R.Out;
            std::istringstream Lines(R.Out);
            std::vector<std::string> Got;
            for (std::string Line; std::getline(Lines, Line);) Got.push_back(Line);
            // Two synchronisation events, a single gdaSending because 100 bytes fit in one block,
            // and the report.
            ASSERT_EQ(Got.size(), 4u) << R.Out;
            for (std::size_t I = 0; I < 3; ++I) {
                // The path starts after the third blank, behind the event, the position and the
                // percentage, and runs to the end of the line, so blanks in it do no harm.
                const std::size_t Third = Got[I].find(' ', Got[I].find(' ', Got[I].find(' ') + 1) + 1);
                EXPECT_EQ(Unescape(Got[I].substr(Third + 1)), Path) << Got[I];
            }
            ASSERT_EQ(Got[3].rfind("received 1 \"", 0), 0u) << Got[3];
            // Twelve is the length of the opening text up to and including the quote. A quote in
            // the name is printed as an escape, so the next plain one closes the field.
            const std::size_t Close = Got[3].find('"', 12);
            EXPECT_EQ(Unescape(Got[3].substr(12, Close - 12)), PackFileName(Path)) << Got[3];
            EXPECT_EQ(Got[3].substr(Close), "\" 100 " + Sha256Of(Content));
        }
        for (const auto& [Command, Prefix] :
             {std::pair{"send", "Cannot open file "}, std::pair{"list", "Cannot read directory "}}) {
            const TRunResult R = Cli({Command, Path + ".missing"});
            EXPECT_EQ(R.ExitStatus, 1);
            EXPECT_TRUE(Clean(R.Err)) << R.Err;
            const std::string Suffix = ": No such file or directory.\n";
            ASSERT_EQ(R.Err.rfind(Prefix, 0), 0u) << R.Err;
            // Makes sure that something is left between prefix and suffix; the length subtracted
            // below is unsigned and would wrap around otherwise.
            ASSERT_GT(R.Err.size(), std::strlen(Prefix) + Suffix.size());
            EXPECT_EQ(Unescape(R.Err.substr(std::strlen(Prefix),
                                            R.Err.size() - std::strlen(Prefix) - Suffix.size())),
                      Path + ".missing");
        }
        // A card's name from pci.ids, where a name holds anything but a newline.
        if (Name.find('\n') == std::string::npos) {
            // A small directory tree stands in for the system's root, so FindPorts reads one
            // made-up card with the name under test from it and not the cards of this machine.
            TScratchDir Root;
            const std::string Card = "sys/bus/pci/devices/0000:05:00.0/";
            for (const auto& [File, Content] : std::vector<std::pair<std::string, std::string>>{
                     {Card + "class", "0x070103\n"},
                     {Card + "vendor", "0x1c00\n"},
                     {Card + "device", "0x3050\n"},
                     {Card + "resource", "0x000000000000d010 0x000000000000d017 0x0000000000040101\n"},
                     {"usr/share/misc/pci.ids", "1c00  " + Name + "\n"}}) {
                std::filesystem::create_directories(std::filesystem::path(Root.File(File)).parent_path());
                Root.Write(File, Content);
            }
            std::string Source;
            std::string Lines;
            for (const TFoundPort& Port : FindPorts(Root.Path())) {
                Lines += PortsLine(Port, "no answer");
                if (Port.Base == 0xD010) Source = PortsLine(Port, "no answer");
            }
            EXPECT_TRUE(Clean(Lines, '\t')) << Lines;
            // Four lines, the three legacy addresses and the card, with two tabs each. One more of
            // either would mean that a character of the name got through raw.
            EXPECT_EQ(std::count(Lines.begin(), Lines.end(), '\n'), 4) << Lines;
            EXPECT_EQ(std::count(Lines.begin(), Lines.end(), '\t'), 8) << Lines;
            const std::string Head = "0xD010\tPCI 0000:05:00.0 ", Tail = " [1c00:3050]\tno answer\n";
            ASSERT_EQ(Source.rfind(Head, 0), 0u) << Source;
            ASSERT_GT(Source.size(), Head.size() + Tail.size());
            // What lies between the card's bus address and its bracketed ids is the escaped name,
            // and it must decode to exactly what pci.ids held.
            EXPECT_EQ(Unescape(Source.substr(Head.size(), Source.size() - Head.size() - Tail.size())), Name);
        }
    }
}

} // namespace
