// SPDX-License-Identifier: MIT
// What skarvello-cli says about its use: the synopsis after a usage error, the help.
#include "cli/commands.h"

#include <cstdio>
#include <string>

#include "device/simoptiontable.h"

namespace {

#define SKARVELLO_SYNOPSIS                                                                                   \
    "usage: skarvello-cli send [OPTION]... FILE...\n"                                                        \
    "       skarvello-cli list [--mask=MASK] DIR\n"                                                          \
    "       skarvello-cli ports\n"                                                                           \
    "       skarvello-cli check FILE...\n"                                                                   \
    "       skarvello-cli fix [--force] IN OUT\n"                                                            \
    "       skarvello-cli --help | --version\n"

// The macro is a plain string literal, so the compiler joins it with the hint that follows into
// one array. Its last line ends in a newline, which keeps the hint on a line of its own.
const char Synopsis[] = SKARVELLO_SYNOPSIS "Try 'skarvello-cli --help' for the options.\n";

const char HelpBeforeSimulation[] = SKARVELLO_SYNOPSIS
    "\n"
    "send    delivers the FILEs to the Doctor V64 unit in one transfer (at most 255 files);\n"
    "        first a line on standard error names each image whose checksum words its boot\n"
    "        code will refuse (see check), and it is sent all the same\n"
    "  --port=PORT        lpt1 (0x378, the default), lpt2 (0x278), or the base address of a\n"
    "                     printer-port card, a multiple of 4 from 0x100 to 0xFFF8\n"
    "  --events           print each progress event on standard output as it happens:\n"
    "                     ACTION FILENUMBER PROGRESS FILENAME\n"
    "  -q, --quiet        no progress line (without it, one is drawn on standard\n"
    "                     error when that is a terminal)\n"
    "  --to-unit-order    send images in the cartridge's order (80 37 12 40, .z64) or in\n"
    "                     32-bit little-endian order (40 12 37 80, .n64) converted to the\n"
    "                     unit's (37 80 40 12); other files go as they are\n"
    "  --dry-run          open and check every FILE and print what would go, one line a\n"
    "                     file: N \"NAMEFIELD\" SIZE ORDER as-is|converted CHIP VERDICT\n"
    "                     FILE (CHIP and VERDICT as check prints them, - - for a file that\n"
    "                     is no image); no port is touched\n";

// After the simulation options.
const char HelpAfterSimulation[] =
    "  --capture=FILE     (with --simulate) write every byte the unit took to FILE\n"
    "list    prints the catalogue of DIR, one line per file, tab-separated: the file's name,\n"
    "        the game name, the size in Mbit, and the byte order (v64, z64, n64, or - for\n"
    "        anything else). In the name and the texts a backslash is written \\\\, and every\n"
    "        byte that is not valid UTF-8 or belongs to a control character (C0, DEL, C1), to\n"
    "        U+2028/U+2029 or to a format character (Unicode's category Cf: the bidirectional\n"
    "        controls, U+00AD, U+200B, U+FEFF, ...) is written \\xHH; so a line is always one\n"
    "        row, reads as it is, and the name's exact bytes come back by undoing those two\n"
    "        escapes.\n"
    "        Every name the other commands print is written the same way.\n"
    "  --mask=MASK        patterns separated by ';' with * and ?, case-insensitive; blanks\n"
    "                     around a pattern are ignored; \\ before ; * ? or \\ takes it as it is\n"
    "                     (default: *.v64;*.jap;*.pal;*.usa;*.us)\n"
    "ports   lists every printer port this machine may have, tab-separated: its address,\n"
    "        where it was found, and \"answers\", \"no answer\", \"in use\" (a delivery holds\n"
    "        it; not probed) or \"not reachable: REASON\"\n"
    "check   tells for each FILE the boot chip its boot code expects and whether the two\n"
    "        checksum words of its header are the ones that boot code computes (a wrong\n"
    "        word gives a black screen), one line a file, tab-separated: FILE, the chip\n"
    "        (6101, 7102, 6102, 6103, 6105, 6106 or unknown), right, wrong or unchecked\n"
    "        (unknown chip, or shorter than 0x101000 bytes), the header's two words and\n"
    "        the computed two (- where unchecked); reads 4 KiB and 1 MiB of each file\n"
    "fix     writes OUT: the image IN with its checksum words corrected, in IN's byte\n"
    "        order, and prints the new and the old words; IN is never changed. Refuses\n"
    "        an unknown chip, a short image, and an OUT that is IN\n"
    "  --force            replace an OUT that exists, when it is a file (never a device,\n"
    "                     FIFO, socket or directory)\n"
    "\n"
    "Options take their value as --opt=VALUE or --opt VALUE.\n"
    "Exit status: 0 done; 1 failed (for list and check: also when a file could not be read;\n"
    "for check: also when a file's words are wrong); 2 usage error; 129, 130 or 143 when a\n"
    "delivery was stopped by SIGHUP, SIGINT or SIGTERM.\n";

std::string HelpText()
{
    std::string Text = HelpBeforeSimulation;
    Text += SimOptionsHelp();
    Text += HelpAfterSimulation;
    return Text;
}

} // namespace

std::optional<TPreparedCommand> HelpOrUsageError(const TCommandLine& Parser, const TParsedArgs& Args,
                                                 const std::optional<std::string>& Problem)
{
    if (!Args.Error.empty() || Args.Help)
        return TPreparedCommand{{}, [&Parser, Args] { return *Parser.Conclude(Args); }};
    if (Problem)
        return TPreparedCommand{{}, [&Parser, Problem = *Problem] { return Parser.UsageError(Problem); }};
    return std::nullopt;
}

TCommandLine CommandParser(std::vector<TOptionSpec> Options)
{
    return TCommandLine("skarvello-cli", std::move(Options), Synopsis, HelpText());
}

TCommandLine TopParser() { return TCommandLine("skarvello-cli", {{"version"}}, Synopsis, HelpText(), true); }
