// SPDX-License-Identifier: MIT
#include "stringgrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "frontend/bevel.h"
#include "frontend/theme.h"

// Game names may hold NUL characters; they show as blanks.
class TGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base fills Option from the model first; the changes made after it affect only the
    // drawing, and the item keeps its text.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->text.replace(QChar(0), QLatin1Char(' '));
        // The grid frames the whole focused row itself.
        Option->state &= ~QStyle::State_HasFocus;
    }
};

// Row 0, the fixed header row: it stays above the scrolling rows. It covers the table's own
// header, which is kept only to reserve the row's height above the body.
class TGridHeaderStrip : public QWidget {
public:
    // Runs from TStringGrid's initialiser list, when its QTableWidget base is complete and the
    // horizontal header already exists. The strip is that header's child and watches it for
    // resizes.
    explicit TGridHeaderStrip(TStringGrid* Grid) : QWidget(Grid->horizontalHeader()), FGrid(Grid)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        // The strip takes the header's full size at each resize; the event then goes on to the
        // header itself.
        if (E->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter G(this);
        G.fillRect(rect(), clWindow());
        G.setFont(FGrid->font());
        for (int C = 0; C < FGrid->columnCount(); ++C) {
            // Positions and widths are read from the body's columns, so each caption stays above
            // its cells.
            const QRect R(FGrid->columnViewportPosition(C), 0, FGrid->columnWidth(C), height());
            G.fillRect(R, clActiveBorder());
            QRect Edge = R;
            Frame3D(G, Edge, clBtnHighlight(), clBtnShadow());
            G.setPen(clWindowText());
            G.drawText(R.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       FGrid->ShownText(0, C));
        }
    }

private:
    TStringGrid* FGrid;
};

// FHeader has to exist before the body runs, because SetDefaultRowHeight calls PlaceHeader, which
// uses it.
TStringGrid::TStringGrid(QWidget* Parent) : QTableWidget(Parent), FHeader(new TGridHeaderStrip(this))
{
    setItemDelegate(new TGridDelegate(this));
    verticalHeader()->hide();
    // Qt's own minimum depends on style and font and could keep sections larger than the sizes
    // asked for.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    setShowGrid(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setColumnCount(3);
    setRowCount(10);
    // FRowFileNames has one entry per table row, the header row included; SetRowCount keeps the
    // two lengths equal.
    FRowFileNames.resize(10);
    for (int C = 0; C < 3; ++C) setColumnWidth(C, 100);
    SetDefaultRowHeight(20);
    // Row 0 still holds the header texts, but the strip paints them, so the body must not show the
    // row a second time.
    setRowHidden(0, true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FHeader, qOverload<>(&QWidget::update));
}

void TStringGrid::PlaceHeader()
{
    // This height reserves the room above the body, and the strip follows it through its event
    // filter.
    horizontalHeader()->setFixedHeight(DefaultRowHeight());
    FHeader->update();
}

// The selection counts before the current cell, since a drag can move it first. With neither, the
// first body row is returned even if the table has no such row, so callers must check the result
// against rowCount().
int TStringGrid::Row() const
{
    const QModelIndexList Selected = selectionModel()->selectedRows();
    if (!Selected.isEmpty()) return Selected.first().row();
    const int R = currentRow();
    return R < 0 ? FFixedRows : R;
}

QModelIndex TStringGrid::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    const int First = FFixedRows, Last = rowCount() - 1;
    if (Last < First) return {};
    // Row() can fall back to a current cell in a hidden fixed row; the clamp brings it into the
    // body.
    const int Current = std::clamp(Row(), First, Last);
    int Target = Current;
    // The row is the selection: sideways keys move between rows, Home and End go to the
    // first and the last row.
    switch (Action) {
    case MoveUp:
    case MoveLeft: Target = Current - 1; break;
    case MoveDown:
    case MoveRight: Target = Current + 1; break;
    case MoveHome: Target = First; break;
    case MoveEnd: Target = Last; break;
    case MovePageUp:
    case MovePageDown: {
        // The base works out how many rows a page holds. Only its row is used, and an invalid
        // answer leaves the cursor where it is.
        const QModelIndex Paged = QTableWidget::moveCursor(Action, Modifiers);
        if (Paged.isValid()) Target = Paged.row();
        break;
    }
    default: break;
    }
    // A step past either end stays on the end row: with body rows 1 to 9, Up from row 1 aims at 0
    // and comes back as 1.
    return model()->index(std::clamp(Target, First, Last), 0);
}

QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex& Index,
                                                                  const QEvent* Event) const
{
    // No toggling, extending or clearing: a press, a drag or a key selects the row it reaches.
    if (!Index.isValid() || Index.row() < FFixedRows) return QItemSelectionModel::NoUpdate;
    // The press or the drag has already chosen the row, so the release changes nothing.
    if (Event && Event->type() == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// Selecting a row in KeepOneRowSelected comes back through here; the second pass finds a row
// selected, so the recursion ends.
void TStringGrid::selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected)
{
    QTableWidget::selectionChanged(Selected, Deselected);
    KeepOneRowSelected();
}

void TStringGrid::KeepOneRowSelected()
{
    if (rowCount() <= FFixedRows) return;
    const QModelIndexList Rows = selectionModel()->selectedRows();
    const int Current = currentRow();
    if (Rows.isEmpty()) {
        // The current row may be -1 or a fixed row, neither of which can be selected; the first
        // body row is taken then.
        selectRow(Current >= FFixedRows ? Current : FFixedRows);
    } else if (Rows.first().row() != Current) {
        // A drag moves the selection without the current cell; the two go together here.
        selectionModel()->setCurrentIndex(model()->index(Rows.first().row(), 0),
                                          QItemSelectionModel::NoUpdate);
    }
}

void TStringGrid::updateGeometries()
{
    QTableWidget::updateGeometries();
    // The base computes a new range at each layout, so this must follow it. With a range left, the
    // grid could still scroll sideways although the bar is hidden.
    horizontalScrollBar()->setRange(0, 0);
    KeepTopRowWhole();
}

void TStringGrid::scrollContentsBy(int Dx, int Dy)
{
    QTableWidget::scrollContentsBy(Dx, Dy);
    // The base has just moved the rows, so the alignment can only be corrected after it.
    KeepTopRowWhole();
}

void TStringGrid::KeepTopRowWhole()
{
    // Scrolled to the end, the table puts the last row against the bottom edge, which leaves a
    // part of a row under the fixed row; the top row stays whole instead, the gap goes below.
    const QScrollBar* Bar = verticalScrollBar();
    // Before the end of the range the top row is already whole, and a maximum of 0 means that
    // nothing scrolls.
    if (verticalScrollMode() != ScrollPerItem || Bar->maximum() <= 0 || Bar->value() != Bar->maximum())
        return;
    const int Offset = verticalHeader()->offset();
    // When scrolling per item, the bar's value counts visible rows, so it names the row that
    // belongs at the top edge.
    verticalHeader()->setOffsetToSectionPosition(Bar->value());
    if (verticalHeader()->offset() != Offset) viewport()->update();
}

void TStringGrid::paintEvent(QPaintEvent* E)
{
    // The rows are painted first, so that the focus frame lies over them.
    QTableWidget::paintEvent(E);
    const int R = Row();
    if (!hasFocus() || R < FFixedRows || R >= rowCount()) return;
    const int Left = columnViewportPosition(0);
    const int Last = columnCount() - 1;
    // The frame ends with the last column or at the viewport's edge, whichever comes first.
    const int Right = std::min(columnViewportPosition(Last) + columnWidth(Last), viewport()->width());
    QStyleOptionFocusRect Focus;
    Focus.initFrom(this);
    Focus.rect = QRect(Left, rowViewportPosition(R), Right - Left, rowHeight(R));
    Focus.backgroundColor = palette().color(QPalette::Highlight);
    QPainter G(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &G, this);
}

void TStringGrid::focusInEvent(QFocusEvent* E)
{
    QTableWidget::focusInEvent(E);
    // The focus frame spans the whole row and is drawn only with focus, so a change of focus
    // repaints more than the current cell.
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* E)
{
    QTableWidget::focusOutEvent(E);
    viewport()->update();
}

QString TStringGrid::ShownText(int Row, int Col) const
{
    // Cell takes the column first, the reverse of this method's order. It returns a copy, so the
    // stored text keeps its NUL characters.
    return Cell(Col, Row).replace(QChar(0), QLatin1Char(' '));
}

bool TStringGrid::viewportEvent(QEvent* E)
{
    if (E->type() != QEvent::ToolTip) return QTableWidget::viewportEvent(E);
    // A text cut by its column (an error row's message) can still be read in full.
    const auto* Help = static_cast<QHelpEvent*>(E);
    const QModelIndex Index = indexAt(Help->pos());
    const QString Text = Index.isValid() ? ShownText(Index.row(), Index.column()) : QString();
    // Cut to the viewport, so that a cell running past the window's edge also counts as not fully
    // shown.
    const QRect Shown = visualRect(Index) & viewport()->rect();
    const int Margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // The margins stand for the space beside the text: with a metric of 2 they are 6, so a
    // 95-pixel text in a 100-pixel cell gets a tip.
    if (!Text.isEmpty() && fontMetrics().horizontalAdvance(Text.trimmed()) + Margins > Shown.width()) {
        QToolTip::showText(Help->globalPos(), Text.trimmed(), viewport(), Shown);
    } else {
        QToolTip::hideText();
        E->ignore();
    }
    return true;
}

QString TStringGrid::Cell(int Col, int Row) const
{
    const QTableWidgetItem* I = item(Row, Col);
    // A cell that was never filled has no item and reads as an empty text.
    return I ? I->text() : QString();
}

std::string TStringGrid::RowFileName(int Row) const
{
    return Row >= 0 && std::size_t(Row) < FRowFileNames.size() ? FRowFileNames[std::size_t(Row)]
                                                               : std::string();
}

void TStringGrid::SetRowCount(int Rows)
{
    // The header row always remains; with a count of 1 the body is empty.
    Rows = std::max(Rows, 1);
    setRowCount(Rows);
    FRowFileNames.resize(std::size_t(Rows));
}

void TStringGrid::SetFixedRows(int Rows)
{
    FFixedRows = std::max(Rows, 0);
    // Rows from FFixedRows on are shown again, so lowering the count brings back rows hidden
    // earlier.
    for (int R = 0; R < rowCount(); ++R) setRowHidden(R, R < FFixedRows);
    if (FFixedRows < rowCount()) {
        setCurrentCell(FFixedRows, 0);
        selectRow(FFixedRows);
    }
    scrollToTop();
    FHeader->update();
}

void TStringGrid::SetCell(int Col, int Row, const QString& Text)
{
    if (Row < 0 || Row >= rowCount() || Col < 0 || Col >= columnCount()) return;
    if (QTableWidgetItem* I = item(Row, Col)) {
        I->setText(Text);
    } else {
        // Items are made on first use, and setItem hands the new one to the table, which deletes
        // it.
        I = new QTableWidgetItem(Text);
        I->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(Row, Col, I);
    }
    // The body hides the fixed rows, so a change there shows only once the strip is repainted.
    if (Row < FFixedRows) FHeader->update();
}

void TStringGrid::SetRowFileName(int Row, const std::string& RealName)
{
    // A name for a row outside the table is dropped, so SetRowCount has to come before the names.
    if (Row >= 0 && std::size_t(Row) < FRowFileNames.size()) FRowFileNames[std::size_t(Row)] = RealName;
}

void TStringGrid::SetDefaultRowHeight(int Height)
{
    verticalHeader()->setDefaultSectionSize(Height);
    // PlaceHeader reads the default height back, so it has to follow the new setting.
    PlaceHeader();
}

int TStringGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TStringGrid::SetColWidth(int Col, int Width)
{
    setColumnWidth(Col, Width);
    // The strip draws with the body's column widths, so it is repainted whenever one is set here.
    FHeader->update();
}

QWidget* TStringGrid::FixedRowStrip() const { return FHeader; }

int TStringGrid::ColWidth(int Col) const { return columnWidth(Col); }
