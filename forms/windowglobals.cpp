// SPDX-License-Identifier: MIT
#include "windowset.h"

// Defines the four global window pointers, null before CreateWindowSet and after DestroyWindowSet.
TFMain* FMain = nullptr;
TFAbout* FAbout = nullptr;
TFPrefs* FPrefs = nullptr;
TFMenu* FMenu = nullptr;
