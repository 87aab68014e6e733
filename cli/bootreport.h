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

// A dry run's two fields for a file: the chip and the verdict ("6102 wrong"), "- -" for a file
// that is no image or could not be read.
std::string BootFields(const TBootFacts& Facts);
// The line a delivery prints first for an image whose words its boot code will refuse, or
// nothing for every other file.
std::optional<std::string> BootWarning(const std::string& File, const TBootFacts& Facts);
