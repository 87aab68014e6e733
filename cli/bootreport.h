// SPDX-License-Identifier: MIT
#pragma once
// What the commands say about an image's boot chip and checksum words.
#include "catalogue/bootcheck.h"

#include <optional>
#include <string>

// What a command needs of a file: to be an image at all, or one whose words can be computed.
enum class TBootNeed { Image, Words };

// Why File (a path as given; escaped here) cannot be used as Need says, or nothing.
std::optional<std::string> BootRefusal(const std::string& File, const TBootFacts& Facts, TBootNeed Need);
