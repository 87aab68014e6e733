// SPDX-License-Identifier: MIT
#pragma once
// The catalogue grid of the main window.
#include <QTableWidget>
#include <string>
#include <vector>

class TGridHeaderStrip;

// The catalogue grid: header row, one row per listed file, whole-row selection. Once it has a
// row below the header, exactly one row is selected, whatever the mouse or the keyboard does;
// it scrolls up and down only.
// Row 0 is the fixed header row; it is painted by a strip above the scrolling rows, so it
// stays in place while the body scrolls.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* Parent);
    int Row() const; // the selected row
    QString Cell(int Col, int Row) const;
    // The cell's text as drawn: a game name's NUL characters as blanks.
    QString ShownText(int Row, int Col) const;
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

protected:
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& Index,
                                                         const QEvent* Event) const override;
    void selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) override;
    void updateGeometries() override;
    void scrollContentsBy(int Dx, int Dy) override;
    void paintEvent(QPaintEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    bool viewportEvent(QEvent* E) override;

private:
    TGridHeaderStrip* FHeader;
    std::vector<std::string> FRowFileNames;
    int FFixedRows = 1;
    void PlaceHeader();
    void KeepOneRowSelected();
    void KeepTopRowWhole();
};
