// SPDX-License-Identifier: MIT
#include "stringgrid.h"

#include "gridaccessible.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cstring>

#include "base/escape.h"
#include "controls/bevel.h"
#include "controls/theme.h"

namespace {

// The grid frames the whole focused row itself.
class TGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        // With this state left on, the style would also draw a frame around the one current cell,
        // inside the row frame that TStringGrid::paintEvent draws.
        Option->state &= ~QStyle::State_HasFocus;
    }
};

// Text is taken by value, so the caller's string keeps its NULs. Each is replaced one for one,
// which leaves the length and all positions unchanged.
QString Shown(QString Text) { return Text.replace(QChar(0), QLatin1Char(' ')); }

// A tooltip is cut by the screen's edge, and a name has no blanks to wrap at: each text is
// broken into lines that fit Width, never inside a character, and starts a line of its own. Qt
// would read a first line that looks like markup as rich text, so such a text goes as rich text
// with the markup escaped.
QString TipFitting(const QStringList& Texts, int Width)
{
    const QFontMetrics Metrics(QToolTip::font());
    QStringList Lines;
    for (const QString& Text : Texts) {
        Lines << QString();
        for (qsizetype I = 0; I < Text.size();) {
            const qsizetype Length = Text[I].isHighSurrogate() && I + 1 < Text.size() ? 2 : 1;
            const QString Piece = Text.mid(I, Length);
            if (!Lines.last().isEmpty() && Metrics.horizontalAdvance(Lines.last() + Piece) > Width)
                Lines << QString();
            Lines.last() += Piece;
            I += Length;
        }
    }
    QString Plain = Lines.join(QLatin1Char('\n'));
    if (!Qt::mightBeRichText(Plain)) return Plain;
    for (QString& Line : Lines) Line = Line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + Lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

} // namespace

// ---- rows

TGridRows::~TGridRows() = default;

// Hands out uninitialised memory that stays at its address as long as the store holds its blocks.
// There is no way to give back a single piece; TGridRows::Compact recovers the gaps.
void* TGridRows::TStore::Take(std::size_t Bytes)
{
    constexpr std::size_t BlockSize = std::size_t(64) << 10;
    // Names are bytes and may have an odd length: 5 bytes take 6, so that a cell text placed after
    // them starts at an even address.
    Bytes = (Bytes + 1) & ~std::size_t(1); // keeps every text on a char16_t boundary
    if (Bytes > FFree) {
        // A long text gets a block of its own, so that the current one is not left half empty.
        if (Bytes > BlockSize / 4) {
            // FNext and FFree stay as they are, so later short texts go on filling the current
            // block although it is no longer the last in FBlocks. The limit is 16384 bytes.
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(Bytes));
            return FBlocks.back().get();
        }
        // The rest of the current block is given up. It is less than 16384 bytes, since a request
        // of at most that size did not fit into it.
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
        FNext = FBlocks.back().get();
        FFree = BlockSize;
    }
    void* Taken = FNext;
    FNext += Bytes;
    FFree -= Bytes;
    return Taken;
}

// Only the ownership of the blocks changes hands, the bytes stay put, so pointers into either
// store remain valid.
void TGridRows::TStore::Swap(TStore& Other) noexcept
{
    FBlocks.swap(Other.FBlocks);
    std::swap(FNext, Other.FNext);
    std::swap(FFree, Other.FFree);
}

// Guards each access to FRows by row and column. The sign is tested before the cast, which would
// turn -1 into a huge index.
bool TGridRows::Valid(int Row, int Col) const
{
    return Row >= 0 && std::size_t(Row) < FRows.size() && Col >= 0 && Col < Columns;
}

// Writes a value into the store and sets Slot and Size to match. Size is the current length, not
// the room once taken: after 6 elements and then 3, a value of 5 takes new memory. Data must not
// overlap the target, because memcpy does the copying.
template <class T>
T* TGridRows::Place(T*& Slot, std::uint32_t& Size, const T* Data, std::size_t Count)
{
    // The test for a null Slot is needed by Compact, which clears the pointer but leaves the size:
    // Count then equals Size, and without the test the copy would go to a null address.
    if (Count > Size || !Slot) Slot = Count ? static_cast<T*>(FStore.Take(Count * sizeof(T))) : nullptr;
    if (Count) std::memcpy(Slot, Data, Count * sizeof(T));
    Size = std::uint32_t(Count);
    return Slot;
}

void TGridRows::Compact()
{
    // Texts replaced or dropped with their rows leave gaps; the rows still held move to a
    // fresh store, so a shorter catalogue gives its memory back.
    TStore Old;
    // FStore is now empty, and Old owns the blocks that the rows still point into. Old frees them
    // when it goes out of scope, after every text has been copied.
    Old.Swap(FStore);
    for (TRow& R : FRows) {
        for (int C = 0; C < Columns; ++C) {
            const char16_t* From = R.Cells[C];
            // Cleared so that Place takes room in the new store instead of copying the text onto
            // itself in the old one.
            R.Cells[C] = nullptr;
            Place(R.Cells[C], R.CellSizes[C], From, R.CellSizes[C]);
        }
        const char* From = R.Name;
        R.Name = nullptr;
        Place(R.Name, R.NameSize, From, R.NameSize);
    }
}

// An index with a valid parent has no rows, as a flat table must answer; otherwise each cell would
// seem to have children.
int TGridRows::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(FRows.size()); }

int TGridRows::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Columns; }

QVariant TGridRows::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || !Valid(Index.row(), Index.column())) return {};
    if (Role == Qt::DisplayRole) return Shown(Text(Index.row(), Index.column()));
    // The stored text with its NULs, unlike DisplayRole.
    if (Role == Qt::EditRole) return Text(Index.row(), Index.column());
    return {};
}

QVariant TGridRows::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Valid(0, Section))
        return Shown(Text(0, Section));
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

Qt::ItemFlags TGridRows::flags(const QModelIndex& Index) const
{
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Negative counts become 0, and an unchanged count tells the views nothing. Going from 10 rows to
// 4 announces the removal of rows 4 to 9; going back announces their insertion.
void TGridRows::SetRowCount(int Rows)
{
    const int Old = rowCount();
    Rows = std::max(Rows, 0);
    if (Rows < Old) {
        // The views must hear of the removal before FRows shrinks and again after it, so the
        // change stays between begin and end.
        beginRemoveRows({}, Rows, Old - 1);
        FRows.resize(std::size_t(Rows));
        FRows.shrink_to_fit();
        // Comes after the resize, so that only the texts of the remaining rows are copied.
        Compact();
        endRemoveRows();
    } else if (Rows > Old) {
        beginInsertRows({}, Old, Rows - 1);
        // New rows have null pointers and zero sizes, which read as empty texts and take nothing
        // from the store.
        FRows.resize(std::size_t(Rows));
        endInsertRows();
    }
}

QString TGridRows::Text(int Row, int Col) const
{
    if (!Valid(Row, Col)) return {};
    const TRow& R = FRows[std::size_t(Row)];
    // The length is passed explicitly, so a text with NULs inside comes back whole. The result is
    // a copy and outlives a later Compact.
    return QString(reinterpret_cast<const QChar*>(R.Cells[Col]), qsizetype(R.CellSizes[Col]));
}

void TGridRows::SetText(int Row, int Col, const QString& Text)
{
    if (!Valid(Row, Col)) return;
    TRow& R = FRows[std::size_t(Row)];
    Place(R.Cells[Col], R.CellSizes[Col], reinterpret_cast<const char16_t*>(Text.utf16()),
          std::size_t(Text.size()));
    if (FHolding) {
        // A first row of -1 means that nothing is held yet. Setting rows 7, 3 and 5 leaves the
        // range 3 to 7, and row 4 is then announced with them though it did not change.
        FFirstHeld = FFirstHeld < 0 ? Row : std::min(FFirstHeld, Row);
        FLastHeld = std::max(FLastHeld, Row);
        return;
    }
    const QModelIndex Changed = index(Row, Col);
    emit dataChanged(Changed, Changed, {Qt::DisplayRole, Qt::EditRole});
}

void TGridRows::HoldChanges() { FHolding = true; }

void TGridRows::ReleaseChanges()
{
    FHolding = false;
    // Rows may have been removed during the hold. With rows 2 to 9 held and 5 rows left, 2 to 4
    // are announced; had the first held row been 6, nothing would be.
    const int Last = std::min(FLastHeld, rowCount() - 1);
    if (FFirstHeld >= 0 && FFirstHeld <= Last)
        emit dataChanged(index(FFirstHeld, 0), index(Last, Columns - 1), {Qt::DisplayRole, Qt::EditRole});
    FFirstHeld = FLastHeld = -1;
}

std::string TGridRows::RealName(int Row) const
{
    if (!Valid(Row)) return {};
    const TRow& R = FRows[std::size_t(Row)];
    return std::string(R.Name, R.NameSize);
}

// Sends no dataChanged, because data() gives out neither the name nor the error mark.
void TGridRows::SetRealName(int Row, const std::string& Name)
{
    if (!Valid(Row)) return;
    TRow& R = FRows[std::size_t(Row)];
    Place(R.Name, R.NameSize, Name.data(), Name.size());
}


// ---- the grid

// Row 0, the fixed header row: it stays above the scrolling rows. It covers the table's own
// header, which is kept only to reserve the row's height above the body.
class TGridHeaderStrip : public QWidget {
public:
    explicit TGridHeaderStrip(TStringGrid* Grid) : QWidget(Grid->horizontalHeader()), FGrid(Grid)
    {
        // Qt does not clear the background for this widget, so paintEvent has to fill all of it,
        // including the part right of the last column.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The strip is a plain child of the header and in no layout, so it learns of the header's
        // new size only through this filter.
        parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter G(this);
        G.fillRect(rect(), clWindow());
        G.setFont(FGrid->font());
        for (int C = 0; C < FGrid->columnCount(); ++C) {
            const QRect R(FGrid->columnViewportPosition(C), 0, FGrid->columnWidth(C), height());
            G.fillRect(R, clActiveBorder());
            // The frame is drawn with a copy, so R still describes the whole cell when the text is
            // placed.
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

// The model and the strip are made before the body runs; the strip can attach itself to the
// horizontal header because the QTableView base has already built it. Column widths and the hidden
// row are set after the model, since a header has no sections without one.
TStringGrid::TStringGrid(QWidget* Parent)
    : QTableView(Parent), FRows(new TGridRows(this)), FHeader(new TGridHeaderStrip(this))
{
    InstallGridAccessibleFactory();
    setModel(FRows);
    setItemDelegate(new TGridDelegate(this));
    verticalHeader()->hide();
    // Otherwise the header's default minimum, which depends on the style and font, could keep a
    // column wider, or a row taller, than asked for.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    setShowGrid(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    // Tab then leaves the grid instead of moving from cell to cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    FRows->SetRowCount(10);
    for (int C = 0; C < 3; ++C) setColumnWidth(C, 100);
    // Sets the height of the fixed row too, through PlaceHeader.
    SetDefaultRowHeight(20);
    // Row 0 stays in the model and keeps its number, but the body does not show it, since the
    // strip does.
    setRowHidden(0, true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FHeader, qOverload<>(&QWidget::update));
}

void TStringGrid::PlaceHeader()
{
    // The new height reaches the strip as the header's resize event.
    horizontalHeader()->setFixedHeight(DefaultRowHeight());
    FHeader->update();
}

// The selection counts before the current cell, as the two can differ for a moment during a drag.
// With neither, the answer is the first body row, which need not exist: with only the header row
// it is 1 while rowCount() is 1, so callers check or clamp it.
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
        // The base class knows how many rows make a page; only its row is used, since the result
        // is always in column 0.
        const QModelIndex Paged = QTableView::moveCursor(Action, Modifiers);
        if (Paged.isValid()) Target = Paged.row();
        break;
    }
    default: break;
    }
    // The clamp keeps the keys out of the fixed row: Up on row 1 gives 0, which becomes 1 again.
    return model()->index(std::clamp(Target, First, Last), 0);
}

QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex& Index,
                                                                  const QEvent* Event) const
{
    // No toggling, extending or clearing: a press, a drag or a key selects the row it reaches.
    if (!Index.isValid() || Index.row() < FFixedRows) return QItemSelectionModel::NoUpdate;
    // The press has already selected the row, so letting go changes nothing.
    if (Event && Event->type() == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// The table view would name the cells by the plain model's rows and columns; the grid's
// accessible table leaves the fixed row out, so the grid tells of its cells itself.
void TStringGrid::selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected)
{
    QAbstractItemView::selectionChanged(Selected, Deselected);
    if (QAccessible::isActive()) {
        // value(0) gives an invalid index for an empty selection, and Announce ignores that.
        Announce(QAccessible::SelectionRemove, Deselected.indexes().value(0));
        Announce(QAccessible::SelectionAdd, Selected.indexes().value(0));
    }
    // This may select a row and so enter selectionChanged again. The inner call finds a row
    // selected and selects nothing more, which ends the recursion.
    KeepOneRowSelected();
}

void TStringGrid::currentChanged(const QModelIndex& Current, const QModelIndex& Previous)
{
    // A rebuild moves the row while the keyboard is elsewhere; a focus told then would take a
    // screen reader away from the control the user is on.
    if (QAccessible::isActive() && hasFocus()) Announce(QAccessible::Focus, Current);
    QAbstractItemView::currentChanged(Current, Previous);
}

void TStringGrid::Announce(QAccessible::Event Event, const QModelIndex& Index)
{
    if (!Index.isValid()) return;
    const auto* Table = dynamic_cast<TGridAccessible*>(QAccessible::queryAccessibleInterface(this));
    // The child number comes from the accessible table. A negative one means the cell has no place
    // there, and nothing is sent.
    const int Child = Table ? Table->ChildIndex(Index.row(), Index.column()) : -1;
    if (Child < 0) return;
    QAccessibleEvent E(this, Event);
    E.setChild(Child);
    QAccessible::updateAccessibility(&E);
}

void TStringGrid::KeepOneRowSelected()
{
    if (rowCount() <= FFixedRows) return;
    const QModelIndexList Rows = selectionModel()->selectedRows();
    const int Current = currentRow();
    if (Rows.isEmpty()) {
        // Goes back to the current row if it is in the body, so clearing the selection does not
        // make it jump to the top.
        selectRow(Current >= FFixedRows ? Current : FFixedRows);
    } else if (Rows.first().row() != Current) {
        // A drag moves the selection without the current cell; the two go together here.
        selectionModel()->setCurrentIndex(model()->index(Rows.first().row(), 0),
                                          QItemSelectionModel::NoUpdate);
    }
}

void TStringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The base call has just worked out a range for the columns; an empty one keeps the body from
    // moving sideways.
    horizontalScrollBar()->setRange(0, 0);
    // Needed after the base call here and in scrollContentsBy, because both set the vertical
    // offset anew.
    KeepTopRowWhole();
}

void TStringGrid::scrollContentsBy(int Dx, int Dy)
{
    QTableView::scrollContentsBy(Dx, Dy);
    KeepTopRowWhole();
}

void TStringGrid::KeepTopRowWhole()
{
    // Scrolled to the end, the table puts the last row against the bottom edge, which leaves a
    // part of a row under the fixed row; the top row stays whole instead, the gap goes below.
    const QScrollBar* Bar = verticalScrollBar();
    // Only the end position needs correcting; elsewhere, scrolling by item already starts at a
    // row's top edge.
    if (verticalScrollMode() != ScrollPerItem || Bar->maximum() <= 0 || Bar->value() != Bar->maximum())
        return;
    const int Offset = verticalHeader()->offset();
    // The bar's value and this call both count only the rows not hidden. With ten body rows of 20
    // pixels and a viewport of 110, the bar ends at 5. The table's own offset would be 200 - 110 =
    // 90, halfway into a row; this makes it 100 and leaves 10 pixels free below.
    verticalHeader()->setOffsetToSectionPosition(Bar->value());
    if (verticalHeader()->offset() != Offset) viewport()->update();
}

void TStringGrid::paintEvent(QPaintEvent* E)
{
    // The cells come first, or they would paint over the frame.
    QTableView::paintEvent(E);
    const int R = Row();
    if (!hasFocus() || R < FFixedRows || R >= rowCount()) return;
    const int Left = columnViewportPosition(0);
    const int Last = columnCount() - 1;
    // Stops at the viewport's edge, so the frame's right side stays visible when the columns are
    // wider than the body.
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
    QTableView::focusInEvent(E);
    // The frame spans all columns of the row, so repainting the current cell alone would not be
    // enough, here or when the focus leaves.
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* E)
{
    QTableView::focusOutEvent(E);
    viewport()->update();
}

QString TStringGrid::ShownText(int Row, int Col) const { return Shown(Cell(Col, Row)); }

bool TStringGrid::viewportEvent(QEvent* E)
{
    if (E->type() != QEvent::ToolTip) return QTableView::viewportEvent(E);
    const auto* Help = static_cast<QHelpEvent*>(E);
    const QModelIndex Index = indexAt(Help->pos());
    const QRect Shown = visualRect(Index) & viewport()->rect();
    // The real name where the capitals hide it; else a text cut by its column (an error row's
    // message), so that it can still be read in full. The file name's cell adds the row's note.
    const bool NameCell = Index.isValid() && Index.column() == 0;
    QString Text = NameCell ? RealNameTip(Index.row()) : QString();
    if (Text.isEmpty() && Index.isValid()) {
        const QString Cut = ShownText(Index.row(), Index.column()).trimmed();
        const int Margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
        if (fontMetrics().horizontalAdvance(Cut) + Margins > Shown.width()) Text = Cut;
    }
    QStringList Texts;
    if (!Text.isEmpty()) Texts << Text;
    if (const QString Note = NameCell ? RowNote(Index.row()) : QString(); !Note.isEmpty()) Texts << Note;
    if (Texts.isEmpty()) {
        QToolTip::hideText();
        E->ignore();
        return true;
    }
    const QScreen* Screen = QGuiApplication::screenAt(Help->globalPos());
    if (!Screen) Screen = screen();
    // Room for the tooltip's frame and margins on both sides.
    const int Width = Screen->availableGeometry().width() - 16;
    QToolTip::showText(Help->globalPos(), TipFitting(Texts, Width), viewport(), Shown);
    return true;
}

QString TStringGrid::RealNameTip(int Row) const
{
    const std::string Name = RowFileName(Row);
    if (Name.empty()) return {};
    const QString Real = QString::fromStdString(EscapeName(Name));
    // Compared with the stored text, not the one from ShownText, so a NUL shown as a blank does
    // not count as equal to a real blank.
    return Real == Cell(0, Row) ? QString() : Real;
}

QString TStringGrid::NameDescription(int Row) const
{
    QStringList Lines;
    if (QString Real = RealNameTip(Row); !Real.isEmpty()) Lines << Real;
    if (QString Note = RowNote(Row); !Note.isEmpty()) Lines << Note;
    return Lines.join(QLatin1Char('\n'));
}

void TStringGrid::SetRowNote(std::function<QString(int Row)> Note)
{
    FRowNote = std::move(Note);
    FNotes.clear();
}

QString TStringGrid::RowNote(int Row) const
{
    if (!FRowNote || Row < FFixedRows || Row >= rowCount()) return {};
    const auto Known = FNotes.find(Row);
    if (Known != FNotes.end()) return Known->second;
    return FNotes.emplace(Row, FRowNote(Row)).first->second;
}

// Column first here, row first in TGridRows and ShownText; both are int, so the compiler does not
// catch a swap.
QString TStringGrid::Cell(int Col, int Row) const { return FRows->Text(Row, Col); }

std::string TStringGrid::RowFileName(int Row) const { return FRows->RealName(Row); }


int TStringGrid::rowCount() const { return FRows->rowCount(); }

int TStringGrid::columnCount() const { return FRows->columnCount(); }

// -1 when there is no current cell.
int TStringGrid::currentRow() const { return currentIndex().row(); }

void TStringGrid::setCurrentCell(int Row, int Col) { setCurrentIndex(FRows->index(Row, Col)); }

void TStringGrid::SetRowCount(int Rows)
{
    FNotes.clear();
    FRows->SetRowCount(std::max(Rows, 1));
}

void TStringGrid::SetFixedRows(int Rows)
{
    // The old count is kept so that rows which stop being fixed are shown again: going from 3 to 1
    // hides row 0 and shows rows 1 and 2.
    const int Was = FFixedRows;
    FFixedRows = std::max(Rows, 0);
    // Rows beyond both counts were never hidden.
    for (int R = 0, End = std::min(std::max(Was, FFixedRows), rowCount()); R < End; ++R)
        setRowHidden(R, R < FFixedRows);
    if (FFixedRows < rowCount()) {
        setCurrentCell(FFixedRows, 0);
        selectRow(FFixedRows);
    }
    scrollToTop();
    FHeader->update();
}

// rowAt() gives -1 when no row lies at the top edge, as in an empty body; the first body row
// number then stands in.
int TStringGrid::TopRow() const { return std::max(rowAt(0), FFixedRows); }

void TStringGrid::SelectFile(const std::string& RealName, int Top)
{
    if (RealName.empty()) return;
    for (int R = FFixedRows; R < rowCount(); ++R) {
        // The first row with this name wins. Names are compared unescaped and with their case.
        if (FRows->RealName(R) != RealName) continue;
        // The rows are laid out once the event loop runs; the scroll range needs them now.
        executeDelayedItemsLayout();
        // A Top outside the body, such as one remembered from a longer list, is skipped.
        if (Top >= FFixedRows && Top < rowCount()) scrollTo(FRows->index(Top, 0), PositionAtTop);
        setCurrentCell(R, 0);
        selectRow(R);
        // Without a position hint this scrolls only if the row is out of view, so Top is kept
        // wherever it shows the row.
        scrollTo(FRows->index(R, 0));
        return;
    }
}

void TStringGrid::SetCell(int Col, int Row, const QString& Text)
{
    FRows->SetText(Row, Col, Text);
    // The model's change signal repaints the body only; the strip has to be told itself.
    if (Row < FFixedRows) FHeader->update();
}

void TStringGrid::SetRowFileName(int Row, const std::string& RealName)
{
    // Empty all through a rebuild, which sets every row's file after emptying the grid.
    if (!FNotes.empty()) FNotes.erase(Row);
    FRows->SetRealName(Row, RealName);
}

// The hold is a flag, not a count: of two fills on one grid, the first to end releases the changes
// for both. The grid must outlive the fill, which keeps a reference to it.
TStringGrid::TFill::TFill(TStringGrid& Grid) : FGrid(Grid) { FGrid.FRows->HoldChanges(); }

TStringGrid::TFill::~TFill() { FGrid.FRows->ReleaseChanges(); }


void TStringGrid::SetDefaultRowHeight(int Height)
{
    // Set first, because PlaceHeader reads the height back from here.
    verticalHeader()->setDefaultSectionSize(Height);
    PlaceHeader();
}

int TStringGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TStringGrid::SetColWidth(int Col, int Width)
{
    setColumnWidth(Col, Width);
    // The strip takes its cell edges from the column widths when it paints, so it has to paint
    // again.
    FHeader->update();
}

QWidget* TStringGrid::FixedRowStrip() const { return FHeader; }

int TStringGrid::ColWidth(int Col) const { return columnWidth(Col); }
