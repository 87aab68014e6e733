// SPDX-License-Identifier: MIT
#pragma once
// The catalogue grid of the main window.
#include <QAbstractTableModel>
#include <QAccessible>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TGridHeaderStrip;

// The grid's rows: three texts, the real name of the file and whether it could be read. A
// catalogue may hold a hundred thousand rows, so the texts are packed into a few large blocks
// instead of an object per cell.
class TGridRows : public QAbstractTableModel {
public:
    static constexpr int Columns = 3;
    using QAbstractTableModel::QAbstractTableModel;
    ~TGridRows() override;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    // DisplayRole: the text as drawn, a game name's NUL characters as blanks.
    QVariant data(const QModelIndex& Index, int Role) const override;
    // The header texts are row 0's. Their changes are not announced: the fixed row strip draws
    // them, and the table's own header, hidden under it, would only lay itself out again.
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

    void SetRowCount(int Rows); // rows taken away lose their texts
    QString Text(int Row, int Col) const;
    void SetText(int Row, int Col, const QString& Text);
    std::string RealName(int Row) const;
    void SetRealName(int Row, const std::string& Name);
    // Between the two, texts set are told to the views once, at the end, as one change of the
    // rows they were set in, instead of one change each.
    void HoldChanges();
    void ReleaseChanges();

private:
    struct TRow {
        char16_t* Cells[Columns] = {};
        char* Name = nullptr;
        std::uint32_t CellSizes[Columns] = {};
        std::uint32_t NameSize = 0;
    };
    // Grows by whole blocks; nothing is freed until the store is swapped for an empty one.
    class TStore {
    public:
        void* Take(std::size_t Bytes);
        void Swap(TStore& Other) noexcept;

    private:
        std::vector<std::unique_ptr<char[]>> FBlocks;
        char* FNext = nullptr;
        std::size_t FFree = 0;
    };
    std::vector<TRow> FRows;
    TStore FStore;
    bool FHolding = false;
    int FFirstHeld = -1, FLastHeld = -1; // the rows changed while held
    bool Valid(int Row, int Col = 0) const;
    // Room for Count elements of T in Slot, reusing its memory when the new value fits.
    template <class T>
    T* Place(T*& Slot, std::uint32_t& Size, const T* Data, std::size_t Count);
    void Compact();
};

// The catalogue grid: header row, one row per listed file, whole-row selection. Once it has a
// row below the header, exactly one row is selected, whatever the mouse or the keyboard does;
// it scrolls up and down only.
// Row 0 is the fixed header row; it is painted by a strip above the scrolling rows, so it
// stays in place while the body scrolls.
class TStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* Parent);
    int Row() const; // the selected row
    QString Cell(int Col, int Row) const;
    // The cell's text as drawn: a game name's NUL characters as blanks.
    QString ShownText(int Row, int Col) const;
    std::string RowFileName(int Row) const; // real name of the file the row shows
    // The row's real name, escaped as skarvello-cli list prints it, where it is not what the
    // file-name cell shows; empty where it is.
    QString RealNameTip(int Row) const;
    // A line about the row's file (its boot chip, say) that the file-name cell's tooltip and
    // description add. Note is asked for a row when that is first wanted after the row's file
    // was set, never by a rebuild; an empty line adds nothing.
    void SetRowNote(std::function<QString(int Row)> Note);
    // The file-name cell's description: the real name where it is hidden, and the row's note,
    // one a line.
    QString NameDescription(int Row) const;

    int rowCount() const;
    int columnCount() const;
    int currentRow() const;
    void setCurrentCell(int Row, int Col);

    void SetRowCount(int Rows);  // below 1 counts as 1
    void SetFixedRows(int Rows); // selects row 1 and scrolls to the top
    // The row shown at the top of the body.
    int TopRow() const;
    // Selects the row of the file RealName with the body scrolled to Top as far as that shows
    // the row; leaves the selection as it is where no row has that file.
    void SelectFile(const std::string& RealName, int Top);
    int FixedRows() const { return FFixedRows; }
    void SetCell(int Col, int Row, const QString& Text);
    void SetRowFileName(int Row, const std::string& RealName);
    // While a fill lasts, the cells set in it are shown and announced once, when it ends: a
    // rebuild sets every cell of a long catalogue while the grid is not painted.
    class TFill {
    public:
        explicit TFill(TStringGrid& Grid);
        ~TFill();
        TFill(const TFill&) = delete;
        TFill& operator=(const TFill&) = delete;

    private:
        TStringGrid& FGrid;
    };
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
    void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
    void updateGeometries() override;
    void scrollContentsBy(int Dx, int Dy) override;
    void paintEvent(QPaintEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    bool viewportEvent(QEvent* E) override;

private:
    TGridRows* FRows;
    TGridHeaderStrip* FHeader;
    int FFixedRows = 1;
    std::function<QString(int Row)> FRowNote;
    // Only the rows asked about, of a catalogue that may hold a hundred thousand.
    mutable std::unordered_map<int, QString> FNotes;
    QString RowNote(int Row) const;
    void PlaceHeader();
    void KeepOneRowSelected();
    void KeepTopRowWhole();
    // Tells a screen reader about a cell by its place in the grid's accessible table.
    void Announce(QAccessible::Event Event, const QModelIndex& Index);
};
