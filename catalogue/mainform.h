#pragma once
// TFMain: the main window: browsing controls, the image catalogue grid, the status bar.
#include <QProgressBar>
#include <QTableWidget>
#include <functional>
#include <string>

#include "device/gdsend.h"
#include "frontend/form.h"
#include "rebuild.h"

// Five panels: activity, progress bar, percentage, timing, file count. Repainted by Update().
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* Parent);
    void SetPanelText(int Index, const QString& Text);
    QString PanelText(int Index) const;
    QRect PanelRect(int Index) const;
};

// The catalogue grid: header row, one row per listed file, whole-row selection.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* Parent);
    int Row() const;                              // the selected row
    QString Cell(int Col, int Row) const;
    std::string RowFileName(int Row) const;       // real name of the file the row shows
};

class TFMain : public TForm, public TCatalogueView {
    Q_OBJECT
public:
    // PortIO: the printer port (or the simulated unit) that GameDoctor1 talks to; not owned.
    explicit TFMain(TPortIO& PortIO, QWidget* Parent = nullptr);

    TGameDoctor GameDoctor1;
    TStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TStringGrid* StringGrid1 = nullptr;

    std::string DirectoryPrefix() const;
    void ReadFileInformation();
    void GameDoctor1Progress(TGameDoctorAction Action, std::string FileName,
                             std::uint8_t FileNumber, std::uint8_t Progress);

    // Runs after every delivery, whether it succeeded or failed (used by --simulate).
    std::function<void()> OnDelivered;
};
