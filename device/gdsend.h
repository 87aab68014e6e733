// SPDX-License-Identifier: MIT
#pragma once
// TGameDoctor: the link to a Doctor V64 unit on a PC printer port.
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/byteorder.h"
#include "base/exceptions.h"
#include "base/portaddress.h"
#include "base/readonlyfile.h"
#include "handshake.h"
#include "portio.h"
#include "progress.h"

constexpr std::int32_t BlockSize = 32768;
// What a transfer puts on the lines besides the files' contents: the command "GD6R" with the
// count of files once, and each file's size and name fields before its content.
constexpr std::uint64_t CommandBytes = 5;
constexpr std::uint64_t HeaderBytes = 15;

// One file of a transfer, opened and checked before anything goes to the port, and kept open
// until it has been sent: a file renamed over or unlinked meanwhile still goes out whole.
class TTransferFile {
public:
    // Raises EFOpenError ("Cannot open file NAME: REASON") for what cannot be opened or is not a
    // regular file, and Exception for a file too large for the size field, one whose length is
    // not its size (procfs, sysfs: their sizes say nothing of what a read gives) or, with
    // Convert, an image that cannot be converted whole. Names in messages are escaped.
    TTransferFile(std::string Entry, bool Convert);

    const std::string& Entry() const { return FEntry; }
    int Fd() const { return FFile.Fd(); }
    std::int64_t Size() const { return FOpened.st_size; }
    TByteOrder Order() const { return FOrder; }
    // Goes over converted to the unit's order.
    bool Converted() const { return FConverted; }
    // Whether File is this very file (the same device and inode).
    bool IsFile(const struct stat& File) const
    {
        return File.st_dev == FOpened.st_dev && File.st_ino == FOpened.st_ino;
    }

private:
    std::string FEntry;
    TReadOnlyFile FFile;
    struct stat FOpened {};
    TByteOrder FOrder = TByteOrder::Other;
    bool FConverted = false;
};

// Every entry opened and checked; the first that fails raises, and nothing stays open. With
// Convert, an image in the cartridge's big-endian order (80 37 12 40) or in 32-bit
// little-endian order (40 12 37 80) goes converted to the unit's order, block by block; every
// other file, and every size and name field, goes as it is.
std::vector<TTransferFile> OpenTransferFiles(const std::vector<std::string>& Files, bool Convert);

struct XXH3_state_s;

// A transfer file's content as a delivery reads it: block by block from the start, exactly the
// size it was opened with, each block as the file holds it (before any conversion). Once the last
// block is read, Verify reads the file again through the same descriptor and compares digests: a
// write during the delivery (in place, through a shared mapping, its times put back) is found on
// any file system, however coarse its times; a change that leaves the bytes equal is none.
class TContentReader {
public:
    // Buffer holds BlockSize bytes and must outlive the reader.
    TContentReader(const TTransferFile& File, std::uint8_t* Buffer);
    ~TContentReader();
    TContentReader(const TContentReader&) = delete;
    TContentReader& operator=(const TContentReader&) = delete;

    bool AtEnd() const { return FPosition == FFile.Size(); }
    std::int64_t Position() const { return FPosition; }
    // The next block, read into the buffer; its length. Raises EInOutError for a read that failed
    // and Exception for a file that ended early. A converted file's blocks are whole words.
    std::size_t Next();
    // After the last block: raises Exception ("NAME changed while it was being sent; ...") when
    // the file's size or content is not what was read, EInOutError when it cannot be read again.
    void Verify();

private:
    struct TFreeState {
        void operator()(XXH3_state_s* State) const;
    };
    const TTransferFile& FFile;
    std::uint8_t* FBuffer;
    std::int64_t FPosition = 0;
    std::unique_ptr<XXH3_state_s, TFreeState> FDigest;
};

// Reads File to its end as a delivery does, and checks it as a delivery does after its last block
// (Buffer: BlockSize bytes); raises what TContentReader raises.
void ReadAsSent(const TTransferFile& File, std::uint8_t* Buffer);

class TGameDoctor {
public:
    // IO is not owned and must outlive the component. No port access happens here.
    explicit TGameDoctor(TPortIO& IO);

    // Any base: LPT1's, LPT2's or a printer-port card's elsewhere (PCI/PCIe). The port backend
    // is told where the port now is (TPortIO::BaseChanged), so a simulated unit moves with it.
    void SetBaseAddress(std::uint16_t Value);
    std::uint16_t BaseAddress() const { return FHandshake.Base(); }

    TProgressEvent OnProgress;

    // When set and *StopFlag is not 0 (a signal handler may set it), a transfer stops before
    // its next byte or in its current wait and raises EInterrupted; the lines stay as they are.
    const volatile std::sig_atomic_t* StopFlag = nullptr;

    // Where to choose another port, completing the report of a synchronisation that found no
    // port at the address (for example "choose another in Preferences, Printer Options").
    std::string PortChoiceHint;

    // Every file is opened and checked before the port is touched: a refusal leaves the unit
    // as it was. Each failure raises an Exception:
    // - before the port: EFOpenError for a file that cannot be opened or is no regular file;
    //   Exception for one too large, one that cannot be converted, or more than 255 files;
    // - EPortTimeout when the unit does not answer; after the synchronisation its second line
    //   says how far the transfer got;
    // - EInterrupted when *StopFlag was set, with the bytes sent of the whole transfer;
    // - EInOutError for a read that failed, Exception for a file that ended early or whose
    //   content after its last block is not what went out.
    // Files opened by OpenTransferFiles: those opened with Convert go in the unit's order.
    void SendOpenedFiles(const std::vector<TTransferFile>& Files);

private:
    void SendTransfer(const std::vector<TTransferFile>& Files, bool& Synchronised);
    void SendContent(const TTransferFile& File, std::uint8_t FileNumber, std::uint8_t* Buffer);
    void SendString(const std::string& S);
    void SendInteger(std::int32_t Value);
    void SendHeader(std::int32_t Size, const std::string& Name);

    THandshake FHandshake;
};
