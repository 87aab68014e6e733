// SPDX-License-Identifier: MIT
// portprobe: what the virtual PC checks about the port grant that skarvello-cli does not show.
//   portprobe caps BASE       grant BASE, then the capability sets the process is left with
//   portprobe wait BASE FILE  grant BASE, then how long a delivery of FILE takes to give up
//   portprobe peek BASE       grant BASE, then the value of its data register
//   portprobe inherited ADDR  read ADDR with only the access the process was handed by its parent
//   portprobe handed BASE     grant BASE, then run "inherited BASE" as a child and say how it ended
//   portprobe registers BASE  grant BASE, read its data and control registers, then its status
//                             register, which is never granted (the process faults there)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <sys/io.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/gdsend.h"
#include "device/lptaccess.h"

namespace {

// Counts the reads, so the report says how many accesses the measured time covers.
class TCountingPort : public TPortIO {
public:
    explicit TCountingPort(TPortIO& Inner) : FInner(Inner) {}
    std::uint8_t In(std::uint16_t Address) override
    {
        ++Reads;
        return FInner.In(Address);
    }
    void Out(std::uint16_t Address, std::uint8_t Value) override { FInner.Out(Address, Value); }
    std::uint64_t Reads = 0;

private:
    TPortIO& FInner;
};

void PrintEnd(const char* Who, int Status)
{
    if (WIFSIGNALED(Status))
        std::printf("%s: killed by signal %d (%s)\n", Who, WTERMSIG(Status), strsignal(WTERMSIG(Status)));
    else
        std::printf("%s: exit %d\n", Who, WEXITSTATUS(Status));
}

// Any base, as root's runs have it: what the kernel answers is the point here.
TIoPermAccess& Access()
{
    static TIoPermAccess A(TPortPermission{true, {}, {}, AdministratorPortList});
    return A;
}

// The grant of Base, said; the port's registers when it was granted.
std::unique_ptr<TPortIO> Grant(std::uint16_t Base)
{
    const std::optional<TPortDenial> Denied = Access().Acquire({Base}).front();
    std::printf("grant 0x%X: %s\n", Base, Denied ? Denied->Reason.c_str() : "granted");
    if (Denied) throw Exception(Denied->Message);
    return Access().Open(Base);
}

int Caps(std::uint16_t Base)
{
    Grant(Base);
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("Cap", 0) == 0) std::printf("%s\n", Line.c_str());
    return 0;
}

// The delivery's first wait for the unit, timed: the port's reads are all it does meanwhile.
int Wait(std::uint16_t Base, const char* File)
{
    const std::unique_ptr<TPortIO> Real = Grant(Base);
    TCountingPort Port(*Real);
    TGameDoctor Link(Port);
    Link.SetBaseAddress(Base);
    const auto Start = std::chrono::steady_clock::now();
    std::string Error;
    try {
        Link.SendOpenedFiles(OpenTransferFiles({File}, false));
    } catch (const std::exception& E) {
        Error = E.what();
    }
    const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
    std::printf("%s after %llu reads in %.3f s (%.2f us a read)\n", Error.empty() ? "delivered" : "gave up",
                static_cast<unsigned long long>(Port.Reads), Took.count(),
                Port.Reads ? Took.count() * 1e6 / static_cast<double>(Port.Reads) : 0.0);
    if (!Error.empty()) std::printf("%s\n", Error.c_str());
    return Error.empty() ? 0 : 1;
}

int Peek(std::uint16_t Base)
{
    const std::unique_ptr<TPortIO> Port = Grant(Base);
    std::printf("0x%X: 0x%02X\n", Base, Port->In(Base));
    return 0;
}

int Registers(std::uint16_t Base)
{
    const std::unique_ptr<TPortIO> Port = Grant(Base);
    for (const std::uint16_t Address : {Base, static_cast<std::uint16_t>(Base + 2)})
        std::printf("0x%X: 0x%02X\n", Address, Port->In(Address));
    std::printf("reading 0x%X\n", Base + 1);
    std::fflush(stdout);
    std::printf("0x%X: 0x%02X\n", Base + 1, ::inb(static_cast<std::uint16_t>(Base + 1)));
    return 0;
}

int Inherited(std::uint16_t Address)
{
    // Flushed first: a refused read ends the process before stdio would write anything.
    std::printf("reading 0x%X\n", Address);
    std::fflush(stdout);
    std::printf("0x%X: 0x%02X\n", Address, ::inb(Address));
    return 0;
}

// The kernel keeps the grant across fork and execve: why only the small helper may hold one.
int Handed(std::uint16_t Base)
{
    Grant(Base);
    std::fflush(stdout);
    const pid_t Child = ::fork();
    if (Child == 0) {
        const std::string Address = std::to_string(Base);
        ::execl("/proc/self/exe", "portprobe", "inherited", Address.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int Status = 0;
    if (Child < 0 || ::waitpid(Child, &Status, 0) != Child) {
        std::perror("portprobe: child");
        return 1;
    }
    PrintEnd("child", Status);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    HoldCapabilitiesBack();
    if (argc < 3 || argc > 4 || (argc == 4) != (std::string(argv[1]) == "wait")) {
        std::fputs(
            "usage: portprobe caps|peek|inherited|handed|registers ADDRESS, portprobe wait ADDRESS FILE\n",
            stderr);
        return 2;
    }
    const std::string Command = argv[1];
    const auto Address = static_cast<std::uint16_t>(std::strtoul(argv[2], nullptr, 0));
    try {
        if (Command == "caps") return Caps(Address);
        if (Command == "wait") return Wait(Address, argv[3]);
        if (Command == "peek") return Peek(Address);
        if (Command == "inherited") return Inherited(Address);
        if (Command == "handed") return Handed(Address);
        if (Command == "registers") return Registers(Address);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "portprobe: %s\n", E.what());
        return 1;
    }
    std::fprintf(stderr, "portprobe: unknown command %s\n", Command.c_str());
    return 2;
}
