// SPDX-License-Identifier: MIT
#pragma once
// A software model of a Doctor V64 unit on the printer port, for tests and for trying the
// program without hardware. It answers the synchronisation and acknowledges every strobe
// toggle as the unit does, decodes the transfer and keeps a digest of every file received.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/portaddress.h"
#include "portio.h"
#include "simoptions.h"

struct TReceivedFile {
    std::string NameField;      // the 11-character name field as received
    std::uint32_t Size = 0;     // the size field
    std::uint64_t Received = 0; // content bytes actually received
    std::string Sha256;         // lower-case hex digest of the content received
};

class TSimulatedUnit : public TPortIO {
public:
    // Base: the data register address the unit is attached to (others read as floating).
    explicit TSimulatedUnit(std::uint16_t Base = LPT1Base, TSimMode Mode = TSimMode::Unit,
                            std::uint64_t StallAfter = 0);
    // The unit the simulation options choose.
    TSimulatedUnit(std::uint16_t Base, const TSimOptions& Options);
    ~TSimulatedUnit() override;
    std::uint8_t In(std::uint16_t Address) override;
    void Out(std::uint16_t Address, std::uint8_t Value) override;
    // Follows the link's port, as if its cable were moved there.
    void BaseChanged(std::uint16_t Base) override { AttachTo(Base); }
    // The same accesses, made without a call each.
    TStrobeEnd StrobeOut(const TStrobeRun& Run) override;

    // Raised when a transfer has been received whole, and when the unit stops taking bytes in
    // the middle of one (its stall, or a protocol fault): the moment to report what came.
    std::function<void()> OnTransferEnd;

    // Every byte taken after a synchronisation, "GD6R" first, handed over in chunks; what is
    // still held goes out at the end of a transfer, at the next synchronisation and on
    // FlushCapture(). An empty function turns capturing off.
    using TCaptureSink = std::function<void(const std::uint8_t* Data, std::size_t Size)>;
    void SetCaptureSink(TCaptureSink Sink);
    void FlushCapture();
    // For the tests: capture into memory, the most recent transfer only.
    void SetCapture(bool Enabled);
    const std::vector<std::uint8_t>& Captured();

    // Files of the most recent transfer, in order, the last one possibly partial; a new
    // synchronisation starts a new transfer.
    std::vector<TReceivedFile> Files() const;
    // A protocol fault the unit saw (bad sync byte, bad command), empty if none.
    std::string Fault() const;
    // One line per received file: received N "NAMEFIELD" SIZE SHA256
    std::string Summary() const;
    // Moves the unit to the port at Base, as if its cable were plugged in there.
    void AttachTo(std::uint16_t Base);
    std::uint16_t Base() const;

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
