#include "stringgrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "frontend/bevel.h"
#include "frontend/theme.h"

// Game names may hold NUL characters; they show as blanks.
class TGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->text.replace(QChar(0), QLatin1Char(' '));
    }
};

// Row 0, the fixed header row: it stays above the scrolling rows. It covers the table's own
// header, which is kept only to reserve the row's height above the body.
class TGridHeaderStrip : public QWidget {
public:
    explicit TGridHeaderStrip(TStringGrid* Grid) : QWidget(Grid->horizontalHeader()), FGrid(Grid)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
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
            QRect Edge = R;
            Frame3D(G, Edge, clBtnHighlight(), clBtnShadow());
            G.setPen(clWindowText());
            G.drawText(R.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       FGrid->Cell(C, 0).replace(QChar(0), QLatin1Char(' ')));
        }
    }

private:
    TStringGrid* FGrid;
};

TStringGrid::TStringGrid(QWidget* Parent) : QTableWidget(Parent), FHeader(new TGridHeaderStrip(this))
{
    setItemDelegate(new TGridDelegate(this));
    verticalHeader()->hide();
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
    FRowFileNames.resize(10);
    for (int C = 0; C < 3; ++C) setColumnWidth(C, 100);
    SetDefaultRowHeight(20);
    setRowHidden(0, true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FHeader, qOverload<>(&QWidget::update));
}

void TStringGrid::PlaceHeader()
{
    horizontalHeader()->setFixedHeight(DefaultRowHeight());
    FHeader->update();
}

int TStringGrid::Row() const
{
    const int R = currentRow();
    return R < 0 ? FFixedRows : R;
}

QString TStringGrid::Cell(int Col, int Row) const
{
    const QTableWidgetItem* I = item(Row, Col);
    return I ? I->text() : QString();
}

std::string TStringGrid::RowFileName(int Row) const
{
    return Row >= 0 && std::size_t(Row) < FRowFileNames.size() ? FRowFileNames[std::size_t(Row)]
                                                               : std::string();
}

void TStringGrid::SetRowCount(int Rows)
{
    Rows = std::max(Rows, 1);
    setRowCount(Rows);
    FRowFileNames.resize(std::size_t(Rows));
}

void TStringGrid::SetFixedRows(int Rows)
{
    FFixedRows = std::max(Rows, 0);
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
        I = new QTableWidgetItem(Text);
        I->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(Row, Col, I);
    }
    if (Row < FFixedRows) FHeader->update();
}

void TStringGrid::SetRowFileName(int Row, const std::string& RealName)
{
    if (Row >= 0 && std::size_t(Row) < FRowFileNames.size()) FRowFileNames[std::size_t(Row)] = RealName;
}

void TStringGrid::SetDefaultRowHeight(int Height)
{
    verticalHeader()->setDefaultSectionSize(Height);
    PlaceHeader();
}

int TStringGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TStringGrid::SetColWidth(int Col, int Width)
{
    setColumnWidth(Col, Width);
    FHeader->update();
}

QWidget* TStringGrid::FixedRowStrip() const { return FHeader; }

int TStringGrid::ColWidth(int Col) const { return columnWidth(Col); }
