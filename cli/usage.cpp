// What skarvello-cli says about its use: the synopsis after a usage error, the help.
#include "cli/commands.h"

namespace {

const char Synopsis[] = "usage: skarvello-cli send [--port=PORT] [--simulate [--absent | --stall-after=N]\n"
                        "                          [--capture=FILE]] [--events] FILE...\n"
                        "       skarvello-cli list [--mask=MASK] DIR\n"
                        "       skarvello-cli --help | --version\n"
                        "Try 'skarvello-cli --help' for the options.\n";

const char HelpText[] =
    "usage: skarvello-cli send [--port=PORT] [--simulate [--absent | --stall-after=N]\n"
    "                          [--capture=FILE]] [--events] FILE...\n"
    "       skarvello-cli list [--mask=MASK] DIR\n"
    "       skarvello-cli ports\n"
    "       skarvello-cli --help | --version\n"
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
    "list    prints the catalogue of DIR: file name, game name and size, tab-separated\n"
    "ports   lists every printer port this machine may have, tab-separated: its address,\n"
    "        where it was found, and \"answers\", \"no answer\" or \"not reachable: REASON\"\n"
    "\n"
    "Options take their value as --opt=VALUE or --opt VALUE.\n"
    "Exit status: 0 done, 1 failed, 2 usage error.\n";

} // namespace

TCommandLine CommandParser(std::vector<TOptionSpec> Options)
{
    return TCommandLine("skarvello-cli", std::move(Options), Synopsis, HelpText);
}

TCommandLine TopParser() { return TCommandLine("skarvello-cli", {{"version"}}, Synopsis, HelpText, true); }
