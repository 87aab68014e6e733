// SPDX-License-Identifier: MIT
#include "testsupport/childprocess.h"

#include <cap-ng.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

// Starts children with fork, feeds and drains them through pipes, and turns the way they ended
// into a result or an exception. RunProgram builds the argument and environment arrays, forks,
// runs one poll loop over the child's three streams until both outputs close or the time is up,
// and reaps the child last. RunInChild runs a function in the forked copy instead and brings its
// text back over a single pipe; RunUnprivileged wraps that and drops the capabilities before the
// function starts.
extern char** environ;

namespace {

// Owns both ends of a pipe. -1 marks a closed end, so closing twice, or destroying after a close,
// does nothing.
struct TPipe {
    int Read = -1, Write = -1;
    TPipe()
    {
        int Fds[2];
        // Close-on-exec keeps these descriptors out of the executed program, while the copies dup2
        // makes at 0, 1 and 2 stay open in it.
        if (::pipe2(Fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        Read = Fds[0];
        Write = Fds[1];
    }
    ~TPipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (Read >= 0) ::close(Read);
        Read = -1;
    }
    void CloseWrite()
    {
        if (Write >= 0) ::close(Write);
        Write = -1;
    }
};

// A child that stops reading its input must not end the test with SIGPIPE.
class TIgnoreSigpipe {
public:
    TIgnoreSigpipe()
    {
        struct sigaction Ignore {};
        Ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &Ignore, &Saved);
    }
    ~TIgnoreSigpipe() { ::sigaction(SIGPIPE, &Saved, nullptr); }

private:
    struct sigaction Saved {};
};

// Returns the raw wait status, to be read with WIFEXITED and the like, and waits again when a
// signal interrupts it.
int WaitFor(pid_t Pid)
{
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    return Status;
}

// Everything the child needs is made before the fork: only async-signal-safe calls after it.
std::vector<char*> Pointers(std::vector<std::string>& Strings)
{
    std::vector<char*> P;
    // The pointers lead into Strings, which must outlive the array and stay unchanged while it is
    // used.
    for (std::string& S : Strings) P.push_back(S.data());
    P.push_back(nullptr);
    return P;
}

} // namespace

TRunResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                      const TRunOptions& Options)
{
    std::vector<std::string> ArgStrings{Program};
    ArgStrings.insert(ArgStrings.end(), Args.begin(), Args.end());
    std::vector<std::string> EnvStrings;
    for (char** E = environ; *E; ++E) {
        const std::string Entry(*E);
        // The '=' stays in Name, so an override of HOME replaces HOME=/root but leaves HOMEPAGE=x
        // alone.
        const std::string Name = Entry.substr(0, Entry.find('=') + 1);
        bool Overridden = false;
        for (const std::string& O : Options.Environment) Overridden |= O.rfind(Name, 0) == 0;
        if (!Overridden) EnvStrings.push_back(Entry);
    }
    EnvStrings.insert(EnvStrings.end(), Options.Environment.begin(), Options.Environment.end());
    std::vector<char*> Argv = Pointers(ArgStrings), Envp = Pointers(EnvStrings);

    TIgnoreSigpipe Guard;
    TPipe In, Out, Err;
    const pid_t Pid = ::fork();
    if (Pid < 0) throw std::runtime_error("fork failed");
    if (Pid == 0) {
        ::signal(SIGPIPE, SIG_DFL); // an ignored signal would stay ignored across exec
        // _exit, not exit: the child must not flush stdio buffers copied from the parent or run
        // its exit handlers.
        if (::dup2(In.Read, 0) < 0 || ::dup2(Out.Write, 1) < 0 || ::dup2(Err.Write, 2) < 0) ::_exit(127);
        if (!Options.WorkingDirectory.empty() && ::chdir(Options.WorkingDirectory.c_str()) != 0) ::_exit(127);
        ::execvpe(Argv[0], Argv.data(), Envp.data());
        ::_exit(127);
    }
    // While the parent still held a write end of Out or Err, reading that pipe would never meet
    // end of file and the loop below would not finish.
    In.CloseRead();
    Out.CloseWrite();
    Err.CloseWrite();
    if (Options.OutputClosed) Out.CloseRead();

    TRunResult Result;
    std::size_t Written = 0;
    // Empty input is closed at once, so the child reads end of file. Otherwise the write end must
    // not block: a parent stuck in write could not drain the output the child is itself stuck on.
    if (Options.Input.empty())
        In.CloseWrite();
    else
        ::fcntl(In.Write, F_SETFL, O_NONBLOCK);
    const auto Deadline = std::chrono::steady_clock::now() + Options.Timeout;
    while (Out.Read >= 0 || Err.Read >= 0) {
        // poll skips a negative descriptor and leaves its revents at 0, so closed streams need no
        // case of their own.
        pollfd Fds[3] = {{Out.Read, POLLIN, 0}, {Err.Read, POLLIN, 0}, {In.Write, POLLOUT, 0}};
        int Wait = -1;
        if (Options.Timeout.count() > 0) {
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                Deadline - std::chrono::steady_clock::now());
            // Whole milliseconds only: with 0.6 ms left the count is 0 and the time is up. The
            // break leads to wait4, which reaps the killed child, and the output read so far is
            // kept.
            if (Left.count() <= 0) {
                ::kill(Pid, SIGKILL);
                Result.TimedOut = true;
                break;
            }
            Wait = static_cast<int>(Left.count());
        }
        if (::poll(Fds, 3, Wait) < 0) {
            // Going round again works out Left from the fixed Deadline, so interruptions do not
            // lengthen the timeout.
            if (errno == EINTR) continue;
            ::kill(Pid, SIGKILL);
            WaitFor(Pid);
            throw std::runtime_error("poll failed");
        }
        // An error event counts too: once the child has closed its input, the write fails with
        // EPIPE and the pipe is closed.
        if (Fds[2].revents) {
            const ssize_t N =
                ::write(In.Write, Options.Input.data() + Written, Options.Input.size() - Written);
            if (N > 0) Written += static_cast<std::size_t>(N);
            if (N < 0 && errno != EAGAIN && errno != EINTR)
                In.CloseWrite(); // the child stopped reading
            else if (Written == Options.Input.size())
                In.CloseWrite();
        }
        for (auto [Index, Pipe, Text] :
             {std::tuple{0, &Out, &Result.Out}, std::tuple{1, &Err, &Result.Err}}) {
            // Any event leads to a read, since a hangup may come without POLLIN; the read then
            // returns 0 and closes the stream.
            if (!Fds[Index].revents) continue;
            char Buffer[65536];
            const ssize_t N = ::read(Pipe->Read, Buffer, sizeof Buffer);
            if (N > 0) {
                Text->append(Buffer, static_cast<std::size_t>(N));
                if (Index == 0 && Options.OnOutput) Options.OnOutput(Pid, Result.Out);
            } else if (N == 0 || errno != EINTR) {
                Pipe->CloseRead();
            }
        }
    }
    int Status = 0;
    rusage Usage{};
    // wait4 rather than WaitFor, because it also gives the resource usage of this one child.
    while (::wait4(Pid, &Status, 0, &Usage) < 0)
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    Result.MaxResidentKiB = Usage.ru_maxrss;
    if (WIFEXITED(Status)) Result.ExitStatus = WEXITSTATUS(Status);
    if (WIFSIGNALED(Status)) Result.Signal = WTERMSIG(Status);
    return Result;
}

std::string RunInChild(const std::function<std::string()>& Body)
{
    TPipe Result;
    const pid_t Pid = ::fork();
    if (Pid < 0) throw std::runtime_error("fork failed");
    if (Pid == 0) {
        Result.CloseRead();
        // What Body threw goes back as the text, told apart by the exit status.
        std::string Text;
        int Status = 0;
        try {
            Text = Body();
        } catch (const std::exception& E) {
            Text = E.what();
            Status = 4;
        } catch (...) {
            Status = 4;
        }
        std::size_t Done = 0;
        while (Done < Text.size()) {
            const ssize_t N = ::write(Result.Write, Text.data() + Done, Text.size() - Done);
            // 5 is neither 0 nor 4, so the parent reports a plain failure instead of passing on a
            // partial text.
            if (N <= 0) ::_exit(5);
            Done += static_cast<std::size_t>(N);
        }
        ::_exit(Status);
    }
    Result.CloseWrite();
    std::string Text;
    char Buffer[4096];
    for (;;) {
        const ssize_t N = ::read(Result.Read, Buffer, sizeof Buffer);
        if (N > 0)
            Text.append(Buffer, static_cast<std::size_t>(N));
        else if (N == 0 || errno != EINTR)
            break;
    }
    // Waits only after end of file: with a text larger than the pipe holds, the child would block
    // in write and the parent in waitpid.
    const int Status = WaitFor(Pid);
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 4) throw std::runtime_error(Text);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) throw std::runtime_error("the child failed");
    return Text;
}

std::string RunUnprivileged(const std::function<std::string()>& Body)
{
    return RunInChild([&] {
        // Only the capability sets: the bounding set needs a capability of its own to change,
        // and the child never runs another program.
        capng_clear(CAPNG_SELECT_CAPS);
        if (capng_apply(CAPNG_SELECT_CAPS) != 0)
            throw std::runtime_error("the child could not give up its capabilities");
        return Body();
    });
}
