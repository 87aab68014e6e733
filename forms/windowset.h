// SPDX-License-Identifier: MIT
#pragma once
// The program's four windows, set once during start-up and never changed.
class TFMain;
class TFAbout;
class TFPrefs;
class TFMenu;
class TDelivery;

extern TFMain* FMain;
extern TFAbout* FAbout;
extern TFPrefs* FPrefs;
extern TFMenu* FMenu;

// Creates the four windows in order, all hidden: FMain, FAbout, FPrefs, FMenu; the main window
// starts in the stored start directory (StartDirectory), else in the current one.
// The menu's Deliver Image runs Delivery, which must outlive the windows.
void CreateWindowSet(TDelivery& Delivery);

// Deletes the four windows, the reverse of their creation, and clears the references.
// For tests that build the set more than once; the program keeps its windows to the end.
void DestroyWindowSet();

// Whether a Wayland compositor places the windows, the program's on it or on its XWayland.
bool CompositorPlacesWindows();
