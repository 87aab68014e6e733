/*
 * Fills the four global window pointers and later deletes the windows in reverse order.
 */
#include "windowset.h"

#include "about.h"
#include "catalogue/mainform.h"
#include "menu.h"
#include "prefs.h"

void CreateWindowSet(TPortIO& PortIO)
{
    // Must come first: the first TForm constructed becomes the main window.
    FMain = new TFMain(PortIO);
    FAbout = new TFAbout;
    FPrefs = new TFPrefs;
    FMenu = new TFMenu;
}

void DestroyWindowSet()
{
    delete FMenu;
    // Cleared so that a repeated call deletes nothing.
    FMenu = nullptr;
    delete FPrefs;
    FPrefs = nullptr;
    delete FAbout;
    FAbout = nullptr;
    delete FMain;
    FMain = nullptr;
}
