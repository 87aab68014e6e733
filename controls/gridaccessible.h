// SPDX-License-Identifier: MIT
#pragma once
// What a screen reader sees of the catalogue grid: a table whose column headers are the fixed
// row's texts and whose rows are the listed files, the fixed row not among them.
#include <QAccessibleWidget>
#include <map>
#include <utility>

class TStringGrid;

class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TGridAccessible(TStringGrid* Grid);
    ~TGridAccessible() override;

    void* interface_cast(QAccessible::InterfaceType Type) override;
    // Children: the column headers, then the cells row by row.
    int childCount() const override;
    QAccessibleInterface* child(int Index) const override;
    int indexOfChild(const QAccessibleInterface* Child) const override;
    QAccessibleInterface* childAt(int X, int Y) const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int Row, int Column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int Column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int Row) const override;
    bool selectRow(int Row) override;
    bool selectColumn(int) override { return false; }
    // One row is always selected: it can only be replaced by another.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* Event) override;

    // The index among the children of the cell that shows a grid row's column; -1 for none.
    int ChildIndex(int GridRow, int Column) const;
    TStringGrid* Grid() const;

private:
    // Cells are made when first asked for and kept until the rows change; Row -1 is the header.
    mutable std::map<std::pair<int, int>, QAccessible::Id> FCells;
    QAccessibleInterface* Cell(int Row, int Column) const;
    void ForgetCells();
};

// Gives the grid its table; installed once, by the first grid made.
void InstallGridAccessibleFactory();
