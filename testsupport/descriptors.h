// SPDX-License-Identifier: MIT
#pragma once
// How many descriptors the process holds open, to show that an operation gives back what it
// opened. The count includes the one used to take it, so compare two counts, not a number.
#include <cstddef>

std::size_t OpenDescriptors();
