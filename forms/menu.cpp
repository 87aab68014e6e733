// SPDX-License-Identifier: MIT
#include "menu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "base/escape.h"
#include "catalogue/filelist.h"

#include "about.h"
#include "framework/application.h"
#include "forms/mainform.h"
#include "framework/longwork.h"
#include "prefs.h"
#include "controls/theme.h"
#include "version.h"
#include "windowset.h"

TFMenu::TFMenu(TDelivery& Delivery, QWidget* Parent) : TForm(Parent), FDelivery(Delivery)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(121, 219);
    setWindowTitle(QString::fromUtf8(ProductName) + QStringLiteral(" Menu"));
    CloseOnEscape([this] { Close(); });
    Group.SetMenu(true);

    Panel1 = new TPanel(this, QRect(0, 0, 121, 219), bvRaised, bvRaised, 1);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(2, 2, 18, 215);
    Image1->setAlignment(Qt::AlignCenter);

    auto Make = [this](const char* Caption, int Top) {
        return new THighlightLabel(Panel1, QString::fromLatin1(Caption), QRect(24, Top, 89, 13),
                                   QRect(24, Top - 2, 89, 17), Group);
    };
    Label1 = Make("Deliver Image", 12);
    Label4 = Make("Preferences", 148);
    Label2 = Make("About Program", 172);
    Label3 = Make("Quit Program", 196);
    Bevel1 = Label1->Frame();
    Bevel4 = Label4->Frame();
    Bevel2 = Label2->Frame();
    Bevel3 = Label3->Frame();
    Group.AddSurface(Panel1);
    Group.AddSurface(Image1);

    connect(Label1, &THighlightLabel::Click, this, [this] { Guarded([this] { Label1Click(); }); });
    connect(Label4, &THighlightLabel::Click, this, [this] { Guarded([this] { Label4Click(); }); });
    connect(Label2, &THighlightLabel::Click, this, [this] { Guarded([this] { Label2Click(); }); });
    connect(Label3, &THighlightLabel::Click, this, [this] { Guarded([this] { Label3Click(); }); });
}

QWidget* TFMenu::AccessibleAnchor() const { return FMain ? FMain->SpeedButton1 : nullptr; }

void TFMenu::showEvent(QShowEvent* E)
{
    // Drawn when first needed: a large gradient is filled by Qt's painting threads, which would
    // otherwise start with the program and slow every file read of the first catalogue.
    if (Image1->pixmap().isNull()) Image1->setPixmap(Banner());
    // Before the window reaches the display: a Wayland popup takes its place once, when made.
    Place();
    TForm::showEvent(E);
    // A popup is never activated: it takes the input by its grab, so it gets its look now.
    if (windowType() == Qt::Popup) FormActivate();
}

QPixmap TFMenu::Banner()
{
    QPixmap Pix(18, 215);
    QPainter P(&Pix);
    QLinearGradient G(0, 215, 0, 0);
    G.setColorAt(0.0, QColor(0x00, 0x60, 0x20));
    G.setColorAt(1.0, QColor(0x00, 0x18, 0x08));
    P.fillRect(Pix.rect(), G);
    P.setPen(QColor(0x1E, 0x80, 0x3C));
    P.drawLine(17, 0, 17, 214);

    QFont F = FormFont(true);
    F.setPixelSize(13);
    F.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    P.setFont(F);
    P.setPen(QColor(0xD8, 0xF0, 0xD0));
    // Turned a quarter to the left, so the name reads upwards from the bottom edge.
    P.translate(0, 215);
    P.rotate(-90);
    P.drawText(QRect(8, 0, 199, 17), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Skarvello"));
    P.setPen(QColor(0x8C, 0xC8, 0x8C));
    QFont Small = FormFont();
    P.setFont(Small);
    P.drawText(QRect(8, 0, 199, 17), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("v64"));
    P.end();
    return Pix;
}

void TFMenu::Place()
{
    // Against the main window as it stands now; a later move of the main window leaves the
    // menu where it is. Its own area, not its frame's: the main window draws its own title bar,
    // and what a window manager reports around it is a shadow (weston's XWayland reports 38
    // pixels each side).
    const QRect Main = FMain->geometry();
    const int MenuHeight = frameGeometry().height();
    move(Main.left() + 5, Main.top() + Main.height() - MenuHeight - 20);
}

void TFMenu::FormActivate()
{
    Place();
    Group.HideAll();
    // Opened with the mouse the menu looks as it always did; from the keyboard it shows
    // where Return goes and which letters run what.
    if (FFromKeyboard) Group.Highlight(Label1);
    for (THighlightLabel* L : Group.Labels()) L->SetKeyCueShown(FFromKeyboard);
    FFromKeyboard = false;
}

void TFMenu::ShowFromKeyboard()
{
    FFromKeyboard = true;
    // Already the active window, it is not activated again: the keyboard's look comes now.
    if (isVisible() && isActiveWindow()) FormActivate();
    Show();
}

void TFMenu::keyPressEvent(QKeyEvent* E)
{
    if (E->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return TForm::keyPressEvent(E);
    THighlightLabel* Run = nullptr;
    switch (E->key()) {
    case Qt::Key_Down: Group.Step(1); break;
    case Qt::Key_Up: Group.Step(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: Run = Group.Highlighted(); break;
    case Qt::Key_D: Run = Label1; break;
    case Qt::Key_P: Run = Label4; break;
    case Qt::Key_A: Run = Label2; break;
    case Qt::Key_Q: Run = Label3; break;
    default: return TForm::keyPressEvent(E);
    }
    E->accept();
    if (Run) Run->Press();
}

void TFMenu::DeliverImage()
{
    TLongWork Work;
    Close();
    const std::string Name = FMain->SelectedFileName();
    if (Name.empty())
        throw Exception("No image is selected: choose a directory with images, then an image in the catalogue");
    const TOpenDirectory Directory(FMain->Directory());
    struct stat St {};
    if (::fstatat(Directory.Fd(), Name.c_str(), &St, 0) != 0)
        throw Exception("Cannot deliver " + EscapeName(Name) + ": " + std::strerror(errno) +
                        "; the catalogue no longer matches the directory");

    // The main window repaints what the menu covered before the first wait on the port,
    // so the closed menu does not seem to stay open for the whole delivery.
    QGuiApplication::sync();
    FMain->DeliveryBegins(FMain->SelectedFileText());
    const TStoredPrefs Prefs = LoadPrefs();
    bool StopAsked = false;
    Work.StopOnEscapeOrClose([this, &StopAsked] {
        StopAsked = true;
        FDelivery.Stop();
    });
    try {
        FDelivery.Deliver(Directory.Fd(), Name, {Prefs.Port, Prefs.ConvertToUnitOrder},
                          [](TGameDoctorAction Action, std::string FileName, std::uint8_t FileNumber,
                             std::uint8_t Progress) {
                              FMain->GameDoctor1Progress(Action, std::move(FileName), FileNumber, Progress);
                          });
    } catch (...) {
        FMain->DeliveryFailed(StopAsked);
        throw;
    }
    FMain->DeliveryDone();
}

void TFMenu::Label1Click() { DeliverImage(); }

void TFMenu::Label4Click()
{
    Bevel4->hide();
    FMain->Disable();
    Close();
    FPrefs->Show();
}

void TFMenu::Label2Click()
{
    Bevel2->hide();
    FMain->Disable();
    Close();
    FAbout->Show();
}

void TFMenu::Label3Click() { FMain->Close(); }
