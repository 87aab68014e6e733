// SPDX-License-Identifier: MIT
#include "gridaccessible.h"
#include "controls/accessible.h"

#include <QHeaderView>
#include <QPointer>
#include <QWindow>

#include "stringgrid.h"

namespace {

// One cell, or with Row -1 one column header. Row counts the listed files: 0 is the grid row
// just below the fixed row. It reads the grid whenever asked, so it never shows old texts.
class TCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TCellAccessible(TStringGrid* Grid, int Row, int Column) : FGrid(Grid), FRow(Row), FColumn(Column) {}

    // FGrid is tested first because it turns null once the grid is destroyed, and GridRow() reads
    // through it. A header counts as grid row 0, so it is valid while the grid has any row at all.
    bool isValid() const override
    {
        return FGrid && FColumn >= 0 && FColumn < FGrid->columnCount() && FRow >= -1 &&
               GridRow() < FGrid->rowCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return FGrid ? QAccessible::queryAccessibleInterface(FGrid.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text Kind) const override
    {
        if (!isValid()) return {};
        // A header takes its text from grid row 0; GridRow() already counts past the fixed rows
        // for the others.
        const int Row = FRow < 0 ? 0 : GridRow();
        if (Kind == QAccessible::Name) return FGrid->ShownText(Row, FColumn);
        // The real name, where the capitals hide it, and what the tooltip adds.
        if (Kind == QAccessible::Description && FRow >= 0 && FColumn == 0) return FGrid->NameDescription(Row);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid()) return {};
        if (FRow < 0) {
            const QWidget* Strip = FGrid->FixedRowStrip();
            // The column's viewport position serves as an x within the strip, which holds as long
            // as the two share their left edge; childAt() relies on the same.
            const QRect R(FGrid->columnViewportPosition(FColumn), 0, FGrid->columnWidth(FColumn),
                          Strip->height());
            return {Strip->mapToGlobal(R.topLeft()), R.size()};
        }
        // visualRect() answers in viewport coordinates, so the viewport does the mapping, not the
        // grid, whose origin can differ by its frame.
        const QRect R = FGrid->visualRect(FGrid->model()->index(GridRow(), FColumn));
        return {FGrid->viewport()->mapToGlobal(R.topLeft()), R.size()};
    }

    QAccessible::Role role() const override
    {
        return FRow < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State S;
        if (!isValid()) {
            S.invalid = true;
            return S;
        }
        S.readOnly = true;
        // Headers stop here: they can be neither selected nor focused.
        if (FRow < 0) return S;
        S.selectable = S.focusable = true;
        S.selected = isSelected();
        S.focused = S.selected && FGrid->hasFocus();
        const QRect R = FGrid->visualRect(FGrid->model()->index(GridRow(), FColumn));
        // A row scrolled out of view still exists as a child, but is reported as not on screen.
        if (!FGrid->viewport()->rect().intersects(R)) S.invisible = S.offscreen = true;
        return S;
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TableCellInterface && FRow >= 0)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // Selection goes by whole rows, so every column of the grid's current row answers true.
    bool isSelected() const override { return isValid() && FRow >= 0 && FGrid->Row() == GridRow(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QAccessibleInterface* Table = table();
        // The first columnCount() children are the headers, so a column number is also its
        // header's child index.
        QAccessibleInterface* Header = Table ? Table->child(FColumn) : nullptr;
        return Header ? QList<QAccessibleInterface*>{Header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return FColumn; }
    int rowIndex() const override { return FRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    int Row() const { return FRow; }
    int Column() const { return FColumn; }

private:
    QPointer<TStringGrid> FGrid;
    int FRow, FColumn;
    // With one fixed row, FRow 0 is grid row 1. The caller must know that FGrid is not null.
    int GridRow() const { return FRow < 0 ? 0 : FRow + FGrid->FixedRows(); }
};

} // namespace

TGridAccessible::TGridAccessible(TStringGrid* Grid) : QAccessibleWidget(Grid, QAccessible::Table) {}

// The cells are registered with QAccessible, which would otherwise keep them after the table is
// gone.
TGridAccessible::~TGridAccessible() { ForgetCells(); }

TStringGrid* TGridAccessible::Grid() const { return static_cast<TStringGrid*>(widget()); }

void* TGridAccessible::interface_cast(QAccessible::InterfaceType Type)
{
    if (Type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

int TGridAccessible::columnCount() const { return Grid()->columnCount(); }

// Clamped so that a grid with fewer rows than its fixed ones counts as empty, not negative.
int TGridAccessible::rowCount() const { return std::max(Grid()->rowCount() - Grid()->FixedRows(), 0); }

// The extra row is the headers: 4 columns and 10 files make 44 children.
int TGridAccessible::childCount() const { return columnCount() * (rowCount() + 1); }

QAccessibleInterface* TGridAccessible::child(int Index) const
{
    const int Columns = columnCount();
    // This check also guards the division below: without columns childCount() is 0 and every index
    // is refused.
    if (Index < 0 || Index >= childCount()) return nullptr;
    // With 4 columns, index 9 gives 9 / 4 - 1 = row 1 and 9 % 4 = column 1; indexes 0 to 3 give
    // row -1, the headers.
    return Cell(Index / Columns - 1, Index % Columns);
}

int TGridAccessible::indexOfChild(const QAccessibleInterface* Child) const
{
    const auto* C = dynamic_cast<const TCellAccessible*>(Child);
    // A cell of another grid is no child of this one, though its row and column might fit.
    if (!C || C->table() != this) return -1;
    // The inverse of child(): row 1, column 1 of 4 columns is 2 * 4 + 1 = 9.
    return (C->Row() + 1) * columnCount() + C->Column();
}

int TGridAccessible::ChildIndex(int GridRow, int Column) const
{
    const int Row = GridRow - Grid()->FixedRows();
    // Fixed rows come out negative here, so this never yields a header's index.
    if (Row < 0 || Row >= rowCount() || Column < 0 || Column >= columnCount()) return -1;
    return (Row + 1) * columnCount() + Column;
}

QAccessibleInterface* TGridAccessible::childAt(int X, int Y) const
{
    const TStringGrid* G = Grid();
    const QPoint Global(X, Y);
    const QWidget* Strip = G->FixedRowStrip();
    const QPoint InStrip = Strip->mapFromGlobal(Global);
    // The strip is asked before the viewport, so where they overlap the header wins.
    if (Strip->rect().contains(InStrip)) {
        const int Column = G->columnAt(InStrip.x());
        return Column >= 0 ? Cell(-1, Column) : nullptr;
    }
    const QPoint InView = G->viewport()->mapFromGlobal(Global);
    if (!G->viewport()->rect().contains(InView)) return nullptr;
    const QModelIndex Index = G->indexAt(InView);
    // A point on a fixed row within the viewport gets -1 and so no child.
    const int I = Index.isValid() ? ChildIndex(Index.row(), Index.column()) : -1;
    return I >= 0 ? child(I) : nullptr;
}

QAccessibleInterface* TGridAccessible::cellAt(int Row, int Column) const
{
    // Row -1 is refused too: headers are reached through child() or childAt(), not as table cells.
    if (Row < 0 || Row >= rowCount() || Column < 0 || Column >= columnCount()) return nullptr;
    return Cell(Row, Column);
}

// Does no range check of its own, so callers pass only positions they have checked.
QAccessibleInterface* TGridAccessible::Cell(int Row, int Column) const
{
    const auto Key = std::pair(Row, Column);
    if (auto It = FCells.find(Key); It != FCells.end())
        if (QAccessibleInterface* Known = QAccessible::accessibleInterface(It->second)) return Known;
    auto* Made = new TCellAccessible(Grid(), Row, Column);
    FCells[Key] = QAccessible::registerAccessibleInterface(Made);
    return Made;
}

void TGridAccessible::ForgetCells()
{
    // The map is emptied before the first deletion, so no lookup can meet an id that is being
    // deleted.
    for (const auto& [Key, Id] : std::exchange(FCells, {})) QAccessible::deleteAccessibleInterface(Id);
}

QString TGridAccessible::columnDescription(int Column) const
{
    return Column >= 0 && Column < columnCount() ? Grid()->ShownText(0, Column) : QString();
}

int TGridAccessible::selectedRowCount() const { return int(selectedRows().size()); }

QList<int> TGridAccessible::selectedRows() const
{
    // A current row among the fixed ones, or none, falls outside the range and gives an empty
    // list.
    const int Row = Grid()->Row() - Grid()->FixedRows();
    return Row >= 0 && Row < rowCount() ? QList<int>{Row} : QList<int>{};
}

bool TGridAccessible::isRowSelected(int Row) const { return selectedRows().contains(Row); }

int TGridAccessible::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<QAccessibleInterface*> TGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> Cells;
    for (const int Row : selectedRows())
        for (int C = 0; C < columnCount(); ++C) Cells << Cell(Row, C);
    return Cells;
}

bool TGridAccessible::selectRow(int Row)
{
    if (Row < 0 || Row >= rowCount()) return false;
    TStringGrid* G = Grid();
    const int GridRow = Row + G->FixedRows();
    G->setCurrentCell(GridRow, 0);
    G->selectRow(GridRow);
    // The result is read back from the grid, so a move it did not make is reported as failed.
    return G->Row() == GridRow;
}

void TGridAccessible::modelChange(QAccessibleTableModelChangeEvent* Event)
{
    // A cell reads its texts as they are; only rows that come or go change what a cell is.
    if (Event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) ForgetCells();
}

void InstallGridAccessibleFactory()
{
    InstallAccessibleInterface<TStringGrid, TGridAccessible>();
}
