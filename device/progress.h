// SPDX-License-Identifier: MIT
#pragma once
// What a delivery reports as it goes, for whoever shows it.
#include <cstdint>
#include <functional>
#include <string>

enum TGameDoctorAction : std::uint8_t { gdaSynchronizing = 0, gdaSynchronized = 1, gdaSending = 2 };

using TProgressEvent = std::function<void(TGameDoctorAction Action, std::string FileName,
                                          std::uint8_t FileNumber, std::uint8_t Progress)>;
