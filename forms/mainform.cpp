// SPDX-License-Identifier: MIT
#include "mainform.h"

#include <QPainter>
#include <QShortcut>
#include <filesystem>
#include <utility>

#include "base/exceptions.h"
#include "catalogue/bootcheck.h"
#include "catalogue/filelist.h"
#include "framework/application.h"
#include "controls/bevel.h"
#include "controls/browseaccessible.h"
#include "framework/longwork.h"
#include "forms/menu.h"
#include "controls/theme.h"
#include "forms/windowset.h"
#include "version.h"

namespace {

// The grid font's design size; the font itself is sized in pixels here, so its point size is
// not the design's.
constexpr int GridFontPoints = 8;

} // namespace

TFMain::TFMain(std::string StartDirectory, QWidget* Parent)
    : TForm(Parent), FFileList(std::make_unique<TFileListBox>()), FStartDirectory(std::move(StartDirectory))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(ClientWidth + 2 * BorderWidth, ClientTop + ClientHeight + BorderWidth);
    setFont(FormFont());
    setAttribute(Qt::WA_OpaquePaintEvent);

    MakeControls();
    NameForAssistiveTools();
    SetKeyboardOrder();
    LinkBrowsingControls();
    ConnectHandlers();
    WatchMenuSurfaces();
    CentreOnScreen();
}

void TFMain::MakeControls()
{
    CaptionControl1 = new TTitleBar(this);
    CaptionControl1->setGeometry(BorderWidth, BorderWidth, ClientWidth, CaptionHeight);
    ClientArea = new QWidget(this);
    ClientArea->setGeometry(BorderWidth, ClientTop, ClientWidth, ClientHeight);

    Panel1 = new TPanel(ClientArea, QRect(0, 0, 609, 398), bvNone, bvNone, 2);
    Bevel5 = new TBevel(Panel1, QRect(176, 16, 9, 345), bsFrame);
    SpeedButton1 = new TSpeedButton(Panel1, QStringLiteral("DD"), LetterDGlyph());
    DirectoryListBox1 = new TDirectoryListBox(Panel1);
    DirectoryListBox1->setGeometry(8, 56, 161, 313);
    StringGrid1 = new TStringGrid(Panel1);
    StringGrid1->setGeometry(192, 8, 409, 361);
    StringGrid1->setFont(FormFont());
    DriveComboBox1 = new TDriveComboBox(ClientArea);
    DriveComboBox1->setGeometry(8, 32, 161, 19);
    FilterComboBox1 = new TFilterComboBox(ClientArea);
    FilterComboBox1->setGeometry(8, 8, 161, 21);
    FileListBox1 = FFileList.get();
    StatusBar1 = new TStatusBar(ClientArea);
    StatusBar1->setGeometry(56, 376, 553, 22);
    // DD fills the space left of the status bar, level with its panels (not the design's
    // 2, 374, 49 x 25, which the window never shows).
    SpeedButton1->setGeometry(0, StatusBar1->y() + 2, StatusBar1->x() - 1, StatusBar1->height() - 2);
    ProgressBar1 = new TProgressBar(ClientArea);
    ProgressBar1->setGeometry(216, 384, 89, 10);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->raise();
}

void TFMain::SetKeyboardOrder()
{
    setTabOrder(DirectoryListBox1, StringGrid1);
    setTabOrder(StringGrid1, DriveComboBox1);
    setTabOrder(DriveComboBox1, FilterComboBox1);
    // The command button last, after the controls in their designed order.
    setTabOrder(FilterComboBox1, SpeedButton1);
}

void TFMain::LinkBrowsingControls()
{
    DriveComboBox1->DirList = DirectoryListBox1;
    DirectoryListBox1->DriveList = DriveComboBox1;
    DirectoryListBox1->FileList = FileListBox1;
    FilterComboBox1->FileList = FileListBox1;
    DriveComboBox1->OnChange = [this] { DriveComboBox1Change(); };
    DirectoryListBox1->OnChange = [this] {
        DriveComboBox1->ShowDriveOf(DirectoryListBox1->Directory());
        DirectoryListBox1Change();
    };
    FileListBox1->OnChange = [this] { FileListBox1Change(); };
    StringGrid1->SetRowNote([this](int Row) { return BootNote(Row); });
}

void TFMain::ConnectHandlers()
{
    connect(new QShortcut(Qt::Key_F5, this), &QShortcut::activated, this,
            [this] { Guarded([this] { Refresh(); }); });
    connect(SpeedButton1, &QAbstractButton::clicked, this,
            [this] { Guarded([this] { SpeedButton1Click(); }); });
    // The menu from the keyboard: Return or Space on "DD", or Alt+D anywhere in the window.
    connect(SpeedButton1, &TSpeedButton::KeyClicked, this, [this] { Guarded([this] { MenuFromKeyboard(); }); });
    auto* MenuKey = new QShortcut(QKeyCombination(Qt::AltModifier, Qt::Key_D), this);
    connect(MenuKey, &QShortcut::activated, this, [this] { Guarded([this] { MenuFromKeyboard(); }); });
}

void TFMain::WatchMenuSurfaces()
{
    // Only these surfaces close the menu; the others keep mouse tracking off, so moves over
    // them are not seen at all.
    FMenuSurfaces = {Panel1, DirectoryListBox1->viewport(), StringGrid1->viewport(),
                     StringGrid1->FixedRowStrip(), StatusBar1};
    for (QObject* S : FMenuSurfaces) {
        static_cast<QWidget*>(S)->setMouseTracking(true);
        S->installEventFilter(this);
    }
}

TFMain::~TFMain() = default;

void TFMain::NameForAssistiveTools()
{
    SetAccessibleName(FilterComboBox1, QStringLiteral("Filter"));
    SetAccessibleName(DriveComboBox1, QStringLiteral("Drive"));
    DirectoryListBox1->setAccessibleName(QStringLiteral("Directories"));
    StringGrid1->setAccessibleName(QStringLiteral("Catalogue"));
    StatusBar1->setAccessibleName(QStringLiteral("Status"));
    SpeedButton1->setAccessibleDescription(QStringLiteral("Commands, Alt+D"));
}

std::string TFMain::DirectoryPrefix() const { return ::DirectoryPrefix(FileListBox1->Directory()); }

std::string TFMain::Directory() const { return FileListBox1->Directory(); }

// Read when a tooltip first asks, not by the rebuild, which would read a megabyte more of each
// image for rows nobody looks at.
QString TFMain::BootNote(int Row) const
{
    const std::string Name = StringGrid1->RowFileName(Row);
    if (Name.empty()) return {};
    const std::string Listed = Directory();
    try {
        const TOpenDirectory Opened(Listed.empty() ? std::string(".") : Listed);
        TBootChecker Checker;
        return QString::fromStdString(BootText(Checker.Check(Opened.Fd(), Name)));
    } catch (const EInOutError&) {
        return {};
    }
}

void TFMain::ReadFileInformation()
{
    TLongWork Work;
    // Each update of the status bar repaints whatever else in the window is waiting; the grid
    // waits until the event loop runs again, so it is drawn once, not once per file.
    struct TGridHeld {
        QWidget* Grid;
        ~TGridHeld() { Grid->setUpdatesEnabled(true); }
    } Held{StringGrid1};
    StringGrid1->setUpdatesEnabled(false);
    const TStringGrid::TFill Fill(*StringGrid1);
    // The bar's position changes with every file; it is shown with each frame of the status
    // bar and at the end.
    struct TProgressHeld {
        TFMain& Main;
        ~TProgressHeld()
        {
            Main.FProgressHeld = false;
            Main.ShowProgress(Main.FHeldPosition);
        }
    } Progress{*this};
    FHeldPosition = ProgressPosition();
    FProgressHeld = true;
    try {
        ::ReadFileInformation(*this, FileListBox1->Directory(), FileListBox1->Items(),
                              ConvertedNames ? TNameOrders::Converted : TNameOrders::UnitOnly);
    } catch (...) {
        AnnounceEnd(QStringLiteral("Catalogue failed"), 4, true);
        throw;
    }
    AnnounceEnd(QStringLiteral("Catalogue done"), 4, false);
}

std::string TFMain::SelectedFileName() const
{
    const int Row = StringGrid1->Row();
    return Row >= 1 ? StringGrid1->RowFileName(Row) : std::string();
}

QString TFMain::SelectedFileText() const
{
    const int Row = StringGrid1->Row();
    return Row >= 1 ? StringGrid1->Cell(0, Row) : QString();
}

void TFMain::DeliveryBegins(const QString& FileText)
{
    ProgressBar1->setMaximum(100);
    // As the synchronisation's first event would show them: a delivery that fails before the
    // helper says anything (no helper, a file it refuses) leaves the bar and the percent agreeing.
    SetProgressPosition(0);
    SetPanelText(2, QStringLiteral("0 % "));
    StatusBar1->SetPanelText(3, QStringLiteral(" T: 0 / 0 "));
    StatusBar1->SetPanelText(0, QStringLiteral(" Sending ") + FileText + QStringLiteral("... "));
    Update(StatusBar1);
}

void TFMain::DeliveryDone()
{
    StatusBar1->SetPanelText(0, QStringLiteral(" Done... "));
    Update(StatusBar1);
    ProgressBar1->setValue(0);
    AnnounceEnd(QStringLiteral("Delivery done"), 2, false);
}

void TFMain::DeliveryFailed(bool Stopped)
{
    AnnounceEnd(Stopped ? QStringLiteral("Delivery stopped") : QStringLiteral("Delivery failed"), 2, true);
}

void TFMain::AnnounceEnd(const QString& Outcome, int Detail, bool Urgent)
{
    QString Said = Outcome + QStringLiteral(".");
    for (int Panel : {0, Detail})
        if (const QString Text = StatusBar1->PanelText(Panel).trimmed(); !Text.isEmpty())
            Said += QLatin1Char(' ') + Text;
    StatusBar1->Announce(Said, Urgent);
}

void TFMain::GameDoctor1Progress(TGameDoctorAction, std::string, std::uint8_t, std::uint8_t Progress)
{
    SetProgressPosition(Progress);
    SetPanelText(2, QString::number(Progress) + QStringLiteral(" % "));
    UpdateStatusBar();
}

void TFMain::FormActivate()
{
    const QString Product = QString::fromUtf8(ProductName), Version = QString::fromUtf8(VersionText);
    setWindowTitle(Product + QStringLiteral(" v") + Version);
    SetApplicationTitle(Product + QStringLiteral(", v") + Version);
    ProgressBar1->resize(StatusBar1->PanelWidths[1] - 18, ProgressBar1->height());
    ProgressBar1->setValue(0);
    StringGrid1->SetDefaultRowHeight(2 * GridFontPoints);
    StringGrid1->SetColWidth(0, 150);
    StringGrid1->SetColWidth(1, 175);
    StringGrid1->SetColWidth(2, 100);
    StringGrid1->SetCell(0, 0, QStringLiteral(" Filename"));
    StringGrid1->SetCell(1, 0, QStringLiteral(" Game Name"));
    StringGrid1->SetCell(2, 0, QStringLiteral(" Bits"));
    CaptionControl1->update();
}

void TFMain::DirectoryListBox1Change()
{
    SetPanelText(0, QStringLiteral(" Getting filelist..."));
    UpdateStatusBar();
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
    SetPanelText(0, QStringLiteral(" Done..."));
    UpdateStatusBar();
}

void TFMain::DriveComboBox1Change() { DirectoryListBox1->SetDrive(DriveComboBox1->Drive()); }

void TFMain::FileListBox1Change() { ReadFileInformation(); }

void TFMain::Refresh()
{
    if (!FSettled) return;
    const std::string Selected = StringGrid1->RowFileName(StringGrid1->Row());
    const int Top = StringGrid1->TopRow();
    DirectoryListBox1->Reread();
    StringGrid1->SelectFile(Selected, Top);
}

void TFMain::SpeedButton1Click()
{
    // A click the window's input guard never saw, a screen reader's press, would open the menu
    // over Preferences or About, or in the middle of a delivery.
    if (!Enabled() || TLongWork::Active()) return;
    if (FMenu) FMenu->Show();
}

void TFMain::MenuFromKeyboard()
{
    if (FMenu) FMenu->ShowFromKeyboard();
}

void TFMain::SurfaceMouseMove()
{
    if (FMenu) FMenu->Close();
}

void TFMain::Settle()
{
    FSettled = true;
    const std::string Here =
        FStartDirectory.empty() ? std::filesystem::current_path().string() : FStartDirectory;
    DriveComboBox1->ShowDriveOf(Here);
    // The tree settles without the file list following it; its change event reads the list.
    DirectoryListBox1->SetDirectory(Here, false);
    DirectoryListBox1->setFocus();
}

void TFMain::showEvent(QShowEvent* E)
{
    TForm::showEvent(E);
    FSettlePending = !FSettled;
}

void TFMain::changeEvent(QEvent* E)
{
    if (E->type() == QEvent::ActivationChange || E->type() == QEvent::WindowTitleChange)
        CaptionControl1->update();
    TForm::changeEvent(E);
}

void TFMain::paintEvent(QPaintEvent*)
{
    // The start-up catalogue is built once the window is on the screen, so that its status
    // texts and progress are seen as on any later directory change. Queued: the painted
    // window reaches the screen first.
    if (FSettlePending) {
        FSettlePending = false;
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { Settle(); }); }, Qt::QueuedConnection);
    }
    QPainter G(this);
    G.fillRect(rect(), clBtnFace());
    QRect R = rect();
    Frame3D(G, R, clBtnFace(), Qt::black);
    Frame3D(G, R, clBtnHighlight(), clBtnShadow());
}

bool TFMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseMove && FMenuSurfaces.contains(Watched))
        Guarded([this] { SurfaceMouseMove(); });
    return TForm::eventFilter(Watched, Event);
}

// ---- view operations

void TFMain::SetPanelText(int Index, const QString& Text) { StatusBar1->SetPanelText(Index, Text); }

bool TFMain::TakeStatusBarFrame()
{
    FFrameAsked = true;
    FFrameTaken = FStatusPacer.TakeFrame();
    return FFrameTaken;
}

void TFMain::UpdateStatusBar()
{
    // At every file, not only with a frame: a screen reader's turns come more often.
    KeepAlive();
    if (!(std::exchange(FFrameAsked, false) ? FFrameTaken : FStatusPacer.TakeFrame())) return;
    if (FProgressHeld) ShowProgress(FHeldPosition);
    StatusBar1->RepaintChanged();
}

void TFMain::SetProgressMax(std::uint16_t Value) { ProgressBar1->setMaximum(Value); }

void TFMain::SetProgressPosition(std::uint16_t Value)
{
    if (FProgressHeld)
        FHeldPosition = Value;
    else
        ShowProgress(Value);
}

void TFMain::ShowProgress(std::uint16_t Value)
{
    if (ProgressBar1->value() == Value) return;
    // The bar would repaint itself at once on each visible step; it is drawn with the status
    // bar's next frame instead.
    ProgressBar1->setUpdatesEnabled(false);
    ProgressBar1->setValue(Value);
    ProgressBar1->setUpdatesEnabled(true);
}

std::uint16_t TFMain::ProgressPosition() const
{
    return FProgressHeld ? FHeldPosition : std::uint16_t(ProgressBar1->value());
}

void TFMain::SetRowCount(int Rows) { StringGrid1->SetRowCount(Rows); }

void TFMain::SetFixedRows(int Rows) { StringGrid1->SetFixedRows(Rows); }

void TFMain::SetCell(int Col, int Row, const QString& Text) { StringGrid1->SetCell(Col, Row, Text); }

void TFMain::SetRowFileName(int Row, const std::string& RealName)
{
    StringGrid1->SetRowFileName(Row, RealName);
}


int TFMain::ClockSeconds() { return LocalClockSeconds(); }
