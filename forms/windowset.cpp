// SPDX-License-Identifier: MIT
#include "windowset.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <initializer_list>
#include <xcb/xcb.h>

#include "about.h"
#include "forms/mainform.h"
#include "menu.h"
#include "prefs.h"

bool CompositorPlacesWindows()
{
    const QString Platform = QGuiApplication::platformName();
    if (Platform.startsWith(QLatin1String("wayland"))) return true;
    auto* X = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (Platform != QLatin1String("xcb") || !X) return false;
    // XWayland's window manager is the compositor's, which puts every managed window where it
    // likes. Its X server has an extension of its own from version 23.1; before, only its
    // outputs' names tell it.
    for (const QScreen* S : QGuiApplication::screens())
        if (S->name().startsWith(QLatin1String("XWAYLAND"))) return true;
    xcb_connection_t* Connection = X->connection();
    static constexpr char Name[] = "XWAYLAND";
    xcb_query_extension_reply_t* Reply =
        xcb_query_extension_reply(Connection, xcb_query_extension(Connection, sizeof Name - 1, Name), nullptr);
    const bool XWayland = Reply && Reply->present;
    std::free(Reply);
    return XWayland;
}

void CreateWindowSet(TDelivery& Delivery)
{
    // The stored start directory, when it still exists; else the process's current one.
    const TStoredPrefs Stored = LoadPrefs();
    const std::string Start = StartDirectory(Stored);
    FMain = new TFMain(Start);
    FMain->ConvertedNames = Stored.ConvertToUnitOrder;
    FAbout = new TFAbout;
    FPrefs = new TFPrefs(Stored, Start);
    // The preferences window stores the choice; the main window shows the names it implies.
    FPrefs->OnConversionChanged = [](bool On) {
        FMain->ConvertedNames = On;
        FMain->Refresh();
    };
    FMenu = new TFMenu(Delivery);
    // Transient for the main window, so that the window manager keeps them above it and shows
    // the four as one program. Not children of it as widgets: the secondary windows keep
    // their own input, activation and placement. Dialogs, because on X11 Qt writes
    // WM_TRANSIENT_FOR for those only.
    FMain->winId();
    for (TForm* W : std::initializer_list<TForm*>{FAbout, FPrefs, FMenu}) {
        // A Wayland client cannot place a top-level window; only a popup is placed, and then
        // against its parent's surface, which keeps the menu over "DD" wherever the main window
        // is. Under XWayland a popup is unmanaged, so it lands where the program puts it.
        const Qt::WindowType Type = W == FMenu && CompositorPlacesWindows() ? Qt::Popup : Qt::Dialog;
        W->setWindowFlags((W->windowFlags() & ~Qt::WindowType_Mask) | Type);
        W->winId();
        W->windowHandle()->setTransientParent(FMain->windowHandle());
    }

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, FMain,
                     [] { StoreLastDirectory(FMain->Directory()); });
}

void DestroyWindowSet()
{
    delete FMenu;
    FMenu = nullptr;
    delete FPrefs;
    FPrefs = nullptr;
    delete FAbout;
    FAbout = nullptr;
    delete FMain;
    FMain = nullptr;
}
