// SPDX-License-Identifier: MIT
#pragma once
// Files delivered over a link as skarvello-cli delivers them: each opened and checked first.
#include <string>
#include <vector>

#include "device/gdsend.h"

inline void SendFiles(TGameDoctor& Link, const std::vector<std::string>& Files, bool Convert = false)
{
    Link.SendOpenedFiles(OpenTransferFiles(Files, Convert));
}

inline void SendFile(TGameDoctor& Link, const std::string& File, bool Convert = false)
{
    SendFiles(Link, {File}, Convert);
}
