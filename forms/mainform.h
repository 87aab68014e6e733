// SPDX-License-Identifier: MIT
#pragma once
// TFMain: the main window: browsing controls, the image catalogue grid, the status bar.
#include <memory>
#include <string>

#include "device/progress.h"
#include "controls/bevel.h"
#include "framework/form.h"
#include "catalogue/rebuild.h"
#include "controls/browse.h"
#include "framework/framepacer.h"
#include "controls/speedbutton.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/titlebar.h"

class TFMain : public TForm, public TCatalogueView {
    Q_OBJECT
public:
    // StartDirectory: where the browsing controls settle when the window is first shown;
    // empty for the process's current directory.
    explicit TFMain(std::string StartDirectory = {}, QWidget* Parent = nullptr);
    ~TFMain() override;

    TTitleBar* CaptionControl1 = nullptr;
    QWidget* ClientArea = nullptr; // the 609 × 398 client area below the title bar
    TPanel* Panel1 = nullptr;
    TBevel* Bevel5 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TDirectoryListBox* DirectoryListBox1 = nullptr;
    TStringGrid* StringGrid1 = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;
    TFilterComboBox* FilterComboBox1 = nullptr;
    TFileListBox* FileListBox1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    static constexpr int BorderWidth = 3;
    static constexpr int CaptionHeight = 18;
    static constexpr int ClientTop = BorderWidth + CaptionHeight + 1;
    static constexpr int ClientWidth = 609;
    static constexpr int ClientHeight = 398;

    // Whether the browsing controls have settled on the start-up directory, which happens once
    // the window has first been painted.
    bool Settled() const { return FSettled; }

    // Whether .z64 and .n64 images show their game names: they do when the preference sends
    // them in the unit's order. A change shows with the next listing.
    bool ConvertedNames = false;
    // Reads the current directory again, as F5 does: the tree's subdirectories and the
    // catalogue, the selected file's row selected again where the file is still listed.
    void Refresh();

    std::string DirectoryPrefix() const;
    // The directory the file list shows.
    std::string Directory() const;
    // The catalogue of the file list's directory and names, rebuilt in the grid.
    void ReadFileInformation();
    // The selected row's file, as the directory names it (the cell shows it in capitals, which
    // on a file system that tells case apart may name another file or none), and as its cell
    // shows it; empty when no file's row is selected.
    std::string SelectedFileName() const;
    QString SelectedFileText() const;
    // A delivery of the file whose cell shows FileText begins, or has ended well: the status
    // bar's texts and the progress bar, painted at once.
    void DeliveryBegins(const QString& FileText);
    void DeliveryDone();
    // A delivery failed or was stopped: a screen reader is told, the status bar kept as it is.
    void DeliveryFailed(bool Stopped);
    // A delivery's progress event: the progress bar and the percent panel.
    void GameDoctor1Progress(TGameDoctorAction Action, std::string FileName, std::uint8_t FileNumber,
                             std::uint8_t Progress);

    // View operations of the catalogue rebuild, on the window's controls.
    void SetPanelText(int Index, const QString& Text) override;
    // At most once per display frame; a text held back is painted by the next frame or when
    // the event loop runs. Long work gets its turn to keep the window alive with a frame too.
    void UpdateStatusBar() override;
    bool TakeStatusBarFrame() override;
    void SetProgressMax(std::uint16_t Value) override;
    void SetProgressPosition(std::uint16_t Value) override;
    std::uint16_t ProgressPosition() const override;
    void SetRowCount(int Rows) override;
    void SetFixedRows(int Rows) override;
    void SetCell(int Col, int Row, const QString& Text) override;
    void SetRowFileName(int Row, const std::string& RealName) override;
    int ClockSeconds() override;

protected:
    void FormActivate() override;
    void DirectoryListBox1Change();
    void DriveComboBox1Change();
    void FileListBox1Change();
    void SpeedButton1Click();
    void MenuFromKeyboard();
    // Panel1, DirectoryListBox1, StringGrid1 and StatusBar1 share one handler: close the menu.
    void SurfaceMouseMove();

    void showEvent(QShowEvent* E) override;
    void changeEvent(QEvent* E) override;
    void paintEvent(QPaintEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::unique_ptr<TFileListBox> FFileList;
    TFramePacer FStatusPacer;
    // The frame TakeStatusBarFrame took or not, which the next UpdateStatusBar goes by.
    bool FFrameAsked = false, FFrameTaken = false;
    // While a rebuild runs, the bar's position is kept here and shown once per frame.
    bool FProgressHeld = false;
    std::uint16_t FHeldPosition = 0;
    void ShowProgress(std::uint16_t Value);
    std::string FStartDirectory;
    bool FSettled = false;
    bool FSettlePending = false;
    QList<QObject*> FMenuSurfaces;
    void Settle();
    // Tells a screen reader how long work ended: Outcome, then the activity panel's text and
    // panel Detail's, as the status bar shows them.
    void AnnounceEnd(const QString& Outcome, int Detail, bool Urgent);
    // The constructor's steps.
    void MakeControls();
    void SetKeyboardOrder();
    void LinkBrowsingControls();
    void ConnectHandlers();
    void WatchMenuSurfaces();
    // The names a screen reader gives the controls that show no caption of their own.
    void NameForAssistiveTools();
    // What the file-name tooltip adds about the row's image: its boot chip and checksum.
    QString BootNote(int Row) const;
};
