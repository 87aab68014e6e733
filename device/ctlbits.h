// SPDX-License-Identifier: MIT
#pragma once
// The printer port's control register as the link and the simulated unit use it: the bits by
// their standard names, and the whole values the link writes. The status register is unused.
#include <cstdint>

constexpr std::uint16_t ControlOffset = 2; // from the port's base, where the data register is

constexpr std::uint8_t CtlStrobe = 0x01;  // toggled once per data byte
constexpr std::uint8_t CtlDataAck = 0x02; // auto line feed: the unit's acknowledge of data bytes
constexpr std::uint8_t CtlInit = 0x04;    // initialise: pulled low only to offer a sync byte
constexpr std::uint8_t CtlSyncAck = 0x08; // select in: the unit's acknowledge of sync bytes

constexpr std::uint8_t CtlReleased = CtlInit;               // initialise high, strobe low
constexpr std::uint8_t CtlStrobeHigh = CtlInit | CtlStrobe; // initialise high, strobe high
constexpr std::uint8_t CtlInitLow = 0x00;
