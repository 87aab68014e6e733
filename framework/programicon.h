// SPDX-License-Identifier: MIT
#pragma once
// The program's icon for every window: the installed one from the desktop's icon theme, or
// the same picture drawn here where it is not installed (a build run in place, a bare system).
#include <QIcon>

QIcon ProgramIcon();
