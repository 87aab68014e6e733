// SPDX-License-Identifier: MIT
// The main window driven as a user drives it: through its window handle, on real directories.
#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

#include "forms/mainform.h"
#include "forms/about.h"
#include "framework/application.h"
#include "framework/longwork.h"
#include "forms/delivery.h"
#include "forms/menu.h"
#include "forms/prefs.h"
#include "controls/theme.h"
#include "forms/windowset.h"
#include "testsupport/bootsamples.h"
#include "testsupport/images.h"
#include "testsupport/received.h"
#include "testsupport/scratchdir.h"
#include "version.h"

namespace {

// Records panel 0 each time the status bar is repainted on purpose, and whether the window
// had been painted before the first of them.
class TRecordingMain : public TFMain {
public:
    using TFMain::TFMain;
    // Each call of UpdateStatusBar adds one entry here and one to each of the two lists below, so
    // the same index means the same update in all three. A test that clears one for a later
    // comparison by index has to clear the others too.
    QStringList Updates;
    QList<int> BarAtUpdates;    // the progress bar's value once each update is done
    QStringList CountsAtUpdates; // and the file count's text
    bool Painted = false, PaintedBeforeTheFirstText = false;
    void UpdateStatusBar() override
    {
        // Judged while the list is empty, which is at the first update; clearing Updates makes the
        // next update judge it again.
        if (Updates.isEmpty()) PaintedBeforeTheFirstText = Painted;
        Updates << StatusBar1->PanelText(0);
        TFMain::UpdateStatusBar();
        BarAtUpdates << ProgressBar1->value();
        CountsAtUpdates << StatusBar1->PanelText(4);
    }

    // Each file's clock reading takes this long, so a rebuild outlasts the window's turns.
    std::chrono::milliseconds SlowClock{0};
    int ClockSeconds() override
    {
        // The sleep comes on top of the real reading, and the default of zero leaves the rebuild
        // at its own speed.
        std::this_thread::sleep_for(SlowClock);
        return TFMain::ClockSeconds();
    }

protected:
    void paintEvent(QPaintEvent* E) override
    {
        Painted = true;
        TFMain::paintEvent(E);
    }
};

// Notes how far the rebuild had got when a posted event arrived.
struct TArrival : QObject {
    // Has to point at the window's list before the event is posted, as the handler reads it
    // without a check. SeenAt stays at -1 until the event arrives.
    const QStringList* Updates = nullptr;
    qsizetype SeenAt = -1;
    void customEvent(QEvent*) override { SeenAt = Updates->size(); }
};

// The tests send mouse events to the window's handle, which takes positions relative to the
// top-level window and not to the control that is meant.
QPoint InWindow(QWidget* W, QPoint P) { return W->mapTo(W->window(), P); }

std::size_t ThreadCount()
{
    // Linux keeps one entry here for each thread of the process, so counting the entries counts
    // the threads, those started by libraries included.
    const std::filesystem::directory_iterator Tasks("/proc/self/task");
    return std::size_t(std::distance(begin(Tasks), end(Tasks)));
}

// Compares the path's bytes and not the text shown, since a name that is not valid UTF-8 is
// displayed with replacement characters. Gives -1 when the tree has no such entry.
int FindItem(TDirectoryListBox* List, const std::string& Path)
{
    for (int R = 0; R < List->count(); ++R)
        if (List->ItemPath(R) == Path) return R;
    return -1;
}

// Starts at row 1, past the fixed heading row. An index into the result is therefore one less than
// the grid's row, which is why callers add 1 to what indexOf gives them.
QStringList Column(TStringGrid* Grid, int Col)
{
    QStringList Out;
    for (int R = 1; R < Grid->rowCount(); ++R) Out << Grid->Cell(Col, R);
    return Out;
}

// The bytes this process has read so far, as the kernel counts them.
long BytesRead()
{
    // Each line is a name with a colon and a number, so the two extractions walk it pair by pair.
    // Reading this file counts as reading too, so callers compare differences against a margin and
    // not for equality.
    std::ifstream Io("/proc/self/io");
    std::string Field;
    long Value = -1;
    while (Io >> Field >> Value)
        if (Field == "rchar:") return Value;
    return -1;
}

// Does what a user's choice in the list does. Setting the index from code does not make Qt emit
// activated, so it is emitted here, and also when Index is the entry already shown.
void Choose(QComboBox* Box, int Index)
{
    Box->setCurrentIndex(Index);
    emit Box->activated(Index);
}

// The complete reads of a directory's entries (an open, at least one read of its entries, the
// close) as the kernel reports them; opens of the directory that list nothing do not count.
class TDirectoryReads {
public:
    // Non-blocking, so that Count can empty the queue and return instead of waiting for the next
    // event. The watch has to exist before the reads that are to be counted, as earlier ones leave
    // no trace.
    explicit TDirectoryReads(const std::string& Directory) : Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(Fd, Directory.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE | IN_ONLYDIR);
    }
    ~TDirectoryReads() { ::close(Fd); }
    // Takes in what has happened since the last call and returns the total since construction, so
    // a test expects 1 and then 2 and not 1 twice. Listed is a member because an open directory's
    // events may be split between two calls.
    int Count()
    {
        // Events are read in place through a cast pointer, so the buffer needs their alignment.
        alignas(inotify_event) char Buffer[8192];
        for (ssize_t N; (N = ::read(Fd, Buffer, sizeof Buffer)) > 0;)
            for (char* P = Buffer; P < Buffer + N;) {
                const auto* E = reinterpret_cast<const inotify_event*>(P);
                // An event is a header followed by a name of len bytes, so the step to the next
                // one differs from event to event. It is taken before the test below, or the
                // continue would leave P on the same event.
                P += sizeof(inotify_event) + E->len;
                if (E->len != 0) continue; // an entry inside, not the directory
                if (E->mask & IN_ACCESS) Listed = true;
                // The exchange yields 1 when entries were read since the last close, and clears
                // the mark for the next. Open, access, access, close adds 1; open, close adds 0.
                if (E->mask & IN_CLOSE_NOWRITE) Reads += std::exchange(Listed, false);
            }
        return Reads;
    }

private:
    int Fd;
    int Reads = 0;
    bool Listed = false;
};

struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* E) override
    {
        // Adds 1 for a paint event and 0 for another kind. Returning false lets the event go on to
        // the widget, which still paints.
        Paints += E->type() == QEvent::Paint;
        return false;
    }
};

// A grid set up as the window sets it up, holding Files listed files, alone in a window.
struct TGridFixture {
    QWidget Host;
    TStringGrid* Grid = new TStringGrid(&Host);
    explicit TGridFixture(int Files)
    {
        Host.resize(409, 361);
        Grid->setGeometry(0, 0, 409, 361);
        Grid->setFont(FormFont());
        Grid->SetDefaultRowHeight(16);
        // The three widths come to 425 pixels in a grid 409 wide, so the last column is cut on the
        // right. The tests of sideways scrolling, of the focus frame and of cut texts need that.
        const int Widths[] = {150, 175, 100};
        for (int C = 0; C < 3; ++C) Grid->SetColWidth(C, Widths[C]);
        // One row more than there are files, since row 0 holds the headings and file R sits in row
        // R.
        Grid->SetRowCount(Files + 1);
        for (int R = 1; R <= Files; ++R) {
            Grid->SetCell(0, R, QString("GAME%1.V64").arg(R));
            Grid->SetCell(1, R, "SOME GAME           ");
            Grid->SetCell(2, R, "32 MBit");
        }
        Grid->SetFixedRows(1);
        Host.show();
        Host.activateWindow();
        Grid->setFocus();
    }
    QPoint At(QPoint InViewport) const { return Grid->viewport()->mapTo(&Host, InViewport); }
    // Worked out anew at each call, because the place of a row changes as the grid scrolls. The
    // default column is the middle one, which is not cut.
    QPoint RowAt(int Row, int Col = 1) const
    {
        return At(Grid->visualRect(Grid->model()->index(Row, Col)).center());
    }
    // A point 4 pixels under the last row. With 40 files of 16 pixels the rows take 640 pixels and
    // the host has 361, so in a view that is not scrolled the point lies outside the window.
    QPoint BelowLastRow() const
    {
        const int Last = Grid->rowCount() - 1;
        return At({50, Grid->rowViewportPosition(Last) + Grid->rowHeight(Last) + 4});
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init before each test. The
// tests share one window set, one scratch directory and one current directory, so a test that
// changes the filter, the directory or the files puts them back before it ends.
class TMainWindowTest : public QObject {
    Q_OBJECT
    TScratchDir Dir;
    std::string Sub, Gone, Latin;
    TDelivery Delivery{SKARVELLO_CLI, SimulatedDelivery()};
    std::vector<std::string> Output; // the helper's lines besides its events
    QStringList Reports;

private slots:
    void initTestCase()
    {
        ApplyTheme();
        Dir.Write("alpha.v64", MakeImage(TByteOrder::Unit, "example game        ", 68));
        Dir.Write("bravo.jap", MakeImage(TByteOrder::Unit, "SECOND GAME         ", 200052));
        Dir.Write("notes.txt", "not an image at all, long enough to hold a header......");
        Dir.Write("\xE9t\xE9.v64", MakeImage(TByteOrder::Unit, "LATIN NAME          ", 68));
        Sub = Dir.File("sub");
        Gone = Dir.File("gone");
        Latin = Dir.File("\xFFlatin");
        // The three directories stand beside .hidden, which the tree must leave out: the first
        // catalogue's test compares the whole list of entries.
        for (const auto& D : {Sub, Gone, Latin}) std::filesystem::create_directory(D);
        std::filesystem::create_directory(Dir.File(".hidden"));
        Dir.Write("sub/delta.v64", MakeImage(TByteOrder::Unit, "DELTA               ", 68));
        // The windows take the process's current directory as their start when no other is stored,
        // so this has to come before CreateWindowSet.
        QVERIFY(::chdir(Dir.Path().c_str()) == 0);
        // Kept preferences of this test's own, empty, apart even from other tests' test-mode
        // settings: a stored start directory or printer port would move the window set.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(Dir.File(".config")));
        // Set before the windows exist, so that an error reported during their creation lands in
        // the list as well. Each entry is the caption, a bar and the text.
        SetReportSink(
            [this](const QString& Caption, const QString& Text) { Reports << Caption + "|" + Text; });
        Delivery.OnOutputLine = [this](const std::string& Line) { Output.push_back(Line); };
        // Counted before the window set is made, as the comparison at the end of this function is
        // about the threads that the start adds.
        const std::size_t Threads = ThreadCount();
        CreateWindowSet(Delivery);
        FMain->Show();
        QVERIFY(QTest::qWaitForWindowActive(FMain));
        // Being active is not enough: the first catalogue is built after the window is shown, and
        // the tests need its rows.
        QVERIFY(QTest::qWaitFor([] { return FMain->Settled(); }));
        QCoreApplication::processEvents();
        // The start and its catalogue take no thread of Qt's: every file read of the catalogue
        // costs more in a process with more than one.
        QCOMPARE(ThreadCount(), Threads);
    }

    void cleanupTestCase()
    {
        // The windows go first, while the sink can still take what they may report. The sink
        // refers to this object, so it is removed before the object ends.
        DestroyWindowSet();
        SetReportSink(nullptr);
    }

    void init()
    {
        // Emptied before each test, so that a count of 1 in a test means an error of its own. A
        // menu left open by the test before is closed for the same reason.
        Reports.clear();
        if (FMenu->isVisible()) FMenu->Close();
        FMain->Show();
        QVERIFY(QTest::qWaitForWindowActive(FMain));
    }

    void geometryAndTextsAfterActivation()
    {
        QVERIFY(FMain->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(FMain->ClientArea->size(), QSize(609, 398));
        const struct {
            QWidget* Control;
            QRect Rect;
        } Cases[] = {
            {FMain->Panel1, {0, 0, 609, 398}},          {FMain->Bevel5, {176, 16, 9, 345}},
            {FMain->SpeedButton1, {0, 378, 55, 20}},    {FMain->DirectoryListBox1, {8, 56, 161, 313}},
            {FMain->StringGrid1, {192, 8, 409, 361}},   {FMain->DriveComboBox1, {8, 32, 161, 19}},
            {FMain->FilterComboBox1, {8, 8, 161, 21}},  {FMain->StatusBar1, {56, 376, 553, 22}},
            {FMain->ProgressBar1, {216, 384, 222, 10}},
        };
        for (const auto& C : Cases) {
            // Controls sit in different parents, so each position is mapped to the client area
            // before it is compared with the table.
            const QRect InClient(C.Control->mapTo(FMain->ClientArea, QPoint(0, 0)), C.Control->size());
            QVERIFY2(InClient == C.Rect, qPrintable(C.Control->metaObject()->className()));
        }
        // The progress bar lies inside panel 1.
        const QRect Panel1(
            FMain->StatusBar1->mapTo(FMain->ClientArea, FMain->StatusBar1->PanelRect(1).topLeft()),
            FMain->StatusBar1->PanelRect(1).size());
        QVERIFY(Panel1.contains(FMain->ProgressBar1->geometry()));
        // Five panels have four distances between their left edges, and each distance is that
        // panel's width. The last panel has no successor and is checked by its right edge instead,
        // which for a QRect is the left edge plus the width, less 1.
        for (int I = 0; I < 4; ++I)
            QCOMPARE(FMain->StatusBar1->PanelRect(I + 1).left() - FMain->StatusBar1->PanelRect(I).left(),
                     TStatusBar::PanelWidths[std::size_t(I)]);
        QCOMPARE(FMain->StatusBar1->PanelRect(4).right(), FMain->StatusBar1->width() - 1);

        // Two forms of the title are in use: the window's has no comma, while the application's
        // has one. Error reports carry the second, which the test of a failing handler looks for.
        QCOMPARE(FMain->windowTitle(), QString("Skarvello v1.0b"));
        QCOMPARE(ApplicationTitle(), QString("Skarvello, v1.0b"));
        QCOMPARE(FMain->ProgressBar1->value(), 0);
        QCOMPARE(FMain->SpeedButton1->text(), QString("DD"));
        QCOMPARE(FMain->SpeedButton1->Glyph().size(), QSize(15, 15));
        // The lower left pixel of the glyph is fully transparent, so the button's face shows
        // through there.
        QCOMPARE(FMain->SpeedButton1->Glyph().toImage().pixelColor(0, 14).alpha(), 0);
        // Margin 0: the glyph's box starts against the bevel, centred on the face inside it.
        const QImage Button = FMain->SpeedButton1->grab().toImage();
        const QImage Glyph = FMain->SpeedButton1->Glyph().toImage();
        // The glyph's origin lies at (2, 3) in the button, so its pixel (1, 1) is found at (3, 4)
        // and its pixel (2, 13) at (4, 16).
        QCOMPARE(Button.pixelColor(2 + 1, 3 + 1), Glyph.pixelColor(1, 1));
        QCOMPARE(Button.pixelColor(2 + 2, 3 + 13), Glyph.pixelColor(2, 13));
        TStringGrid* G = FMain->StringGrid1;
        QCOMPARE(QStringList({G->Cell(0, 0), G->Cell(1, 0), G->Cell(2, 0)}),
                 QStringList({" Filename", " Game Name", " Bits"}));
        QCOMPARE(QList<int>({G->ColWidth(0), G->ColWidth(1), G->ColWidth(2)}), QList<int>({150, 175, 100}));
        QCOMPARE(G->DefaultRowHeight(), 16);
        QCOMPARE(G->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!G->showGrid());

        QStringList Filters;
        for (int I = 0; I < FMain->FilterComboBox1->count(); ++I)
            Filters << FMain->FilterComboBox1->itemText(I);
        QCOMPARE(Filters, QStringList({"All Doctor Files", "V64 Doctor Files (*.v64)",
                                       "JAP Doctor Files (*.jap)", "PAL Doctor Files (*.pal)",
                                       "USA Doctor Files (*.usa, *.us)", "All Doctor Files (Check)",
                                       "Bios Doctor Files (v64_ver*.*)", "All Files (*.*)"}));

        // Tab walks the directory list, the grid, the drive selector, the filter selector, and
        // then "DD".
        FMain->DirectoryListBox1->setFocus();
        // Holds the starting control and then the one reached by each of five Tab presses. That
        // the sixth entry is the first control again shows that the walk is closed and leaves out
        // no control of the list.
        QList<QWidget*> Order{QApplication::focusWidget()};
        for (int I = 0; I < 5; ++I) {
            QTest::keyClick(FMain->windowHandle(), Qt::Key_Tab);
            Order << QApplication::focusWidget();
        }
        QCOMPARE(Order, (QList<QWidget*>{FMain->DirectoryListBox1, FMain->StringGrid1, FMain->DriveComboBox1,
                                         FMain->FilterComboBox1, FMain->SpeedButton1,
                                         FMain->DirectoryListBox1}));
    }

    // The selectors' fields in the window colour, as the classic drop-down lists have them,
    // and their arrow buttons in the face colour.
    void selectorsHaveWhiteFields()
    {
        for (QComboBox* Box : {static_cast<QComboBox*>(FMain->FilterComboBox1),
                               static_cast<QComboBox*>(FMain->DriveComboBox1)}) {
            // The points are taken away from the text: one in the field just left of the arrow
            // button, one in its lower left corner, and one on the arrow button, 8 pixels from the
            // right edge.
            const QImage Shot = Box->grab().toImage();
            const QByteArray Name = Box->metaObject()->className();
            QVERIFY2(Shot.pixelColor(Shot.width() - 22, 3) == clWindow(), Name);
            QVERIFY2(Shot.pixelColor(4, Shot.height() - 4) == clWindow(), Name);
            QVERIFY2(Shot.pixelColor(Shot.width() - 8, 4) == clBtnFace(), Name);
        }
    }

    // Run at QT_SCALE_FACTOR 1.5 and 2 as well: a one-pixel line must not fall between the
    // screen's pixels.
    void bevelLinesShowAtTheScreensScale()
    {
        // Rect is in the control's own coordinates. The loop below moves it into the window's,
        // where the picture is taken.
        struct TEdged {
            QWidget* Control;
            QRect Rect;
            QColor Top, Bottom;
        };
        std::vector<TEdged> Edged;
        TStatusBar* Bar = FMain->StatusBar1;
        for (int I = 0; I < TStatusBar::PanelCount; ++I)
            Edged.push_back({Bar, Bar->PanelRect(I), clBtnHighlight(), clBtnShadow()});
        TStringGrid* G = FMain->StringGrid1;
        QWidget* Strip = G->FixedRowStrip();
        for (int C = 0; C < G->columnCount(); ++C)
            Edged.push_back({Strip,
                             QRect(G->columnViewportPosition(C), 0, G->columnWidth(C), Strip->height()),
                             clBtnHighlight(), clBtnShadow()});
        // As on the screen: each control at its place in the window, which at a fractional
        // scale may fall between device pixels.
        const QImage Shot = FMain->grab().toImage();
        for (const TEdged& E : Edged) {
            const qreal Scale = Shot.devicePixelRatio();
            // Some row (or column) of device pixels within the logical line has its colour
            // all along the middle of the edge.
            auto Shows = [&](bool Horizontal, int Line, int From, int To, const QColor& Colour) {
                for (int D = int(Line * Scale); D < int(std::ceil((Line + 1) * Scale)); ++D) {
                    bool All = true;
                    // Two logical pixels are left out at each end, where the edge meets its
                    // neighbours in the other colour.
                    for (int A = int((From + 2) * Scale); A < int((To - 2) * Scale) && All; ++A) {
                        const QPoint P = Horizontal ? QPoint(A, D) : QPoint(D, A);
                        All = Shot.rect().contains(P) && Shot.pixelColor(P) == Colour;
                    }
                    if (All) return true;
                }
                return false;
            };
            // Cut to the part of the rectangle that the control can show, since the columns
            // together are wider than the grid.
            const QRect R =
                E.Rect.intersected(E.Control->rect()).translated(E.Control->mapTo(FMain, QPoint(0, 0)));
            const QByteArray Where = QByteArray(E.Control->metaObject()->className()) + " at x " +
                                     QByteArray::number(R.left()) + ", scale " + QByteArray::number(Scale);
            QVERIFY2(Shows(true, R.top(), R.left(), R.right(), E.Top), Where + " top");
            QVERIFY2(Shows(false, R.left(), R.top(), R.bottom(), E.Top), Where + " left");
            QVERIFY2(Shows(true, R.bottom(), R.left(), R.right(), E.Bottom), Where + " bottom");
            // A column cut by the strip's end has no right edge on the screen, so the check is
            // left out for it.
            if (R.width() == E.Rect.width())
                QVERIFY2(Shows(false, R.right(), R.top(), R.bottom(), E.Bottom), Where + " right");
        }
    }

    void statusPanelsAlignTheirTexts()
    {
        enum { Left, Centre, Right };
        // The expected alignment of the panels, by index. It is written out here and not read from
        // the bar, so that a change in the bar is noticed.
        const int Alignment[] = {Left, Centre, Right, Centre, Right};
        TStatusBar* Bar = FMain->StatusBar1;
        QStringList Kept;
        for (int I = 0; I < TStatusBar::PanelCount; ++I) {
            Kept << Bar->PanelText(I);
            // The same short text in each panel leaves room on both sides, so the gaps tell the
            // alignment. The panels' own texts are kept above and put back at the end.
            Bar->SetPanelText(I, "88");
        }
        const QImage Shot = Bar->grab().toImage();
        for (int I = 0; I < TStatusBar::PanelCount; ++I) {
            // The text's ink, inside the panel's edges.
            const QRect R = Bar->PanelRect(I).adjusted(1, 1, -1, -1);
            // The columns are walked from left to right: First keeps the first one with a dark
            // pixel, and Last is overwritten until the last one. -1 means that no ink was found,
            // which the check after the loop refuses.
            int First = -1, Last = -1;
            for (int X = R.left(); X <= R.right(); ++X)
                for (int Y = R.top(); Y <= R.bottom(); ++Y)
                    if (qGray(Shot.pixel(X, Y)) < 0x60) {
                        First = First < 0 ? X : First;
                        Last = X;
                    }
            QVERIFY(First >= 0);
            const int LeftGap = First - R.left(), RightGap = R.right() - Last;
            const QByteArray Where = "panel " + QByteArray::number(I);
            switch (Alignment[I]) {
            case Left: QVERIFY2(LeftGap < 5 && RightGap > 10, Where); break;
            case Right: QVERIFY2(RightGap < 5 && LeftGap > 10, Where); break;
            // Centred text may be off by a pixel or so when the space left over is odd, so the two
            // gaps may differ by up to 2.
            default: QVERIFY2(std::abs(LeftGap - RightGap) <= 2, Where); break;
            }
        }
        for (int I = 0; I < TStatusBar::PanelCount; ++I) Bar->SetPanelText(I, Kept[I]);
    }

    // What a screen reader finds on the painted controls: the caption, each status panel's
    // text, the progress bar's value, and "DD" as a button.
    // A frame paints the panels whose texts changed and leaves the others' pixels, which are
    // what a full paint draws.
    void statusBarFramesPaintTheChangedPanels()
    {
        TStatusBar* Bar = FMain->StatusBar1;
        QStringList Kept;
        for (int I = 0; I < TStatusBar::PanelCount; ++I) Kept << Bar->PanelText(I);
        const QStringList Before{" Reading file information...", "", "57 % ", "T: 3 / 9 ", "12345 Files "};
        for (int I = 0; I < TStatusBar::PanelCount; ++I) Bar->SetPanelText(I, Before[I]);
        Bar->repaint();
        // Adds up the regions of the paint events sent to the bar, and lets them through. The
        // region tells which panels were asked to paint, which the pixels alone could not.
        struct TRegions : QObject {
            QRegion Painted;
            bool eventFilter(QObject*, QEvent* E) override
            {
                if (E->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(E)->region();
                return false;
            }
        } Regions;
        Bar->installEventFilter(&Regions);
        // Taken from the screen and not with the bar's own grab, which would paint the whole bar
        // for the picture and so hide a panel left with old pixels.
        auto Shot = [&] {
            const QPoint At = Bar->mapTo(FMain, QPoint(0, 0));
            return FMain->screen()->grabWindow(FMain->winId(), At.x(), At.y(), Bar->width(), Bar->height()).toImage();
        };
        Bar->SetPanelText(2, "58 % ");
        Bar->SetPanelText(4, "123456 Files ");
        Bar->RepaintChanged();
        QVERIFY(!Regions.Painted.intersects(Bar->PanelRect(0)));
        QVERIFY(!Regions.Painted.intersects(Bar->PanelRect(3)));
        QVERIFY(Regions.Painted.contains(Bar->PanelRect(2)) && Regions.Painted.contains(Bar->PanelRect(4)));
        const QImage Changed = Shot();
        // A full paint after the partial one gives the picture to compare with. Were a changed
        // panel painted wrongly, or another one disturbed, the two pictures would differ.
        Bar->repaint();
        QCOMPARE(Changed, Shot());
        // Nothing changed since: nothing is painted.
        Regions.Painted = QRegion();
        Bar->RepaintChanged();
        QVERIFY(Regions.Painted.isEmpty());
        Bar->removeEventFilter(&Regions);
        for (int I = 0; I < TStatusBar::PanelCount; ++I) Bar->SetPanelText(I, Kept[I]);
    }

    void assistiveToolsReadTheStatusAndTheCaption()
    {
        QAccessibleInterface* Title = QAccessible::queryAccessibleInterface(FMain->CaptionControl1);
        QVERIFY(Title);
        QCOMPARE(Title->role(), QAccessible::TitleBar);
        QCOMPARE(Title->text(QAccessible::Name), QString("Skarvello v") + VersionText);

        QAccessibleInterface* Bar = QAccessible::queryAccessibleInterface(FMain->StatusBar1);
        QVERIFY(Bar);
        QCOMPARE(Bar->role(), QAccessible::StatusBar);
        // The five panels; before Qt 6.8, which has announcements, the notice after them.
        QCOMPARE(Bar->childCount(), QT_VERSION < QT_VERSION_CHECK(6, 8, 0) ? 6 : 5);
        // Where the bar has five children this pointer is null and the block is left out.
        if (QAccessibleInterface* Notice = Bar->child(5)) {
            QCOMPARE(Notice->role(), QAccessible::Notification);
            QCOMPARE(Notice->parent(), Bar);
            QCOMPARE(Bar->indexOfChild(Notice), 5);
            FMain->StatusBar1->Announce("Delivery done. Done... 100 %", false);
            QCOMPARE(Notice->text(QAccessible::Name), QString("Delivery done. Done... 100 %"));
        }
        const QStringList Texts{" Sending ALPHA.V64... ", "", " 57 % ", " T: 0 / 0 ", " 4 "};
        // Panel 1 is left out here because it is the place of the progress bar. The loop below
        // still visits it and expects an empty name.
        for (int I : {0, 2, 3, 4}) FMain->StatusBar1->SetPanelText(I, Texts[I]);
        for (int I = 0; I < 5; ++I) {
            QAccessibleInterface* Panel = Bar->child(I);
            QVERIFY(Panel && Panel->isValid());
            QCOMPARE(Panel->role(), QAccessible::StaticText);
            // The blanks around a panel's text are padding for the eye, so " 57 % " is read as "57
            // %".
            QCOMPARE(Panel->text(QAccessible::Name), Texts[I].trimmed());
            QCOMPARE(Panel->parent(), Bar);
            QCOMPARE(Bar->indexOfChild(Panel), I);
            const QRect R = FMain->StatusBar1->PanelRect(I);
            QCOMPARE(Panel->rect(), QRect(FMain->StatusBar1->mapToGlobal(R.topLeft()), R.size()));
            // Goes the other way, from a point on the screen to the child, as a screen reader does
            // with the element under the pointer.
            QCOMPARE(Bar->childAt(Panel->rect().center().x(), Panel->rect().center().y()), Panel);
        }

        QAccessibleInterface* Progress = QAccessible::queryAccessibleInterface(FMain->ProgressBar1);
        QVERIFY(Progress && Progress->valueInterface());
        QCOMPARE(Progress->role(), QAccessible::ProgressBar);
        FMain->ProgressBar1->setMaximum(100);
        FMain->SetProgressPosition(57);
        QCOMPARE(Progress->valueInterface()->currentValue().toInt(), 57);
        QCOMPARE(Progress->valueInterface()->maximumValue().toInt(), 100);

        QAccessibleInterface* DD = QAccessible::queryAccessibleInterface(FMain->SpeedButton1);
        QCOMPARE(DD->role(), QAccessible::Button);
        QCOMPARE(DD->text(QAccessible::Name), QString("DD"));
        // Puts the bar back to 0 for the tests that follow, which share this window.
        FMain->SetProgressPosition(0);
    }

    // Centred on the screen; a window larger than the screen at its scale (run at
    // QT_SCALE_FACTOR=2 on 1280 x 800 as well) has its top left, and the title bar, on it.
    void windowsStayOnTheScreen()
    {
        const QRect Screen = QGuiApplication::primaryScreen()->geometry();
        // The run at scale 2 is there for the window that does not fit. On 1280 x 800 the screen
        // is 640 x 400 logical pixels, and a client area of 398 with the title bar above it is
        // higher than that.
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2") QVERIFY(FMain->frameGeometry().height() > Screen.height());
        for (TForm* W : {static_cast<TForm*>(FMain), static_cast<TForm*>(FAbout), static_cast<TForm*>(FPrefs)}) {
            W->CentreOnScreen();
            const QRect R = W->frameGeometry();
            // A window 600 wide on a screen of 1280 starts at (1280 - 600) / 2 = 340 from the
            // left. One larger than the screen starts at the screen's edge, where centring would
            // give a negative offset and push the title bar out of reach.
            const auto Expected = [](int Start, int Length, int Size) {
                return Size <= Length ? Start + (Length - Size) / 2 : Start;
            };
            QCOMPARE(R.left(), Expected(Screen.left(), Screen.width(), R.width()));
            QCOMPARE(R.top(), Expected(Screen.top(), Screen.height(), R.height()));
        }
    }

    void reactivationResetsProgressButKeepsRows()
    {
        const QStringList Rows = Column(FMain->StringGrid1, 0);
        // The bar and the title are set to values that activation has to undo, while the rows have
        // to stay as they were. The window must lose the focus in between, since showing one that
        // is already active would bring no activation.
        FMain->ProgressBar1->setValue(50);
        FMain->setWindowTitle("changed");
        QWidget Other;
        Other.show();
        Other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Other));
        FMain->Show();
        QVERIFY(QTest::qWaitForWindowActive(FMain));
        QCOMPARE(FMain->ProgressBar1->value(), 0);
        QCOMPARE(FMain->windowTitle(), QString("Skarvello v1.0b"));
        QCOMPARE(Column(FMain->StringGrid1, 0), Rows);
    }

    void titleBarPaintsTheStateAndDragsTheWindow()
    {
        // The leftmost and the rightmost pixel at half height, the two ends of the colour run
        // across the bar. It starts black in both states, so the right end tells whether the
        // window is active.
        auto Ends = [] {
            const QImage I = FMain->CaptionControl1->grab().toImage();
            return std::pair(I.pixelColor(0, I.height() / 2), I.pixelColor(I.width() - 1, I.height() / 2));
        };
        QCOMPARE(Ends(), std::pair(QColor(Qt::black), clActiveCaption()));
        QWidget Other;
        Other.show();
        Other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Other));
        QCOMPARE(Ends(), std::pair(QColor(Qt::black), clInactiveCaption()));
        FMain->Show();
        QVERIFY(QTest::qWaitForWindowActive(FMain));

        // Where the platform offers no system move, as here, the bar moves the window itself.
        const QPoint Start = FMain->pos(), Grab = InWindow(FMain->CaptionControl1, {200, 9});
        // The grab point is 200 pixels in from the left of the caption. The pointer then moves by
        // (30, 20), and the window has to follow by the same amount.
        QTest::mousePress(FMain->windowHandle(), Qt::LeftButton, {}, Grab);
        QTest::mouseMove(FMain->windowHandle(), Grab + QPoint(30, 20));
        // The window has moved under the pointer: the same screen point is the old local one.
        QTest::mouseRelease(FMain->windowHandle(), Qt::LeftButton, {}, Grab);
        QCOMPARE(FMain->pos(), Start + QPoint(30, 20));
        FMain->move(Start);
    }

    void firstCatalogueOfTheCurrentDirectory()
    {
        QCOMPARE(FMain->Directory(), Dir.Path());
        QCOMPARE(FMain->DirectoryPrefix(), Dir.Path() + "/");
        const QStringList Names = Column(FMain->StringGrid1, 0);
        // The files alpha and bravo and the one with the Latin-1 name; notes.txt is not among them
        // under the first filter. The third name is left out of the comparison below.
        QCOMPARE(Names.size(), 3);
        QCOMPARE(Names.mid(0, 2), QStringList({"ALPHA.V64", "BRAVO.JAP"}));
        // The image holds the title in small letters, and the grid shows it in capitals with its
        // trailing blanks.
        QCOMPARE(FMain->StringGrid1->Cell(1, 1), QString("EXAMPLE GAME        "));
        // Windows 3.1 style: ancestors down to the current directory, then its visible subdirectories.
        TDirectoryListBox* L = FMain->DirectoryListBox1;
        std::vector<std::string> Expected{"/"};
        std::string Path;
        // Walking the path's parts builds each ancestor in turn: for /tmp/x the list is "/",
        // "/tmp", "/tmp/x". The root is skipped in the loop, as it is in the list from the start.
        for (const auto& Part : std::filesystem::path(Dir.Path()))
            if (Part != "/") {
                Path += '/';
                Path += Part.string();
                Expected.push_back(Path);
            }
        for (const auto& D : {Latin, Gone, Sub}) Expected.push_back(D);
        std::vector<std::string> Shown;
        for (int R = 0; R < L->count(); ++R) Shown.push_back(L->ItemPath(R));
        // The last three entries are the subdirectories, whose order is not the subject here, so
        // both lists are sorted there. The ancestors before them are compared in the order shown.
        std::sort(Expected.end() - 3, Expected.end());
        std::sort(Shown.end() - 3, Shown.end());
        QCOMPARE(Shown, Expected);
        QCOMPARE(L->ItemPath(L->currentRow()), Dir.Path());
    }

    void startReadsItsDirectoryOnceAndPreferencesShareIt()
    {
        TScratchDir Start;
        Start.Write("one.v64", MakeImage(TByteOrder::Unit, "ONE                 ", 68));
        Start.MakeDirectory("inner");
        // The window made below takes its directory from the process, so the change has to come
        // first. The watch is set before the window too, or its first read would be missed.
        QVERIFY(::chdir(Start.Path().c_str()) == 0);
        TDirectoryReads Reads(Start.Path());
        {
            TFMain W;
            W.show();
            QVERIFY(QTest::qWaitFor([&] { return W.Settled(); }));
            QCoreApplication::processEvents();
            QCOMPARE(Column(W.StringGrid1, 0), QStringList({"ONE.V64"}));
            QVERIFY(FindItem(W.DirectoryListBox1, Start.File("inner")) >= 0);
            // The tree needs the subdirectories and the file list the files, and one pass over the
            // directory has to serve both.
            QCOMPARE(Reads.Count(), 1);
            // F5 reads it once more, for the tree and the file list together.
            QTest::keyClick(W.windowHandle(), Qt::Key_F5);
            QCOMPARE(Reads.Count(), 2);
        }
        // The process goes back to the shared directory before the scratch one is removed, and the
        // rest of the tests rely on being there.
        QVERIFY(::chdir(Dir.Path().c_str()) == 0);

        // Preferences read nothing until shown, and then take the main window's subdirectories
        // of the same directory.
        TDirectoryReads Here(Dir.Path());
        // Made without a start directory, so it means the process's current one, which is also the
        // main window's.
        TFPrefs Prefs;
        QCOMPARE(Here.Count(), 0);
        Prefs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Prefs));
        QCOMPARE(Here.Count(), 0);
        QCOMPARE(Prefs.DirectoryListBox1->Directory(), Dir.Path());
        QCOMPARE(Prefs.DirectoryListBox1->Subdirectories(), FMain->DirectoryListBox1->Subdirectories());
        QVERIFY(!Prefs.DirectoryListBox1->Subdirectories().empty());
        Prefs.hide();
    }

    void statusTextsAroundTheRebuild()
    {
        TRecordingMain W;
        W.show();
        // The first catalogue runs from the event loop after the window is shown, so the texts can
        // be compared once it has settled.
        QVERIFY(QTest::qWaitFor([&] { return W.Settled(); }));
        // Start-up: the window is on the screen before the first catalogue is built, and the
        // list is first read inside the directory change handler.
        QVERIFY(W.PaintedBeforeTheFirstText);
        QCOMPARE(W.Updates.first(), QString(" Getting filelist..."));
        QCOMPARE(W.Updates.at(1), QString(" Reading file information..."));
        QCOMPARE(W.Updates.last(), QString(" Done..."));
        QCOMPARE(W.StatusBar1->PanelText(4), QString("3 Files "));

        // A later change: the linked file list has already rebuilt when the handler's texts come.
        W.Updates.clear();
        // The entry is found by its path and then double-clicked at the place where it is drawn,
        // so the change takes the same way as a user's.
        const int Row = FindItem(W.DirectoryListBox1, Sub);
        QVERIFY(Row >= 0);
        const QRect R = W.DirectoryListBox1->visualItemRect(W.DirectoryListBox1->item(Row));
        QTest::mouseDClick(W.windowHandle(), Qt::LeftButton, {},
                           InWindow(W.DirectoryListBox1->viewport(), R.center()));
        QCOMPARE(W.Directory(), Sub);
        QCOMPARE(W.Updates, QStringList({" Reading file information...", " Reading file information...",
                                         " Getting filelist...", " Done..."}));
        QCOMPARE(Column(W.StringGrid1, 0), QStringList({"DELTA.V64"}));
        QCOMPARE(W.StatusBar1->PanelText(4), QString("1 Files "));

        // The explicit update paints at once, without the event loop, once per display frame.
        TPaintCounter Counter, BarCounter;
        W.StatusBar1->installEventFilter(&Counter);
        W.ProgressBar1->installEventFilter(&BarCounter);
        // The bar is painted at most once a frame, so a whole frame has to pass since the last
        // update, or the explicit one below could be held back.
        std::this_thread::sleep_for(TFramePacer::Frame);
        W.SetPanelText(0, " Sending x... ");
        W.UpdateStatusBar();
        QCOMPARE(Counter.Paints, 1);

        // A burst of progress events paints no faster than frames pass; what it held back is
        // painted when the event loop runs.
        W.ProgressBar1->setMaximum(100);
        // Started just before the burst, so the time measured covers each of the 101 calls.
        const auto Start = TFramePacer::TClock::now();
        for (int P = 0; P <= 100; ++P) W.GameDoctor1Progress(gdaSending, "X", 1, std::uint8_t(P));
        // The frames that fit into the time taken, plus one for the paint that may come at once. A
        // burst lasting 2.4 frames gives 2 + 1 = 3. The limit follows the clock, so a slow machine
        // does not make the test fail.
        const int Frames = int((TFramePacer::TClock::now() - Start) / TFramePacer::Frame) + 1;
        // The 1 taken off is the explicit update counted before the burst.
        QVERIFY2(Counter.Paints - 1 <= Frames, qPrintable(QString::number(Counter.Paints)));
        QVERIFY2(BarCounter.Paints <= Frames, qPrintable(QString::number(BarCounter.Paints)));
        // The last events of the burst may fall inside a frame that has already been painted.
        // Their paint is left for the event loop, so the total has to grow once it runs.
        const int Held = Counter.Paints + BarCounter.Paints;
        QCoreApplication::processEvents();
        QVERIFY(Counter.Paints + BarCounter.Paints > Held);
        QCOMPARE(W.StatusBar1->PanelText(2), QString("100 % "));
        QCOMPARE(W.ProgressBar1->value(), 100);
    }

    void rebuildKeepsTheWindowAliveAndDropsInput()
    {
        TRecordingMain W;
        W.show();
        QVERIFY(QTest::qWaitFor([&] { return W.Settled(); }));
        W.SlowClock = std::chrono::milliseconds(30);
        // The three lists are cleared together, so that what they hold afterwards belongs to the
        // rebuild alone and matches by index.
        W.Updates.clear();
        W.BarAtUpdates.clear();
        W.CountsAtUpdates.clear();
        TArrival Arrival;
        Arrival.Updates = &W.Updates;
        // Posted before the filter is changed and not sent at once, so it can arrive in the middle
        // only if the rebuild itself lets the event loop turn.
        QCoreApplication::postEvent(&Arrival, new QEvent(QEvent::User));
        // A click on the third row and a close request, made while the rebuild runs.
        const QPoint Third = W.StringGrid1->visualRect(W.StringGrid1->model()->index(3, 0)).center();
        // The click is posted in the same way, so it waits in the queue until the rebuild hands
        // events out, when the window has to drop it.
        for (QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(W.StringGrid1->viewport(),
                                        new QMouseEvent(T, Third,
                                                        W.StringGrid1->viewport()->mapToGlobal(Third),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&W, new QCloseEvent);
        Choose(W.FilterComboBox1, 5);
        // The fifth filter lists notes.txt beside the three images, so there are four files and
        // the heading row.
        QCOMPARE(W.StringGrid1->rowCount(), 5);
        QVERIFY2(Arrival.SeenAt > 0 && Arrival.SeenAt < W.Updates.size(),
                 qPrintable(QString::number(Arrival.SeenAt)));
        QCoreApplication::processEvents();
        // Row 3 was clicked during the rebuild, so a selection on row 1 shows that the click was
        // dropped and not kept for later. The window still being visible shows the same for the
        // close request.
        QCOMPARE(W.StringGrid1->Row(), 1);
        QVERIFY(W.isVisible());
        // A frame passes with every file after the first: the bar and the count show each
        // one's place; the bar ends at 0.
        QCOMPARE(W.BarAtUpdates, QList<int>({0, 0, 1, 2, 3}));
        // The bar counts from 0 and the text from 1: at the update where the bar stands at 1 the
        // text says 2 files, and the last file gives 3 and 4. The first two updates come before
        // that, with the bar at 0.
        QCOMPARE(W.CountsAtUpdates.mid(2), QStringList({"2 Files ", "3 Files ", "4 Files "}));
        QCOMPARE(W.ProgressBar1->value(), 0);
    }

    void gridDrawnOnceAfterTheRebuild()
    {
        // The status bar is repainted once per file; the grid must not be drawn with it.
        QCoreApplication::processEvents();
        TPaintCounter Counter;
        FMain->StringGrid1->viewport()->installEventFilter(&Counter);
        Choose(FMain->FilterComboBox1, 5);
        // The rebuild has returned but the event loop has not run since, so a paint counted here
        // would have been made in the middle of it.
        QCOMPARE(Counter.Paints, 0);
        QCoreApplication::processEvents();
        QVERIFY(Counter.Paints > 0);
        Choose(FMain->FilterComboBox1, 0);
    }

    void filterRules()
    {
        // The steps build on each other, starting from the filter in force at the start, which is
        // 0. Going from 5 to 7 and back to 5 leaves the rows alone, and so does choosing the same
        // filter again.
        const struct {
            int To;
            bool Rebuilds;
            QStringList Names;
        } Steps[] = {
            {0, false, {}},
            {5, true, {"ALPHA.V64", "BRAVO.JAP", "NOTES.TXT"}},
            {7, false, {}},
            {5, false, {}},
            {1, true, {"ALPHA.V64"}},
            {1, false, {}},
            {0, true, {"ALPHA.V64", "BRAVO.JAP"}},
        };
        TStringGrid* G = FMain->StringGrid1;
        for (const auto& S : Steps) {
            // A mark put into the size column of the first file. A rebuild writes the cell anew,
            // so finding the mark tells that none took place.
            G->SetCell(2, 1, "untouched");
            Choose(FMain->FilterComboBox1, S.To);
            // Only as many names as the step lists are compared, since the file with the Latin-1
            // name has a row of its own that the table leaves out.
            const QStringList Names = Column(G, 0).mid(0, S.Names.size());
            if (S.Rebuilds) {
                QCOMPARE(Names, S.Names);
                QVERIFY(G->Cell(2, 1) != "untouched");
            } else {
                QCOMPARE(G->Cell(2, 1), QString("untouched"));
            }
        }
        Choose(FMain->FilterComboBox1, 5);
        const int NotesRow = int(Column(G, 0).indexOf("NOTES.TXT")) + 1;
        QCOMPARE(G->Cell(1, NotesRow), QString("ILLEGAL NAME"));
        Choose(FMain->FilterComboBox1, 0);
    }

    void gridKeepsOneWholeRowSelectedAndScrollsOnlyUpAndDown()
    {
        // The order matters: each value is the index into the array of expected rows in the loop
        // below.
        enum TExpect { Keep, First, Last, Next, Previous, Any };
        using TAct = std::function<void(TGridFixture&)>;
        auto Key = [](Qt::Key K, Qt::KeyboardModifiers M = {}) {
            return TAct([=](TGridFixture& F) { QTest::keyClick(F.Host.windowHandle(), K, M); });
        };
        // The place is passed as a function and worked out when the action runs, since the fixture
        // does not exist yet while the table is built.
        auto Click = [](auto Where, Qt::KeyboardModifiers M = {}) {
            return TAct([=](TGridFixture& F) {
                QTest::mouseClick(F.Host.windowHandle(), Qt::LeftButton, M, Where(F));
            });
        };
        // Presses on row 2, which is the selected one, moves with the button held and lets go at
        // the target. A plain table view would select the rows in between as well.
        auto Drag = [](auto To) {
            return TAct([=](TGridFixture& F) {
                QWindow* W = F.Host.windowHandle();
                QTest::mousePress(W, Qt::LeftButton, {}, F.RowAt(2));
                QTest::mouseMove(W, To(F));
                QTest::mouseRelease(W, Qt::LeftButton, {}, To(F));
            });
        };
        auto Below = [](const TGridFixture& F) { return F.BelowLastRow(); };
        auto Selected = [](const TGridFixture& F) { return F.RowAt(2); };
        auto Third = [](const TGridFixture& F) { return F.RowAt(3); };
        auto ThirdsLastColumn = [](const TGridFixture& F) { return F.RowAt(3, 2); };
        const struct {
            const char* Name;
            TAct Act;
            TExpect Expect;
        } Cases[] = {
            {"click below the last row", Click(Below), Keep},
            {"ctrl+click on the selected row", Click(Selected, Qt::ControlModifier), Keep},
            {"ctrl+click on another row", Click(Third, Qt::ControlModifier), Next},
            {"shift+click on another row", Click(Third, Qt::ShiftModifier), Next},
            {"click in the cut last column, then wait for the view's delayed scroll",
             [=](TGridFixture& F) {
                 Click(ThirdsLastColumn)(F);
                 QTest::qWait(QApplication::doubleClickInterval() + 200);
             },
             Next},
            {"drag to another row", Drag(Third), Next},
            {"drag below the last row", Drag(Below), Any},
            {"ctrl+space", Key(Qt::Key_Space, Qt::ControlModifier), Keep},
            {"space", Key(Qt::Key_Space), Keep},
            {"ctrl+a", Key(Qt::Key_A, Qt::ControlModifier), Keep},
            {"home", Key(Qt::Key_Home), First},
            {"end", Key(Qt::Key_End), Last},
            {"ctrl+home", Key(Qt::Key_Home, Qt::ControlModifier), First},
            {"ctrl+end", Key(Qt::Key_End, Qt::ControlModifier), Last},
            {"shift+end", Key(Qt::Key_End, Qt::ShiftModifier), Last},
            {"right", Key(Qt::Key_Right), Next},
            {"left", Key(Qt::Key_Left), Previous},
            {"down", Key(Qt::Key_Down), Next},
            {"ctrl+down", Key(Qt::Key_Down, Qt::ControlModifier), Any},
            {"page up", Key(Qt::Key_PageUp), First},
            {"page down", Key(Qt::Key_PageDown), Any},
        };
        // Three files fit into the view, so nothing has to scroll; 40 rows do not, which brings in
        // the cases where the selection moves the view.
        for (const int Files : {3, 40}) {
            TGridFixture F(Files);
            QVERIFY(QTest::qWaitForWindowActive(&F.Host));
            TStringGrid* G = F.Grid;
            const int ViewHeight = G->viewport()->height();
            for (const auto& C : Cases) {
                const QByteArray Where = QByteArray(C.Name) + " with " + QByteArray::number(Files) + " files";
                G->SetFixedRows(1);
                // Brings each case back to row 2, whatever the one before did. From there the next
                // row is 3 and the one before is 1.
                QTest::mouseClick(F.Host.windowHandle(), Qt::LeftButton, {}, F.RowAt(2));
                QCOMPARE(G->Row(), 2);
                C.Act(F);
                const QModelIndexList Rows = G->selectionModel()->selectedRows();
                QVERIFY2(Rows.size() == 1, Where);
                QVERIFY2(Rows[0].row() == G->Row(), Where);
                // Read with the case's expectation as the index: Keep is 2, First 1, Last the
                // number of files, Next 3, Previous 1. Any takes the row that is selected now, so
                // it accepts each row and leaves the other checks to do the work.
                const int Expected[] = {2, 1, Files, 3, 1, G->Row()};
                QVERIFY2(G->Row() == Expected[C.Expect], Where);
                // The columns are 16 pixels wider than the grid, so a view that brings the current
                // cell into sight would scroll sideways. Both the bar and the first column's place
                // have to show that it did not.
                QVERIFY2(G->horizontalScrollBar()->value() == 0 && G->columnViewportPosition(0) == 0, Where);
                // The selected row shows whole, and so does the top row: nothing of a row
                // peeks out under the fixed row.
                const int Y = G->rowViewportPosition(G->Row());
                // Compared within the body's viewport: a row that starts above 0 or ends below the
                // height is cut.
                QVERIFY2(Y >= 0 && Y + G->rowHeight(G->Row()) <= ViewHeight, Where);
                QVERIFY2(G->rowViewportPosition(G->rowAt(0)) == 0, Where);
            }
        }
    }

    void gridFocusFramesTheRowAndCutTextsShowInFull()
    {
        TGridFixture F(3);
        QVERIFY(QTest::qWaitForWindowActive(&F.Host));
        TStringGrid* G = F.Grid;
        const QString Error = "BAD SHIT (ERROR 5: Input/output error)";
        // A text too wide for its column of 175 pixels, which the tooltip part needs; the row is
        // then selected for the part about the frame.
        G->SetCell(1, 2, Error);
        QTest::mouseClick(F.Host.windowHandle(), Qt::LeftButton, {}, F.RowAt(2, 0));

        // The focus frame runs along the whole row, the last column included.
        const QImage Shot = G->viewport()->grab().toImage();
        const int Top = G->rowViewportPosition(2);
        const QColor Highlight = G->palette().color(QPalette::Highlight);
        int Framed = 0;
        // Counts the pixels in the row's top line, within the last column, that are not in the
        // highlight colour. Without a frame they would be in that colour. Two pixels at the view's
        // right end are left out.
        for (int X = G->columnViewportPosition(2); X < G->viewport()->width() - 2; ++X)
            Framed += Shot.pixelColor(X, Top) != Highlight;
        QVERIFY(Framed > 10);

        // A tooltip shows a cell's text only where the column cuts it.
        auto Tip = [&](int Row, int Col) {
            const QPoint P = G->visualRect(G->model()->index(Row, Col)).center();
            // The event is made and sent by hand, so the answer is there at once and no pointer
            // has to rest on the cell.
            QHelpEvent E(QEvent::ToolTip, P, G->viewport()->mapToGlobal(P));
            QApplication::sendEvent(G->viewport(), &E);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // The short title in row 1 fits its column, so no tooltip may come. It is asked first,
        // while no earlier tooltip is up.
        QCOMPARE(Tip(1, 1), QString());
        QCOMPARE(Tip(2, 1), Error);
        QToolTip::hideText();
    }

    void gridTooltipsTellTheRealNameAndFitTheScreen()
    {
        // A name of 215 characters without a break, which on one line would make a very wide
        // tooltip.
        const std::string Long = std::string(211, 'a') + ".v64";
        // The tooltip tells the real name when the capitals on the screen differ from it. A byte
        // that is no UTF-8 is written as \xE9, and a tab as \x09, so that the name can be told
        // exactly.
        const struct {
            QString Shown;
            std::string Real;
            QString Tip; // as read; empty for none
        } Cases[] = {
            {"UPPER.V64", "UPPER.V64", ""},
            {"UPPER.V64", "upper.v64", "upper.v64"},
            {"\uFFFDT\uFFFD.V64", "\xE9t\xE9.v64", "\\xE9t\\xE9.v64"},
            {"TAB\t.V64", "tab\t.v64", "tab\\x09.v64"},
            // Markup in a name is shown as it is, never rendered.
            {"<B>X</B>.V64", "<b>x</b>.v64", "<b>x</b>.v64"},
            {QString::fromStdString(Long).toUpper(), Long, QString::fromStdString(Long)},
        };
        TGridFixture F(int(std::size(Cases)));
        QVERIFY(QTest::qWaitForWindowActive(&F.Host));
        TStringGrid* G = F.Grid;
        for (int R = 1; R <= int(std::size(Cases)); ++R) {
            G->SetCell(0, R, Cases[R - 1].Shown);
            G->SetRowFileName(R, Cases[R - 1].Real);
        }
        const int ScreenWidth = F.Host.screen()->availableGeometry().width();
        for (int R = 1; R <= int(std::size(Cases)); ++R) {
            const QByteArray Where = QByteArray::fromStdString(Cases[R - 1].Real);
            // Brings the row into view first, since the position sent with the event has to lie
            // inside the viewport.
            G->scrollTo(G->model()->index(R, 0));
            const QPoint P = G->visualRect(G->model()->index(R, 0)).center();
            QHelpEvent E(QEvent::ToolTip, P, G->viewport()->mapToGlobal(P));
            QApplication::sendEvent(G->viewport(), &E);
            const QString Raw = QToolTip::isVisible() ? QToolTip::text() : QString();
            // The grid may give the tooltip as rich text to have it wrapped. It is turned back
            // into plain text and freed of line breaks, so a long name wrapped over several lines
            // still compares equal to the name itself.
            QString Read =
                Qt::mightBeRichText(Raw) ? QTextDocumentFragment::fromHtml(Raw).toPlainText() : Raw;
            Read.remove(QLatin1Char('\n')).remove(QChar::LineSeparator);
            QVERIFY2(Read == Cases[R - 1].Tip, Where + ": " + Read.toUtf8());
            // Qt gives no access to its tooltip widget, so it is found among the top-level windows
            // by the name of its class.
            for (QWidget* W : QApplication::topLevelWidgets())
                if (W->isVisible() && W->inherits("QTipLabel"))
                    QVERIFY2(W->width() <= ScreenWidth, Where + " is wider than the screen");
            QToolTip::hideText();
        }
    }

    // Cells set in a fill reach the views once it ends, as one change of the rows set in it
    // that the grid still has.
    void gridFillTellsItsRowsOnceAtTheEnd()
    {
        // In the first case rows 3 and 2 are set, and one change of rows 2 to 3 is told. In the
        // second the count of 3 leaves rows 0 to 2, so row 3 has gone and the change covers row 2
        // alone. In the third no row that was set is left, and nothing is told.
        const struct {
            const char* Name;
            QList<int> Rows; // set in the fill, in this order
            int RowsAfter;   // the grid's row count once they are set
            QList<int> Told; // first and last row of the one change told; none when empty
        } Cases[] = {
            {"two rows", {3, 2}, 4, {2, 3}},
            {"the last row dropped", {2, 3}, 3, {2, 2}},
            {"every row set dropped", {3}, 3, {}},
            {"nothing set", {}, 4, {}},
        };
        for (const auto& C : Cases) {
            TGridFixture F(3);
            QAbstractItemModel* Model = F.Grid->model();
            QList<QList<int>> Told;
            // Notes each change as top row, left column, bottom row and right column, so that the
            // number of changes is checked along with their extent.
            connect(Model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& A, const QModelIndex& B) {
                Told << QList<int>({A.row(), A.column(), B.row(), B.column()});
            });
            {
                // Works by its lifetime: the fill begins here and ends with the block, where its
                // destructor tells the change.
                const TStringGrid::TFill Fill(*F.Grid);
                for (const int R : C.Rows) F.Grid->SetCell(1, R, QString("NEW %1").arg(R));
                F.Grid->SetRowCount(C.RowsAfter);
                QVERIFY2(Told.isEmpty(), C.Name);
            }
            // A change told at the end of a fill spans the columns 0 to 2, although the cells set
            // here are all in column 1.
            const QList<QList<int>> Expected =
                C.Told.isEmpty() ? QList<QList<int>>() : QList<QList<int>>({{C.Told[0], 0, C.Told[1], 2}});
            QVERIFY2(Told == Expected, C.Name);
            for (const int R : C.Rows)
                if (R < C.RowsAfter) QCOMPARE(F.Grid->Cell(1, R), QString("NEW %1").arg(R));
            // Outside a fill, each cell is told as it is set.
            F.Grid->SetCell(2, 1, "1 MBit");
            // One more change than before, and for that single cell: row 2, column 1 is set, yet
            // what is told is read back as row 1, column 2 in the recorded order only if the call
            // takes the column first, as SetCell does.
            QVERIFY2(Told.size() == Expected.size() + 1 && Told.last() == QList<int>({1, 2, 1, 2}), C.Name);
        }
    }

    void gridIsATableToAScreenReader()
    {
        TStringGrid* G = FMain->StringGrid1;
        QAccessibleInterface* Grid = QAccessible::queryAccessibleInterface(G);
        QVERIFY(Grid);
        QCOMPARE(Grid->role(), QAccessible::Table);
        QAccessibleTableInterface* Table = Grid->tableInterface();
        QVERIFY(Table);
        QCOMPARE(Table->columnCount(), 3);
        // The fixed row heads the columns; it is no row of the table.
        QCOMPARE(Table->rowCount(), G->rowCount() - 1);
        const QStringList Headers{" Filename", " Game Name", " Bits"};
        for (int C = 0; C < 3; ++C) {
            QCOMPARE(Table->columnDescription(C), Headers[C]);
            QCOMPARE(Grid->child(C)->role(), QAccessible::ColumnHeader);
            QCOMPARE(Grid->child(C)->text(QAccessible::Name), Headers[C]);
        }
        // The headings count as children too, three for each row and three for themselves: with 3
        // files there are 3 * (3 + 1) = 12.
        QCOMPARE(Grid->childCount(), 3 * (Table->rowCount() + 1));

        for (int Row = 0; Row < Table->rowCount(); ++Row)
            for (int C = 0; C < 3; ++C) {
                QAccessibleInterface* Cell = Table->cellAt(Row, C);
                QVERIFY(Cell);
                QCOMPARE(Cell->role(), QAccessible::Cell);
                // The table's row 0 is the grid's row 1, as the heading row is not part of the
                // table.
                QCOMPARE(Cell->text(QAccessible::Name), G->ShownText(Row + 1, C));
                QAccessibleTableCellInterface* Place = Cell->tableCellInterface();
                QCOMPARE(QList<int>({Place->rowIndex(), Place->columnIndex()}), QList<int>({Row, C}));
                QCOMPARE(Place->columnHeaderCells().value(0)->text(QAccessible::Name), Headers[C]);
                // The children are numbered row by row with the headings first: the second cell of
                // the first file is 3 * (0 + 1) + 1 = 4. The way back from the number and the way
                // from a point have to lead to the same cell.
                QCOMPARE(Grid->indexOfChild(Cell), 3 * (Row + 1) + C);
                QCOMPARE(Grid->child(3 * (Row + 1) + C), Cell);
                QCOMPARE(Grid->childAt(Cell->rect().center().x(), Cell->rect().center().y()), Cell);
            }
        QCOMPARE(Table->cellAt(0, 0)->text(QAccessible::Name), QString("ALPHA.V64"));
        QCOMPARE(Grid->childAt(Grid->child(1)->rect().center().x(), Grid->child(1)->rect().center().y()),
                 Grid->child(1));
        // The real name, where the capitals hide it.
        const int Latin = int(Column(G, 1).indexOf("LATIN NAME          "));
        // The column's list and the table both leave out the heading row, so the index needs no
        // correction here.
        QCOMPARE(Table->cellAt(Latin, 0)->text(QAccessible::Description),
                 QString("\\xE9t\\xE9.v64\nBoot chip unknown"));

        // The selection is the grid's row, either way.
        G->selectRow(2);
        // The grid's row 2 is row 1 for the screen reader.
        QCOMPARE(Table->selectedRows(), QList<int>({1}));
        QVERIFY(Table->cellAt(1, 2)->tableCellInterface()->isSelected());
        QVERIFY(Table->cellAt(1, 0)->state().selected);
        QVERIFY(!Table->cellAt(0, 0)->state().selected);
        QVERIFY(Table->selectRow(0));
        QCOMPARE(G->Row(), 1);
        // A row past the end is refused, and so is taking the selection away, because the grid
        // keeps one row selected. The row is checked again afterwards to show that neither call
        // moved it.
        QVERIFY(!Table->selectRow(Table->rowCount()));
        QVERIFY(!Table->unselectRow(0));
        QCOMPARE(G->Row(), 1);

        // A new listing's rows, and none of the old.
        Choose(FMain->FilterComboBox1, 5);
        QCOMPARE(Table->rowCount(), G->rowCount() - 1);
        QCOMPARE(Table->cellAt(Table->rowCount() - 1, 0)->text(QAccessible::Name),
                 G->ShownText(G->rowCount() - 1, 0));
        Choose(FMain->FilterComboBox1, 0);
        // The number of rows is one past the last valid index, so the answer has to be null and
        // not a stale cell.
        QVERIFY(!Table->cellAt(Table->rowCount(), 0));
    }

    // A screen reader's "open" on a selector is input as a click is: refused while the window
    // takes none, or the list would open over it and take the keys that change the catalogue.
    void selectorsOpenForAScreenReaderOnlyWhileTheyTakeInput()
    {
        // Asks for the list as a screen reader does, notes whether it came up, and closes it, so
        // that the next case starts from a closed list.
        const auto Opens = [](QComboBox* Box) {
            QAccessible::queryAccessibleInterface(Box)->actionInterface()->doAction(
                QAccessibleActionInterface::showMenuAction());
            const bool Open = Box->view()->isVisible();
            Box->hidePopup();
            return Open;
        };
        // The work counts as running for as long as the object exists, so the optional starts it
        // with emplace and ends it with reset inside one case.
        std::optional<TLongWork> Work;
        const struct {
            const char* Name;
            std::function<void()> Set, Reset;
            bool Opens;
        } Cases[] = {
            {"the window taking input", [] {}, [] {}, true},
            {"another window in front", [] { FMain->Disable(); }, [] { FMain->Enable(); }, false},
            {"a delivery or a rebuild running", [&] { Work.emplace(); }, [&] { Work.reset(); }, false},
            {"the selector switched off", [] { FMain->FilterComboBox1->setEnabled(false); },
             [] { FMain->FilterComboBox1->setEnabled(true); }, false},
        };
        for (const auto& C : Cases) {
            C.Set();
            const bool Opened = Opens(FMain->FilterComboBox1);
            // Undone before the check, because a failed check leaves the function at once and
            // would leave the shared window disabled for the tests after it.
            C.Reset();
            QVERIFY2(Opened == C.Opens, C.Name);
        }
        // Asked again while open, it closes, as a second click does.
        QAccessibleActionInterface* Drive =
            QAccessible::queryAccessibleInterface(FMain->DriveComboBox1)->actionInterface();
        Drive->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(FMain->DriveComboBox1->view()->isVisible());
        Drive->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(!FMain->DriveComboBox1->view()->isVisible());
    }

    // The file name's tooltip and description tell an image's boot chip and whether its
    // checksum words are right, read when a tooltip first asks for the row and then kept: the
    // rebuild reads no more than before.
    void fileNameTipTellsTheBootChipAndChecksum()
    {
        // The tooltip names the file only where its capitals hide the real name, so UPPER.V64 gets
        // the chip's line alone and wrong.v64 gets its name in front. A file that is no image gets
        // no tooltip at all.
        const struct {
            std::string Name;
            std::vector<std::uint8_t> Content;
            QString Tip; // as read; empty for none
        } Cases[] = {
            {"UPPER.V64", BootSampleImage(TByteOrder::Unit, BootSamples[2], true),
             "Boot chip 6102, checksum right"},
            {"wrong.v64", BootSampleImage(TByteOrder::Little, BootSamples[5], false),
             "wrong.v64\nBoot chip 6106, checksum wrong"},
            {"UNKNOWN.V64", MakeBootImage(TByteOrder::Unit, 1, {}, BootSampleSize, 9), "Boot chip unknown"},
            {"TEXT.V64", Bytes("plain text, no image at all........................."), ""},
        };
        for (const auto& C : Cases) Dir.Write(C.Name, C.Content);
        TStringGrid* G = FMain->StringGrid1;
        // The bytes read are the measure of when the images are examined: few during the rebuild,
        // nearly a whole image at the first tooltip, few again at the second.
        const long BeforeRebuild = BytesRead();
        FMain->Refresh();
        QVERIFY(BytesRead() - BeforeRebuild < 256 * 1024);

        auto Tip = [&](const std::string& Name) {
            // Looks the row up by the file's real name. A name that is not listed ends the loop at
            // the row count.
            int Row = 1;
            while (Row < G->rowCount() && G->RowFileName(Row) != Name) ++Row;
            G->scrollTo(G->model()->index(Row, 0));
            const QPoint P = G->visualRect(G->model()->index(Row, 0)).center();
            QHelpEvent E(QEvent::ToolTip, P, G->viewport()->mapToGlobal(P));
            QApplication::sendEvent(G->viewport(), &E);
            // A tip that was up stays a moment after the next row has none; the grid then
            // leaves the event to others.
            const QString Text = E.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
            QToolTip::hideText();
            return std::pair(Row, Text);
        };
        QAccessibleTableInterface* Table = QAccessible::queryAccessibleInterface(G)->tableInterface();
        for (const auto& C : Cases) {
            // Taken before the tooltip, while Between is taken after the tooltip and the
            // description, so the difference covers the first examination of the file.
            const long Before = BytesRead();
            const auto [Row, Text] = Tip(C.Name);
            QVERIFY2(Text == C.Tip, (C.Name + ": " + Text.toStdString()).c_str());
            QCOMPARE(Table->cellAt(Row - 1, 0)->text(QAccessible::Description), C.Tip);
            // Asked again, the row's answer is kept.
            const long Between = BytesRead();
            QCOMPARE(Tip(C.Name).second, C.Tip);
            // The limit leaves room for reading the counter's own file, but not for reading a
            // whole image again.
            QVERIFY2(BytesRead() - Between < 64 * 1024, C.Name.c_str());
            if (C.Content.size() == BootSampleSize)
                QVERIFY2(Between - Before >= long(BootSampleSize) - 0x40, C.Name.c_str());
        }

        // A pointer resting on the row brings the tooltip up, as a user sees it.
        std::filesystem::resize_file(Dir.File("UPPER.V64"), 0x1000);
        // The file has just been cut to 4096 bytes. The new listing drops the answer kept for its
        // row, so the tooltip has to examine the file again and finds it too short.
        FMain->Refresh();
        int Upper = 1;
        while (G->RowFileName(Upper) != "UPPER.V64") ++Upper;
        G->scrollTo(G->model()->index(Upper, 0));
        // The tooltip of the loop above fades with a delay. Without this wait it could be taken
        // for the one that the pointer brings up.
        QTRY_VERIFY(!QToolTip::isVisible());
        QTest::mouseMove(G->viewport(), G->visualRect(G->model()->index(Upper, 0)).center());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString("Boot chip 6102, too short to check"));
        QToolTip::hideText();

        for (const auto& C : Cases) std::filesystem::remove(Dir.File(C.Name));
        // Lists the directory again without the four files, so that the later tests find the rows
        // they expect.
        FMain->Refresh();
    }

    void progressHandlerTexts()
    {
        const struct {
            TGameDoctorAction Action;
            std::uint8_t Progress;
            const char* Text;
        } Cases[] = {{gdaSynchronizing, 0, "0 % "},
                     {gdaSynchronized, 0, "0 % "},
                     {gdaSending, 57, "57 % "},
                     {gdaSending, 100, "100 % "}};
        // The progress is a percentage, so with this maximum the bar's value is the number itself.
        FMain->ProgressBar1->setMaximum(100);
        for (const auto& C : Cases) {
            FMain->GameDoctor1Progress(C.Action, "X", 1, C.Progress);
            QCOMPARE(FMain->ProgressBar1->value(), int(C.Progress));
            QCOMPARE(FMain->StatusBar1->PanelText(2), QString(C.Text));
        }
        // A real transfer drives the same handler.
        FMain->SetPanelText(2, "");
        // Row 0 is the heading, hence the 1 added to the index. BRAVO.JAP is the largest of the
        // images, with about 200000 bytes.
        FMain->StringGrid1->selectRow(int(Column(FMain->StringGrid1, 0).indexOf("BRAVO.JAP")) + 1);
        // Returns when the transfer is over, so the text can be checked right after it. The panel
        // was emptied before, so the 100 % cannot be left from the table's last case.
        FMenu->DeliverImage();
        QCOMPARE(FMain->StatusBar1->PanelText(2), QString("100 % "));
    }

    void menuShowAndCloseRules()
    {
        // The surfaces that close the menu are the window's background, the two lists, the grid's
        // heading and the status bar at both ends. The selectors, the button and the progress bar
        // leave it open.
        const struct {
            QWidget* Surface;
            QPoint At;
            bool Closes;
        } Cases[] = {
            {FMain->Panel1, {180, 5}, true},
            {FMain->DirectoryListBox1->viewport(), {20, 100}, true},
            {FMain->StringGrid1->viewport(), {50, 40}, true},
            {FMain->StringGrid1->FixedRowStrip(), {50, 8}, true},
            {FMain->StatusBar1, {20, 10}, true},
            {FMain->StatusBar1, {500, 10}, true},
            {FMain->DriveComboBox1, {30, 8}, false},
            {FMain->FilterComboBox1, {30, 8}, false},
            {FMain->SpeedButton1, {10, 10}, false},
            {FMain->ProgressBar1, {100, 5}, false},
        };
        for (const auto& C : Cases) {
            // Each case opens the menu anew with a click on the button, since the case before may
            // have closed it. The pointer then moves without a click.
            QTest::mouseClick(FMain->windowHandle(), Qt::LeftButton, {},
                              InWindow(FMain->SpeedButton1, {20, 10}));
            QVERIFY(QTest::qWaitForWindowActive(FMenu));
            QTest::mouseMove(FMain->windowHandle(), InWindow(C.Surface, C.At));
            QVERIFY2(FMenu->isVisible() == !C.Closes, C.Surface->metaObject()->className());
        }
    }

    void errorInHandlerIsReportedAndLoopGoesOn()
    {
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
        const QStringList Before = Column(FMain->StringGrid1, 0);
        const int Row = FindItem(FMain->DirectoryListBox1, Gone);
        QVERIFY(Row >= 0);
        // Removed after the tree has listed it, so the entry is still there to be chosen and the
        // change fails while the directory is opened.
        std::filesystem::remove(Gone);
        FMain->DirectoryListBox1->setFocus();
        FMain->DirectoryListBox1->setCurrentRow(Row);
        QTest::keyClick(FMain->windowHandle(), Qt::Key_Return);
        QCOMPARE(Reports.size(), 1);
        // The caption is the application's title, with its comma, followed by the bar that the
        // sink puts in. The message ends as a sentence.
        QVERIFY2(Reports[0].startsWith("Skarvello, v1.0b|") && Reports[0].endsWith("."),
                 qPrintable(Reports[0]));
        QVERIFY(Reports[0].contains("No such file or directory"));
        QCOMPARE(FMain->Directory(), Dir.Path());
        QCOMPARE(Column(FMain->StringGrid1, 0), Before);
        // The highlight is back on the directory the grid lists.
        QCOMPARE(FMain->DirectoryListBox1->ItemPath(FMain->DirectoryListBox1->currentRow()), Dir.Path());

        // The program goes on: the next choice works.
        FMain->DirectoryListBox1->setCurrentRow(FindItem(FMain->DirectoryListBox1, Sub));
        QTest::keyClick(FMain->windowHandle(), Qt::Key_Return);
        QCOMPARE(FMain->Directory(), Sub);
        QCOMPARE(Reports.size(), 1);
        // The directory is made again and the tree is sent back, since both are shared with the
        // later tests.
        std::filesystem::create_directory(Gone);
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
    }

    void f5ReadsTheDirectoryAgainAndKeepsTheSelectedFile()
    {
        TStringGrid* G = FMain->StringGrid1;
        // Looks for the real name, in its own case, and gives -1 when the file is not listed.
        auto RowOf = [&](const std::string& Name) {
            for (int R = 1; R < G->rowCount(); ++R)
                if (G->RowFileName(R) == Name) return R;
            return -1;
        };
        auto F5 = [] { QTest::keyClick(FMain->windowHandle(), Qt::Key_F5); };
        FMain->StringGrid1->setFocus();
        G->selectRow(RowOf("bravo.jap"));
        // Both are made behind the window's back, so they can appear only if the key reads the
        // directory again, for the file list and for the tree.
        Dir.Write("charlie.v64", MakeImage(TByteOrder::Unit, "THIRD GAME          ", 68));
        const std::string Later = Dir.MakeDirectory("later");
        F5();
        QCOMPARE(Column(G, 0).mid(0, 3), QStringList({"ALPHA.V64", "BRAVO.JAP", "CHARLIE.V64"}));
        QCOMPARE(G->RowFileName(G->Row()), std::string("bravo.jap"));
        QVERIFY(FindItem(FMain->DirectoryListBox1, Later) >= 0);
        QCOMPARE(FMain->StatusBar1->PanelText(0), QString(" Done..."));

        // The selected file deleted: the grid starts again at its first row.
        G->selectRow(RowOf("charlie.v64"));
        // The file and the directory go while the file is selected, so there is no row left to
        // return to after the reading.
        std::filesystem::remove(Dir.File("charlie.v64"));
        std::filesystem::remove(Later);
        F5();
        QCOMPARE(RowOf("charlie.v64"), -1);
        QCOMPARE(G->Row(), 1);
        QCOMPARE(FindItem(FMain->DirectoryListBox1, Later), -1);

        // A directory gone since: reported, and the listing stays.
        const std::string Vanishing = Dir.MakeDirectory("vanishing");
        // Entered while it exists and removed afterwards, so that the failure comes from the
        // second reading and not from the change of directory.
        FMain->DirectoryListBox1->SetDirectory(Vanishing);
        std::filesystem::remove(Vanishing);
        F5();
        QCOMPARE(Reports.size(), 1);
        QCOMPARE(FMain->Directory(), Vanishing);
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
    }

    void f5KeepsTheSelectedRowInViewAmongManyFiles()
    {
        TScratchDir Many;
        // The numbers start at 100 so that the names have the same length and sort in the order of
        // the numbers: game100 is row 1 and game159 row 60.
        for (int I = 0; I < 60; ++I)
            Many.Write("game" + std::to_string(100 + I) + ".v64",
                       MakeImage(TByteOrder::Unit, "MANY                ", 68));
        TStringGrid* G = FMain->StringGrid1;
        FMain->DirectoryListBox1->SetDirectory(Many.Path());
        G->setFocus();
        QTest::keyClick(FMain->windowHandle(), Qt::Key_End);
        // End selects game159 in row 60, and five steps up lead to game154 in row 55.
        for (int I = 0; I < 5; ++I) QTest::keyClick(FMain->windowHandle(), Qt::Key_Up);
        QCoreApplication::processEvents();
        const int Top = G->rowAt(0), Row = G->Row();
        QCOMPARE(G->RowFileName(Row), std::string("game154.v64"));
        // Sorts before the others and moves each of them down by one, so game154 is now in row 56.
        // Keeping the row's number instead of the file would select game153.
        Many.Write("game099.v64", MakeImage(TByteOrder::Unit, "FIRST               ", 68));
        QTest::keyClick(FMain->windowHandle(), Qt::Key_F5);
        QCoreApplication::processEvents();
        // The body stays scrolled where it was, and the selected file is selected and shown.
        QCOMPARE(G->RowFileName(G->Row()), std::string("game154.v64"));
        // The same row number is at the top as before, so the view has not jumped, although the
        // file in that row is another one.
        QCOMPARE(G->rowAt(0), Top);
        const int Y = G->rowViewportPosition(G->Row());
        QVERIFY(Y >= 0 && Y + G->rowHeight(G->Row()) <= G->viewport()->height());
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
    }

    void convertedImagesShowTheirNamesWhileTheConversionIsOn()
    {
        Dir.Write("cart.z64", MakeImage(TByteOrder::Big, "Cartridge Order     ", 68));
        Dir.Write("word.n64", MakeImage(TByteOrder::Little, "Word Order          ", 68));
        Choose(FMain->FilterComboBox1, 5);
        // Finds both files by name, as their rows depend on what else is listed, and gives the
        // titles shown beside them.
        auto Names = [] {
            const QStringList Files = Column(FMain->StringGrid1, 0), Games = Column(FMain->StringGrid1, 1);
            return QStringList({Games[Files.indexOf("CART.Z64")], Games[Files.indexOf("WORD.N64")]});
        };
        QCOMPARE(Names(), QStringList({"ILLEGAL NAME", "ILLEGAL NAME"}));
        // Ticking the box is enough: the names are right straight after it, without a new choice
        // of filter or a key. Clearing it has to bring the old texts back in the same way.
        FPrefs->CheckBox2->setChecked(true);
        QCOMPARE(Names(), QStringList({"CARTRIDGE ORDER     ", "WORD ORDER          "}));
        FPrefs->CheckBox2->setChecked(false);
        QCOMPARE(Names(), QStringList({"ILLEGAL NAME", "ILLEGAL NAME"}));
        std::filesystem::remove(Dir.File("cart.z64"));
        std::filesystem::remove(Dir.File("word.n64"));
        Choose(FMain->FilterComboBox1, 0);
    }

    void failedFilterReReadLeavesTheSelectorOnTheMaskInForce()
    {
        const std::string Vanishing = Dir.File("vanishing");
        std::filesystem::create_directory(Vanishing);
        FMain->DirectoryListBox1->SetDirectory(Vanishing);
        // The directory is gone while the window still shows it, so the reading that the new
        // filter asks for must fail.
        std::filesystem::remove(Vanishing);
        Choose(FMain->FilterComboBox1, 5);
        QCOMPARE(Reports.size(), 1);
        QVERIFY2(Reports[0].contains("Cannot read directory"), qPrintable(Reports[0]));
        // The choice of 5 is taken back to 0, the filter that the rows on the screen were made
        // with. The mask of the file list is compared as well, since the two could otherwise drift
        // apart.
        QCOMPARE(FMain->FilterComboBox1->currentIndex(), 0);
        QCOMPARE(FMain->FileListBox1->Mask(), FMain->FilterComboBox1->Mask());
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
    }

    // The window's file list takes a mask as list does: case folded beyond ASCII.
    void fileListMaskFoldsCaseBeyondAscii()
    {
        TScratchDir Own;
        // Each name with a letter outside ASCII has a plain counterpart beside it, such as
        // emile.v64, so a mask that dropped the accent instead of folding the case would match one
        // file too many.
        for (const char* Name :
             {"\xC3\xA9mile.v64", "emile.v64", "\xC3\xA4\xC3\xB6.rom", "ao.rom", "\xCF\x83.rom", "s.rom"})
            Own.Write(Name, "x");
        TFileListBox Files;
        Files.SetDirectory(Own.Path());
        const struct {
            const char* Mask;
            std::vector<std::string> Items;
        } Cases[] = {
            {"\xC3\x89*", {"\xC3\xA9mile.v64"}},
            {"\xC3\x84\xC3\x96.ROM", {"\xC3\xA4\xC3\xB6.rom"}},
            {"\xCE\xA3.ROM", {"\xCF\x83.rom"}},
        };
        // Each mask has the capital form of the letter in the file's name: \xC3\x89 is the capital
        // of \xC3\xA9 in UTF-8.
        for (const auto& C : Cases) {
            Files.SetMask(C.Mask);
            QVERIFY2(Files.Items() == C.Items, C.Mask);
        }
    }

    void nameNotValidUtf8KeptWithItsRow()
    {
        TStringGrid* G = FMain->StringGrid1;
        // Found by its title, since the name in the grid has lost its bytes to replacement
        // characters. A missing title gives -1 + 1 = 0, which the next line refuses.
        const int Row = int(Column(G, 1).indexOf("LATIN NAME          ")) + 1;
        QVERIFY(Row > 0);
        QCOMPARE(G->RowFileName(Row), std::string("\xE9t\xE9.v64"));
        G->selectRow(Row);
        QCOMPARE(G->Row(), Row);
        // Emptied so that what is read below comes from this delivery. One line with the file's
        // size shows that the helper was given the real name and could open it.
        Output.clear();
        FMenu->DeliverImage();
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        const std::vector<TReceivedLine> Got = ReceivedLines(Output);
        QCOMPARE(Got.size(), std::size_t(1));
        QCOMPARE(Got[0].Size, std::uint64_t(std::filesystem::file_size(Dir.File("\xE9t\xE9.v64"))));

        // Grid and tree show a byte that is no UTF-8 alike, and enter the directory by its
        // real bytes.
        QCOMPARE(G->Cell(0, Row), QString("\uFFFDT\uFFFD.V64"));
        const int LatinRow = FindItem(FMain->DirectoryListBox1, Latin);
        QCOMPARE(FMain->DirectoryListBox1->item(LatinRow)->text(), QString("\uFFFDlatin"));
        // Chosen through the entry itself and the Return key. The text shown could not lead back
        // to the directory, so the path kept with the entry has to.
        FMain->DirectoryListBox1->setCurrentRow(LatinRow);
        FMain->DirectoryListBox1->setFocus();
        QTest::keyClick(FMain->windowHandle(), Qt::Key_Return);
        QCOMPARE(FMain->Directory(), Latin);
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
    }

    void driveChangeMovesTheTreeAndAFailedOneIsReported()
    {
        const std::string Card = Dir.File("card"), NoMedium = Dir.File("nomedium");
        std::filesystem::create_directories(Card + "/roms");
        TFileListBox Files;
        TDirectoryListBox Tree(nullptr);
        // The drives are given as a fixed list. NoMedium is not created, so choosing it fails as
        // an empty drive does.
        TDriveComboBox Drives(nullptr, {"/", Card, NoMedium});
        // The controls are linked in both directions: the selector moves the tree, and the tree
        // tells the selector its drive and the file list its directory.
        Tree.DriveList = &Drives;
        Tree.FileList = &Files;
        Drives.DirList = &Tree;
        int Changes = 0;
        Tree.OnChange = [&] { ++Changes; };
        Tree.SetDirectory(Sub);

        Choose(&Drives, 1);
        QCOMPARE(Tree.Directory(), Card);
        QCOMPARE(Files.Directory(), Card);
        Tree.SetDirectory(Card + "/roms");
        Choose(&Drives, 0);
        QCOMPARE(Tree.Directory(), Sub); // each drive keeps its current directory
        Choose(&Drives, 1);
        QCOMPARE(Tree.Directory(), Card + "/roms");
        // One for the start in Sub, one for the card, one for its roms directory, one for going
        // back to the first drive and one for returning to the card.
        QCOMPARE(Changes, 5);
        Choose(&Drives, 1); // the drive already shown: nothing happens
        QCOMPARE(Changes, 5);

        Choose(&Drives, 2);
        QCOMPARE(Reports.size(), 1);
        QVERIFY(Reports[0].endsWith("."));
        // After the failure the tree, the file list and the selector all have to stand where they
        // were before the choice.
        QCOMPARE(Tree.Directory(), Card + "/roms");
        QCOMPARE(Files.Directory(), Card + "/roms");
        // The selector names the drive that the tree still shows.
        QCOMPARE(Drives.Drive(), Card);

        // A drive whose directory has gone since opens at its root.
        Choose(&Drives, 0);
        // Removed while another drive is shown, so the directory remembered for the card no longer
        // exists when the card is chosen again. Opening its root instead counts as no error, so
        // the number of reports stays at 1.
        std::filesystem::remove(Card + "/roms");
        Choose(&Drives, 1);
        QCOMPARE(Tree.Directory(), Card);
        QCOMPARE(Files.Directory(), Card);
        QCOMPARE(Reports.size(), 1);
    }

    void driveSelectorReadsTheMountsWhenItOpens()
    {
        std::vector<std::string> Mounted{"/", Sub};
        std::filesystem::create_directories(Sub + "/card");
        TDirectoryListBox Tree(nullptr);
        // The list comes from a function here, which reads the variable anew at each call.
        // Changing Mounted thus plays the part of a card being put in.
        TDriveComboBox Drives(nullptr, [&] { return Mounted; });
        Drives.DirList = &Tree;
        Tree.DriveList = &Drives;
        Tree.SetDirectory(Sub);
        Drives.ShowDriveOf(Sub);
        // The new drive is put before Sub, whose index goes from 1 to 2. The selector has to go on
        // naming Sub, which it could not do by keeping its index.
        Mounted = {"/", Sub + "/card", Sub};
        Drives.showPopup();
        Drives.hidePopup();
        QCOMPARE(Drives.count(), 3);
        QCOMPARE(Drives.Drive(), Sub);
        QCOMPARE(Drives.Drives(), Mounted);
        // The tree tells its drive from the selector's list as it now is.
        Tree.SetDirectory(Sub + "/card");
        QCOMPARE(Tree.Drive(), Sub + "/card");
    }

    void mountedDrives()
    {
        // A mount is given by its path, its source, its file system and whether it is read-only.
        // The table mixes what a user would open with what the system mounts for itself.
        const std::vector<TMount> Mounts{
            {"/", "overlay", "overlay", false},
            {"/run/user/1000", "tmpfs", "tmpfs", false},
            {"/run/media/ann/STICK", "/dev/sdc1", "exfat", false},
            {"/media/usb stick", "/dev/sdb1", "vfat", false},
            {"/home", "/dev/sda2", "ext4", false},
            {"/home", "/dev/sda2", "ext4", false},
            {"/tmp", "tmpfs", "tmpfs", false},
            {"/snap/core22/1033", "/dev/loop3", "squashfs", true},
            {"/rofs", "/dev/loop0", "ext4", true},
            {"/usr/lib/live", "overlay", "overlay", true},
            {"/media/cdrom", "/dev/sr0", "iso9660", true},
        };
        const std::vector<std::string> Drives = DrivesOf(Mounts);
        // Sorted by path, with /home once although it is mounted twice. The read-only squashfs,
        // ext4 and overlay mounts are left out while the read-only iso9660 disc stays, and
        // /run/user/1000 is left out though it can be written to.
        QCOMPARE(Drives, (std::vector<std::string>{"/", "/home", "/media/cdrom", "/media/usb stick",
                                                   "/run/media/ann/STICK", "/tmp"}));
        QCOMPARE(DriveOf(Drives, "/home/user/roms"), std::string("/home"));
        // A drive holds a path only where a whole part of it ends: /homework starts with the
        // letters of /home but is not inside it, so the root is its drive.
        QCOMPARE(DriveOf(Drives, "/homework"), std::string("/"));
    }
};

int main(int argc, char** argv)
{
    // Before anything reads the user's preferences.
    QStandardPaths::setTestModeEnabled(true);
    // Has to exist before a widget is made. The tests are declared after it and so are destroyed
    // first, while the application is still there.
    TApplication App(argc, argv);
    TMainWindowTest Tests;
    // The result is the number of failed tests, so the process ends with 0 when none failed.
    return QTest::qExec(&Tests, argc, argv);
}
#include "mainwindow_test.moc"
