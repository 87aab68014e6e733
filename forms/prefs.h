// SPDX-License-Identifier: MIT
#pragma once
// TFPrefs: the preferences window, and the choices it keeps between runs.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/bevel.h"
#include "base/portaddress.h"
#include "framework/form.h"
#include "controls/highlightlabel.h"

class QSettings;
class TDriveComboBox;
class TDirectoryListBox;

// The choices as stored in the user's configuration directory.
struct TStoredPrefs {
    std::string DefaultDirectory; // empty: none chosen
    bool RememberLastDirectory = false;
    std::string LastDirectory; // where the previous run ended
    // LPT1, LPT2 or a card's base as skarvello-cli's --port spells it ("lpt1", "lpt2",
    // "0xD010"), which the delivery passes on as it is; stored as "LPT1", "LPT2" or "0xD010".
    std::string Port = PortOption(LPT1Base);
    // Images in the cartridge's or the 32-bit little-endian order sent in the unit's order.
    bool ConvertToUnitOrder = false;
};

// The settings file of the user's preferences. Open it here, not by its names: whatever
// reads or writes the preferences (the windows, the entry point, the tests) then meets the
// same file.
std::unique_ptr<QSettings> OpenSettings();

TStoredPrefs LoadPrefs();
// The directory a run starts in: the remembered or the default one, when it still exists;
// empty to stay in the process's current directory.
std::string StartDirectory(const TStoredPrefs& Prefs);
// Kept at the end of every run, for "Remember last directory...".
void StoreLastDirectory(const std::string& Directory);

class TFPrefs : public TForm {
    Q_OBJECT
public:
    // StartDirectory: the one the main window starts in, shown when no default is stored;
    // empty for the process's current directory.
    explicit TFPrefs(std::string StartDirectory = {}, QWidget* Parent = nullptr);
    // With the stored choices already read by the caller.
    TFPrefs(const TStoredPrefs& Stored, std::string StartDirectory, QWidget* Parent = nullptr);

    // Raised when the user turns the byte-order conversion on or off (not at load).
    std::function<void(bool On)> OnConversionChanged;

    THighlightGroup Group;
    TPanel* Panel1;
    TPanel* Panel2;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QLabel* Label2;
    TDriveComboBox* DriveComboBox1;
    TDirectoryListBox* DirectoryListBox1;
    QCheckBox* CheckBox1;
    QWidget* TabSheet3;
    QLabel* Label3;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3; // another port: a card's, found or typed
    QComboBox* ComboBox1;       // the ports found, and room to type an address
    QLabel* Label4;             // where the port shown in ComboBox1 was found
    QCheckBox* CheckBox2;       // convert .z64 and .n64 images to the unit's order
    TPanel* Panel6;
    TPanel* Panel5;
    TPanel* Panel4;
    TPanel* Panel3;
    THighlightLabel* label1; // "Close Prefs"
    TBevel* Bevel1;

protected:
    void FormActivate() override;
    void FormClose() override;
    void CheckBox1Click();
    void label1Click();

private:
    bool FLoading = true; // while the stored choices are put into the controls
    bool FListed = false; // the directory and port lists have been filled
    // The constructor's steps, in order.
    void MakeDirectoriesPage();
    void MakePrinterPage();
    void MakeFooter();
    // The names a screen reader gives the controls that show no caption of their own.
    void NameForAssistiveTools();
    void ConnectHandlers();
    void ShowStoredChoices(const TStoredPrefs& Stored);
    std::string FStartDirectory;
    void showEvent(QShowEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* E) override;
    void FillLists();
    // The chosen port to the settings. An address that names no port is refused
    // with an error when Report is set (the user finished typing), and left alone otherwise.
    void PortChosen(bool Report = false);
    void OtherPortShown();
    void CheckBox2Click();
    void DirectoryChosen();
};
