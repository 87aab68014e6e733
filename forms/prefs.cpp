// SPDX-License-Identifier: MIT
#include "prefs.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTabBar>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>

#include "framework/application.h"
#include "base/portaddress.h"
#include "base/readonlyfile.h"
#include "device/portscan.h"
#include "forms/mainform.h"
#include "controls/browse.h"
#include "controls/browseaccessible.h"
#include "controls/theme.h"
#include "version.h"
#include "windowset.h"

// Holds the program's preferences in one per-user settings store and runs the window that edits
// them. The functions and handlers that touch the store open it for themselves, so a choice is
// written as it is made, with no separate save step, and LoadPrefs sees it on its next call. The
// constructor builds the controls, connects the handlers and then shows the stored values; the
// directory and port lists wait for the first show. FLoading ties these together: while it is set,
// the handlers still adjust the controls but write nothing.
std::unique_ptr<QSettings> OpenSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Skarvello"), QStringLiteral("skarvello"));
}

namespace {

// Paths are kept as raw bytes, so that a name that is not valid UTF-8 survives.
std::string ReadPath(const QSettings& S, const char* Key)
{
    // A key that was never stored gives an empty array, so the path comes back empty.
    const QByteArray B = S.value(QLatin1String(Key)).toByteArray();
    return std::string(B.constData(), std::size_t(B.size()));
}

void WritePath(QSettings& S, const char* Key, const std::string& Path)
{
    S.setValue(QLatin1String(Key), QByteArray(Path.data(), qsizetype(Path.size())));
}

std::string CurrentDirectory()
{
    std::error_code Ec;
    // The error_code overload reports failure instead of throwing, for example when the current
    // directory has been removed; the root then stands in.
    const std::filesystem::path P = std::filesystem::current_path(Ec);
    return Ec ? std::string("/") : P.string();
}

// The text written here is what LoadPrefs later gives to ParsePortAddress, so both the LPT names
// and the formatted addresses must stay readable by that parser.
QString PortSetting(std::uint16_t Base)
{
    return Base == LPT1Base   ? QStringLiteral("LPT1")
           : Base == LPT2Base ? QStringLiteral("LPT2")
                              : QString::fromStdString(FormatPortAddress(Base));
}
} // namespace

TStoredPrefs LoadPrefs()
{
    auto S = OpenSettings();
    TStoredPrefs P;
    P.DefaultDirectory = ReadPath(*S, "DefaultDirectory");
    P.RememberLastDirectory = S->value(QStringLiteral("RememberLastDirectory"), false).toBool();
    P.LastDirectory = ReadPath(*S, "LastDirectory");
    const std::optional<std::uint16_t> Base =
        ParsePortAddress(S->value(QStringLiteral("PrinterPort")).toString().trimmed().toStdString());
    P.Port = PortOption(Base ? *Base : LPT1Base);
    P.ConvertToUnitOrder = S->value(QStringLiteral("ConvertToUnitOrder"), false).toBool();
    return P;
}

// Only the directory the preference points to is tried. With RememberLastDirectory set and
// LastDirectory gone, the result is empty even if DefaultDirectory still exists; TFMain takes
// empty as the process's current directory.
std::string StartDirectory(const TStoredPrefs& Prefs)
{
    const std::string& Wanted = Prefs.RememberLastDirectory ? Prefs.LastDirectory : Prefs.DefaultDirectory;
    return IsDirectory(Wanted) ? Wanted : std::string();
}

void StoreLastDirectory(const std::string& Directory)
{
    // Writing an empty path would wipe out the directory remembered earlier.
    if (Directory.empty()) return;
    auto S = OpenSettings();
    WritePath(*S, "LastDirectory", Directory);
}

TFPrefs::TFPrefs(std::string StartDirectory, QWidget* Parent)
    : TFPrefs(LoadPrefs(), std::move(StartDirectory), Parent)
{
}

TFPrefs::TFPrefs(const TStoredPrefs& Stored, std::string StartDirectory, QWidget* Parent)
    : TForm(Parent), FStartDirectory(std::move(StartDirectory))
{
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(316, 280);
    setWindowTitle(QString::fromUtf8(ProductName) + QStringLiteral(" Preferences"));
    CloseOnEscape([this] { label1Click(); });
    CentreOnScreen();

    Panel1 = new TPanel(this, QRect(0, 0, 316, 280), bvRaised, bvLowered, 2);
    Panel2 = new TPanel(Panel1, QRect(4, 4, 308, 272), bvNone, bvNone, 2, 5);

    PageControl1 = new QTabWidget(Panel2);
    PageControl1->setGeometry(5, 5, 298, 236);
    TabSheet1 = new QWidget;
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Directories"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Printer Options"));
    PageControl1->setCurrentIndex(0);

    MakeDirectoriesPage();
    MakePrinterPage();
    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, CheckBox1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, ComboBox1);
    setTabOrder(ComboBox1, CheckBox2);

    MakeFooter();
    NameForAssistiveTools();
    ConnectHandlers();
    ShowStoredChoices(Stored);
}

void TFPrefs::MakeDirectoriesPage()
{
    Label2 = new QLabel(QStringLiteral("Choose the directory you want as default:"), TabSheet1);
    Label2->setGeometry(0, 0, 290, 13);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The main window has just read the drives; the list reads them itself each time it opens.
    DriveComboBox1 = new TDriveComboBox(TabSheet1, [Shared = true]() mutable {
        return std::exchange(Shared, false) && FMain ? FMain->DriveComboBox1->Drives() : MountedDrives();
    });
    DriveComboBox1->setGeometry(0, 16, 289, 19);
    DirectoryListBox1 = new TDirectoryListBox(TabSheet1);
    DirectoryListBox1->setGeometry(0, 40, 289, 137);
    DirectoryListBox1->DriveList = DriveComboBox1;
    DriveComboBox1->DirList = DirectoryListBox1;
    CheckBox1 = new QCheckBox(QStringLiteral("Remember last directory..."), TabSheet1);
    CheckBox1->setGeometry(8, 184, 145, 17);
    // Grows only if the substitute font would cut the caption off.
    CheckBox1->resize(std::max(145, CheckBox1->sizeHint().width()), 17);
}

void TFPrefs::MakePrinterPage()
{
    Label3 = new QLabel(QStringLiteral("Choose the printer of your choice:"), TabSheet3);
    Label3->setGeometry(16, 16, 159, 13);
    Label3->adjustSize(); // a classic label sizes itself to its text, which is wider in this font
    RadioButton1 = new QRadioButton(QStringLiteral("Printer Port 1 (LPT1)"), TabSheet3);
    RadioButton1->setGeometry(16, 48, 129, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("Printer Port 2 (LPT2)"), TabSheet3);
    RadioButton2->setGeometry(152, 48, 129, 17);
    // In the free space below the two ports of the design: any other port, for a card.
    RadioButton3 = new QRadioButton(QStringLiteral("Other port:"), TabSheet3);
    RadioButton3->setGeometry(16, 82, 129, 17);
    InstallComboBoxAccessible(); // before the list is made, which a tool may hear of
    ComboBox1 = new QComboBox(TabSheet3);
    ComboBox1->setGeometry(152, 80, 121, 21);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Label4 = new QLabel(TabSheet3);
    Label4->setGeometry(16, 106, 257, 13);
    // After the port choice: what is sent changes only when asked for.
    CheckBox2 =
        new QCheckBox(QStringLiteral("Send .z64 and .n64 images in the unit's byte order"), TabSheet3);
    CheckBox2->setGeometry(16, 160, 265, 17);
    auto* Ports = new QButtonGroup(this);
    Ports->addButton(RadioButton1);
    Ports->addButton(RadioButton2);
    Ports->addButton(RadioButton3);
    RadioButton1->setChecked(true);
    for (QRadioButton* B : {RadioButton1, RadioButton2, RadioButton3}) B->installEventFilter(this);
}

// The arrows walk the ports in their order, first, second, other, as the classic toolkit's
// group does; Qt's own walk goes by position, from the first port down to "Other port:".
bool TFPrefs::eventFilter(QObject* Watched, QEvent* E)
{
    if (E->type() != QEvent::KeyPress) return TForm::eventFilter(Watched, E);
    const auto* Key = static_cast<QKeyEvent*>(E);
    if (Key->modifiers() & ~Qt::KeypadModifier) return TForm::eventFilter(Watched, E);
    int Step = 0;
    if (Key->key() == Qt::Key_Down || Key->key() == Qt::Key_Right) Step = 1;
    if (Key->key() == Qt::Key_Up || Key->key() == Qt::Key_Left) Step = -1;
    if (Step == 0) return TForm::eventFilter(Watched, E);
    QRadioButton* const Order[] = {RadioButton1, RadioButton2, RadioButton3};
    auto* From = static_cast<QRadioButton*>(Watched);
    const int At = int(std::find(std::begin(Order), std::end(Order), From) - std::begin(Order));
    const int To = At + Step;
    if (To < 0 || To >= int(std::size(Order))) return true;
    QRadioButton* Next = Order[To];
    // As Qt's walk does: the choice follows the focus only from the chosen port.
    if (From->isChecked()) Next->click();
    Next->setFocus(Qt::TabFocusReason);
    return true;
}

// The sunken blocks along the bottom and "Close Prefs"; every surface hides the highlight.
void TFPrefs::MakeFooter()
{
    // The blocks narrow towards the right with 7 pixels between them: 8 + 137 = 145, the next
    // starts at 152; 152 + 33 = 185, then 192; 192 + 17 = 209, then 216; 216 + 9 = 225, and the
    // label's frame starts at 232.
    auto Block = [this](int Left, int Width) {
        return new TPanel(Panel2, QRect(Left, 248, Width, 17), bvLowered, bvRaised, 1);
    };
    Panel6 = Block(8, 137);
    Panel5 = Block(152, 33);
    Panel4 = Block(192, 17);
    Panel3 = Block(216, 9);

    label1 = new THighlightLabel(Panel2, QStringLiteral("Close Prefs"), QRect(232, 250, 65, 13),
                                 QRect(232, 248, 65, 17), Group);
    Bevel1 = label1->Frame();
    // Last in the order of Tab; Return closes the window.
    label1->setFocusPolicy(Qt::TabFocus);
    for (QWidget* Surface :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel3),
          static_cast<QWidget*>(Panel4), static_cast<QWidget*>(Panel5), static_cast<QWidget*>(Panel6),
          TabSheet1, TabSheet3})
        Group.AddSurface(Surface);
}

void TFPrefs::NameForAssistiveTools()
{
    PageControl1->setAccessibleName(QStringLiteral("Preference pages"));
    TabSheet1->setAccessibleName(PageControl1->tabText(0));
    TabSheet3->setAccessibleName(PageControl1->tabText(1));
    SetAccessibleName(DriveComboBox1, QStringLiteral("Drive"));
    DirectoryListBox1->setAccessibleName(QStringLiteral("Default directory"));
    SetAccessibleName(ComboBox1, QStringLiteral("Port"));
    ComboBox1->lineEdit()->setAccessibleName(QStringLiteral("Port address"));
    // Set, not left to Qt's reading of the current tab, so that a screen reader hears of the
    // change: the name it has kept would still be the first page's.
    const auto NameTabs = [this] {
        PageControl1->tabBar()->setAccessibleName(PageControl1->tabText(PageControl1->currentIndex()));
    };
    NameTabs();
    connect(PageControl1, &QTabWidget::currentChanged, this, NameTabs);
}

void TFPrefs::ConnectHandlers()
{
    connect(label1, &THighlightLabel::Click, this, [this] { Guarded([this] { label1Click(); }); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox1Click(); }); });
    for (QRadioButton* B : {RadioButton1, RadioButton2, RadioButton3})
        connect(B, &QRadioButton::toggled, this, [this](bool On) {
            if (On) Guarded([this] { PortChosen(); });
        });
    connect(ComboBox1->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Not when the input left the window with the focus (another program, or the box
        // of this very check): the address is checked when the user is done with it here.
        if (RadioButton3->isChecked() && isActiveWindow()) Guarded([this] { PortChosen(true); });
    });
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        RadioButton3->setChecked(true);
        Guarded([this] { PortChosen(true); });
    });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { OtherPortShown(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox2Click(); }); });
    DirectoryListBox1->OnChange = [this] { DirectoryChosen(); };
}

void TFPrefs::ShowStoredChoices(const TStoredPrefs& Stored)
{
    // The stored choices, or the built state when there are none. The lists are filled when
    // the window is first shown, so that nothing is read for them before the main window's
    // first paint.
    CheckBox1->setChecked(Stored.RememberLastDirectory);
    const std::uint16_t Base = ParsePortAddress(Stored.Port).value_or(LPT1Base);
    if (Base == LPT1Base) {
        RadioButton1->setChecked(true);
    } else if (Base == LPT2Base) {
        RadioButton2->setChecked(true);
    } else {
        RadioButton3->setChecked(true);
        ComboBox1->setEditText(QString::fromStdString(FormatPortAddress(Base)));
    }
    OtherPortShown();
    ComboBox1->setEnabled(RadioButton3->isChecked());
    CheckBox2->setChecked(Stored.ConvertToUnitOrder);
    FLoading = false;
}

void TFPrefs::showEvent(QShowEvent* E)
{
    // The lists are filled once in the window's life; later shows keep the directory and the found
    // ports as they are.
    if (!FListed) {
        FListed = true;
        FillLists();
    }
    TForm::showEvent(E);
}

void TFPrefs::FillLists()
{
    // While this is set, DirectoryChosen does not store the directory shown here. Otherwise a mere
    // fallback, such as the current directory, would become the user's DefaultDirectory just by
    // opening the window.
    const bool WasLoading = std::exchange(FLoading, true);
    // A list already moved somewhere stays there.
    if (DirectoryListBox1->Directory().empty()) {
        const std::string Default = LoadPrefs().DefaultDirectory;
        // The first that applies wins: the stored default if it is a directory, then the start
        // directory given to the constructor, then the process's current directory.
        const std::string Shown = IsDirectory(Default)      ? Default
                                  : FStartDirectory.empty() ? CurrentDirectory()
                                                            : FStartDirectory;
        // The comparison below is by text only, after tidying: /a/b/../c equals /a/c. Two
        // spellings it cannot match merely cost a second reading of the directory.
        const std::string Main = FMain ? FMain->DirectoryListBox1->Directory() : std::string();
        // The main window's tree has read the subdirectories of its own directory already.
        if (!Main.empty() && std::filesystem::path(Shown).lexically_normal() ==
                                 std::filesystem::path(Main).lexically_normal()) {
            DirectoryListBox1->ShowDirectory(Main, FMain->DirectoryListBox1->Subdirectories());
        } else {
            try {
                DirectoryListBox1->SetDirectory(Shown);
            } catch (const std::exception&) {
                // An unreadable directory leaves the list empty rather than the window unshown.
            }
        }
        DriveComboBox1->ShowDriveOf(DirectoryListBox1->Directory());
    }

    // Adding the first item to an empty combo box selects it and overwrites the field. The text is
    // kept here and put back after the index is cleared, since clearing the index empties the
    // field too.
    const QString Typed = ComboBox1->currentText();
    for (const TFoundPort& Found : FindPorts())
        ComboBox1->addItem(QString::fromStdString(FormatPortAddress(Found.Base)),
                           QString::fromStdString(Found.Source));
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(Typed);
    // An address shown from the store may now be among the found ports, and Label4 then names its
    // source.
    OtherPortShown();
    FLoading = WasLoading;
}

void TFPrefs::FormActivate() { Group.HideAll(); }

void TFPrefs::FormClose()
{
    // An address typed but not yet confirmed counts as chosen; one that names no port keeps
    // the window open with the reason.
    if (RadioButton3->isChecked()) PortChosen(true);
    // Not reached when PortChosen throws, so the main window stays disabled as long as this window
    // is kept open.
    FMain->Enable();
}

void TFPrefs::CheckBox1Click()
{
    // The look of the controls follows the box even during loading; only the write at the end
    // depends on FLoading.
    const bool Remember = CheckBox1->isChecked();
    Label2->setEnabled(!Remember);
    DriveComboBox1->setEnabled(!Remember);
    DirectoryListBox1->setEnabled(!Remember);
    for (QWidget* W : {static_cast<QWidget*>(DriveComboBox1), static_cast<QWidget*>(DirectoryListBox1)}) {
        QPalette P = W->palette();
        // All three colour groups get the same colours, so the fields look alike whether the
        // window is active or not and whether they are enabled or not.
        for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            P.setColor(G, QPalette::Base, Remember ? clInactiveBorder() : clWindow());
            P.setColor(G, QPalette::Button, Remember ? clInactiveBorder() : clBtnFace());
        }
        W->setPalette(P);
    }
    if (!FLoading) {
        auto S = OpenSettings();
        S->setValue(QStringLiteral("RememberLastDirectory"), Remember);
    }
}

void TFPrefs::PortChosen(bool Report)
{
    ComboBox1->setEnabled(RadioButton3->isChecked());
    if (FLoading) return;
    std::uint16_t Base = RadioButton2->isChecked() ? LPT2Base : LPT1Base;
    if (RadioButton3->isChecked()) {
        const std::string Text = ComboBox1->currentText().trimmed().toStdString();
        const std::optional<std::uint16_t> Typed = ParsePortAddress(Text);
        if (!Typed) {
            if (Report && !Text.empty()) {
                // Back where it is to be mended once the box is answered.
                ComboBox1->setFocus();
                throw Exception("\"" + Text + "\" is not a printer port address: give LPT1, LPT2 or 0x and " +
                                "a multiple of 4 from 0x0100 to 0xFFF8");
            }
            return;
        }
        Base = *Typed;
        // Shown as every other address is, whatever the spelling typed.
        ComboBox1->setEditText(QString::fromStdString(FormatPortAddress(Base)));
    }
    auto S = OpenSettings();
    S->setValue(QStringLiteral("PrinterPort"), PortSetting(Base));
}

void TFPrefs::CheckBox2Click()
{
    if (FLoading) return;
    auto S = OpenSettings();
    // Written before the callback runs, so a listener that calls LoadPrefs gets the new value.
    S->setValue(QStringLiteral("ConvertToUnitOrder"), CheckBox2->isChecked());
    // The .z64 and .n64 images' names come or go with the conversion.
    if (OnConversionChanged) OnConversionChanged(CheckBox2->isChecked());
}

void TFPrefs::OtherPortShown()
{
    // MatchFixedString compares the whole text without regard to case, so 0xff10 finds an item
    // 0xFF10. It compares text, not numbers; no match gives -1 and the hint is shown.
    const int Found = ComboBox1->findText(ComboBox1->currentText().trimmed(), Qt::MatchFixedString);
    Label4->setText(Found >= 0 ? QStringLiteral("Found: ") + ComboBox1->itemData(Found).toString()
                               : QStringLiteral("An address: a multiple of 4 from 0x0100 to 0xFFF8"));
}

void TFPrefs::DirectoryChosen()
{
    // The drive box is kept in step during loading too; only a change made afterwards is stored as
    // the default.
    DriveComboBox1->ShowDriveOf(DirectoryListBox1->Directory());
    if (FLoading) return;
    auto S = OpenSettings();
    WritePath(*S, "DefaultDirectory", DirectoryListBox1->Directory());
}

// Saves nothing itself: choices are stored as they are made, and an address still unconfirmed is
// dealt with in FormClose.
void TFPrefs::label1Click() { Close(); }
