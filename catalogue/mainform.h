#pragma once
// TFMain: the main window: browsing controls, the image catalogue grid, the status bar.
#include <QProgressBar>
#include <QTableWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/gdsend.h"
#include "frontend/bevel.h"
#include "frontend/form.h"
#include "rebuild.h"
#include "ui/browse.h"
#include "ui/speedbutton.h"
#include "ui/titlebar.h"

// Five panels: activity, progress bar, percentage, timing, file count. Repainted by Update().
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* Parent);
    void SetPanelText(int Index, const QString& Text);
    QString PanelText(int Index) const;
    QRect PanelRect(int Index) const;

    static constexpr int PanelCount = 5;
    static constexpr std::array<int, PanelCount> PanelWidths{150, 240, 40, 70, 50};

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::array<QString, PanelCount> FTexts;
};

class TGridHeaderStrip;

// The catalogue grid: header row, one row per listed file, whole-row selection.
// Row 0 is the fixed header row; it is painted by a strip above the scrolling rows, so it
// stays in place while the body scrolls.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* Parent);
    int Row() const; // the selected row
    QString Cell(int Col, int Row) const;
    std::string RowFileName(int Row) const; // real name of the file the row shows

    void SetRowCount(int Rows);  // below 1 counts as 1
    void SetFixedRows(int Rows); // selects row 1 and scrolls to the top
    void SetCell(int Col, int Row, const QString& Text);
    void SetRowFileName(int Row, const std::string& RealName);
    void SetDefaultRowHeight(int Height);
    int DefaultRowHeight() const;
    void SetColWidth(int Col, int Width);
    int ColWidth(int Col) const;
    // The widget that paints the fixed row above the body.
    QWidget* FixedRowStrip() const;

private:
    TGridHeaderStrip* FHeader;
    std::vector<std::string> FRowFileNames;
    int FFixedRows = 1;
    void PlaceHeader();
};

class TFMain : public TForm, public TCatalogueView {
    Q_OBJECT
public:
    // PortIO: the printer port (or the simulated unit) that GameDoctor1 talks to; not owned.
    explicit TFMain(TPortIO& PortIO, QWidget* Parent = nullptr);
    ~TFMain() override;

    TGameDoctor GameDoctor1;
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

    std::string DirectoryPrefix() const;
    // The directory the file list shows.
    std::string Directory() const;
    void ReadFileInformation();
    void GameDoctor1Progress(TGameDoctorAction Action, std::string FileName, std::uint8_t FileNumber,
                             std::uint8_t Progress);

    // Runs after every delivery, whether it succeeded or failed (used by --simulate).
    std::function<void()> OnDelivered;

    // View operations of the catalogue rebuild, on the window's controls.
    void SetPanelText(int Index, const QString& Text) override;
    void UpdateStatusBar() override;
    void SetProgressMax(std::uint16_t Value) override;
    void SetProgressPosition(std::uint16_t Value) override;
    std::uint16_t ProgressPosition() const override;
    void SetRowCount(int Rows) override;
    void SetFixedRows(int Rows) override;
    void SetCell(int Col, int Row, const QString& Text) override;
    void SetRowFileName(int Row, const std::string& RealName) override;
    int FileCount() const override;
    std::string FileItem(int Index) const override;
    std::string FileListDirectory() const override;
    int ClockSeconds() override;

protected:
    void FormActivate() override;
    void DirectoryListBox1Change();
    void DriveComboBox1Change();
    void FileListBox1Change();
    void SpeedButton1Click();
    // Panel1, DirectoryListBox1, StringGrid1 and StatusBar1 share one handler: close the menu.
    void SurfaceMouseMove();

    void showEvent(QShowEvent* E) override;
    void changeEvent(QEvent* E) override;
    void paintEvent(QPaintEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::unique_ptr<TFileListBox> FFileList;
    bool FSettled = false;
    QList<QObject*> FMenuSurfaces;
    void Settle();
};
