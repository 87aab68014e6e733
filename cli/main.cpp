// skarvello-cli: the catalogue and the sender without windows.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "device/lptaccess.h"

void PrintUsage(std::FILE* To)
{
    std::fputs(
        "usage: skarvello-cli send [--port=lpt1|lpt2|0xHHHH] [--simulate [--absent | --stall-after=N]\n"
        "                          [--capture=FILE]] [--events] FILE...\n"
        "       skarvello-cli list [--mask=MASK] DIR\n"
        "\n"
        "send    delivers the FILEs to the Doctor V64 unit in one transfer\n"
        "  --port=PORT        lpt1 (0x378, the default), lpt2 (0x278), or the base address of a\n"
        "                     printer-port card, a multiple of 4 from 0x100 to 0xFFF8\n"
        "  --simulate         deliver to a simulated unit and print what it received:\n"
        "                     received N \"NAMEFIELD\" SIZE SHA256\n"
        "  --absent           the simulated port has no unit attached\n"
        "  --stall-after=N    the simulated unit takes N bytes, then stops answering\n"
        "  --capture=FILE     write every byte the simulated unit took to FILE\n"
        "  --events           print each progress event: ACTION FILENUMBER PROGRESS FILENAME\n"
        "list    prints the catalogue of DIR: file name, game name and size, tab-separated\n",
        To);
}

int main(int argc, char** argv)
{
    const std::vector<std::string> Words(argv + 1, argv + argc);
    const std::string Command = Words.empty() ? std::string() : Words.front();
    const std::vector<std::string> Args(Words.empty() ? Words.end() : Words.begin() + 1, Words.end());

    // Before anything else: the registers this run needs, then every capability given up.
    const std::optional<std::uint16_t> Base = Command == "send" ? SendPortToGrant(Args) : std::nullopt;
    if (Base)
        GrantPortAccess({*Base});
    else
        GrantPortAccess({});

    try {
        if (Command == "send") return RunSend(Args);
        if (Command == "list") return RunList(Args);
        if (Command == "--help" || Command == "-h" || Command == "help") {
            PrintUsage(stdout);
            return 0;
        }
        if (Command.empty())
            std::fputs("skarvello-cli: no command given\n", stderr);
        else
            std::fprintf(stderr, "skarvello-cli: unknown command %s\n", Command.c_str());
        PrintUsage(stderr);
        return 2;
    } catch (const std::exception& E) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s.\n", E.what());
        return 1;
    }
}
