// SPDX-License-Identifier: MIT
#include "catalogue/rebuild.h"
#include "catalogue/filelist.h"
#include "catalogue/probe.h"
#include "testsupport/descriptors.h"
#include "testsupport/images.h"
#include "testsupport/scratchdir.h"

#include <gmock/gmock.h>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps the state a real window would show: a grid that loses the rows it no longer has.
class TRecordingView : public TCatalogueView {
public:
    std::vector<std::string> Files;
    // Tests that need no real images keep this default: the directory cannot be opened, so each
    // listed file gets an error row, yet it still counts in the panels and on the bar.
    std::string Directory = "/nonexistent-skarvello-dir";
    std::vector<int> Clock; // seconds fields handed out in order; the last one repeats

    // By index: 0 holds the message, 2 the percentage, 3 the time and its estimate, 4 the file
    // count.
    QString Panels[5];
    std::vector<std::vector<QString>> PanelsAtUpdate; // panels 2, 3, 4 at each repaint
    std::vector<bool> Due; // TakeStatusBarFrame's answers in order, then true; every one when empty
    // Max and Position start at 100 so that a change shows: with nothing listed Max has to stay
    // 100, while Position has to come back to 0.
    int Max = 100, Position = 100, Rows = 10, Fixed = 1;
    // The key is column first, then row, so {0, 2} is the file name cell of row 2.
    std::map<std::pair<int, int>, QString> Cells;
    std::map<int, std::string> RealNames;
    bool ConvertedNames = false; // the rebuild's orders: Converted when set
    std::vector<int> Positions;

    void SetPanelText(int Index, const QString& Text) override { Panels[Index] = Text; }
    // The texts are copied at the moment of the repaint, so a later SetPanelText cannot alter what
    // an earlier update is recorded to have shown.
    void UpdateStatusBar() override { PanelsAtUpdate.push_back({Panels[2], Panels[3], Panels[4]}); }
    void SetProgressMax(std::uint16_t Value) override { Max = Value; }
    void SetProgressPosition(std::uint16_t Value) override
    {
        Position = Value;
        Positions.push_back(Value);
    }
    std::uint16_t ProgressPosition() const override { return static_cast<std::uint16_t>(Position); }
    void SetRowCount(int Value) override
    {
        // The grid keeps at least one row. Rows from the new count on lose their cells and real
        // names at once: after SetRowCount(2) only rows 0 and 1 can still hold old text, and
        // growing again brings nothing back.
        Rows = Value < 1 ? 1 : Value;
        std::erase_if(Cells, [&](const auto& Cell) { return Cell.first.second >= Rows; });
        std::erase_if(RealNames, [&](const auto& Row) { return Row.first >= Rows; });
    }
    void SetFixedRows(int Value) override { Fixed = Value; }
    // Row is not checked against Rows, so a cell written outside the grid stays in the map, where
    // a test can find it.
    void SetCell(int Col, int Row, const QString& Text) override { Cells[{Col, Row}] = Text; }
    void SetRowFileName(int Row, const std::string& RealName) override { RealNames[Row] = RealName; }
    bool TakeStatusBarFrame() override { return DueAsked < Due.size() ? Due[DueAsked++] : true; }
    int ClockSeconds() override
    {
        // An empty Clock stands still at 0. This return also has to come before the next line,
        // where Clock.size() - 1 would wrap round for an empty vector.
        if (Clock.empty()) return 0;
        // The index stops at the last entry: with {59, 0, 0} the fourth and later calls would
        // still get 0.
        int S = Clock[std::min(ClockCalls, Clock.size() - 1)];
        ++ClockCalls;
        return S;
    }

    // operator[] adds an empty cell for each one that is missing, so reading a row creates it. A
    // check that a row is absent must therefore use count() on a row that has not been read
    // through here.
    std::vector<QString> Row(int R) { return {Cells[{0, R}], Cells[{1, R}], Cells[{2, R}]}; }

private:
    std::size_t ClockCalls = 0;
    std::size_t DueAsked = 0;
};

// Names(2) gives f0.v64 and f1.v64. The header takes grid row 0, so the file at index K is shown
// in row K + 1.
std::vector<std::string> Names(int Count)
{
    std::vector<std::string> Names;
    for (int K = 0; K < Count; ++K) {
        std::string Name = "f";
        Name += std::to_string(K);
        Name += ".v64";
        Names.push_back(Name);
    }
    return Names;
}

QString Q(const char* Text) { return QString::fromUtf8(Text); }

void Rebuild(TRecordingView& View)
{
    ReadFileInformation(View, View.Directory, View.Files,
                        View.ConvertedNames ? TNameOrders::Converted : TNameOrders::UnitOnly);
}

const std::vector<QString> Header{Q(" Filename"), Q(" Game Name"), Q(" Bits")};

// A rebuild replaces whatever the grid held: the header, then its own rows and no other.
TEST(ReadFileInformation, RebuildReplacesTheGridsRows)
{
    // Row 1 survives the cut to two rows, so with no files its OLD cells go only if the rebuild
    // empties them. With one file the bar's maximum is the count less one, 0, and the percentage
    // and time keep their opening texts, as there is no range to divide by.
    TScratchDir Dir;
    Dir.Write("only.v64", MakeImage(TByteOrder::Unit, "ONLY GAME           "));
    const struct {
        std::vector<std::string> Files;
        std::vector<QString> Row1;
        std::string RealName1;
        int Max; // the bar's maximum: untouched when nothing is listed
        std::vector<std::vector<QString>> PanelsAtUpdate;
    } Cases[] = {
        {{}, {Q(""), Q(""), Q("")}, "", 100, {{Q(" 100% "), Q(" T: 0 / 0 "), Q(" 0 Files ")}}},
        {{"only.v64"},
         {Q("ONLY.V64"), Q("ONLY GAME           "), Q("0 MBit")},
         "only.v64",
         0,
         {{Q(" 100% "), Q(" T: 0 / 0 "), Q(" 0 Files ")}, {Q(" 100% "), Q(" T: 0 / 0 "), Q("1 Files ")}}},
    };
    for (const auto& C : Cases) {
        TRecordingView View;
        View.Directory = Dir.Path();
        View.Files = C.Files;
        // One reading that repeats.
        View.Clock = {42};
        // What an earlier, longer catalogue left.
        for (int R = 0; R < 5; ++R)
            for (int Col = 0; Col < 3; ++Col) View.Cells[{Col, R}] = Q("OLD");
        View.RealNames[3] = "old.v64";
        Rebuild(View);
        EXPECT_EQ(View.Rows, 2);
        EXPECT_EQ(View.Fixed, 1);
        EXPECT_EQ(View.Row(0), Header);
        EXPECT_EQ(View.Row(1), C.Row1);
        EXPECT_EQ(View.RealNames[1], C.RealName1);
        // The sum is 0 only if both are gone: the old cell in row 2 and the old real name in row
        // 3. Row() has been called for rows 0 and 1 alone, so it has not created the cell looked
        // for here.
        EXPECT_EQ(View.Cells.count({0, 2}) + View.RealNames.count(3), 0u);
        EXPECT_EQ(View.PanelsAtUpdate, C.PanelsAtUpdate);
        EXPECT_EQ(View.Panels[0], Q(" Done..."));
        EXPECT_EQ(View.Max, C.Max);
        EXPECT_EQ(View.Position, 0);
    }
}

TEST(ReadFileInformation, FiveFileClockExample)
{
    TRecordingView View;
    View.Files = Names(5);
    // The clock is read once for each file, and the first reading already counts as a change, so
    // the changes run 1, 1, 2, 2, 3. The estimate is the last index divided by files per change,
    // truncated: at index 3 that is 4 / (3 / 2) = 2.67, shown as 2. Index 0 gives no estimate and
    // leaves the opening text.
    View.Clock = {10, 10, 11, 11, 12};
    Rebuild(View);
    // One update before the first file and one after each of the five.
    ASSERT_EQ(View.PanelsAtUpdate.size(), 6u);
    const std::vector<std::vector<QString>> Expected = {
        {Q(" 100% "), Q(" T: 0 / 0 "), Q(" 0 Files ")}, {Q("0 % "), Q(" T: 0 / 0 "), Q("1 Files ")},
        {Q("25 % "), Q("T: 1 / 4 "), Q("2 Files ")},    {Q("50 % "), Q("T: 2 / 4 "), Q("3 Files ")},
        {Q("75 % "), Q("T: 2 / 2 "), Q("4 Files ")},    {Q("100 % "), Q("T: 3 / 3 "), Q("5 Files ")},
    };
    EXPECT_EQ(View.PanelsAtUpdate, Expected);
    EXPECT_EQ(View.Panels[0], Q(" Done..."));
    EXPECT_EQ(View.Max, 4);
    EXPECT_EQ(View.Position, 0);
    // One position for each file, its index, and then the return to 0 at the end.
    EXPECT_THAT(View.Positions, ElementsAre(0, 1, 2, 3, 4, 0));
}

// A file whose update does not reach the screen changes no text, but still counts: the next
// update that shows has the texts it would have had with every update shown, and so has the
// end.
TEST(ReadFileInformation, UpdatesNotShownLeaveTheTextsAlone)
{
    const std::vector<int> Clock = {10, 10, 11, 11, 12, 13, 13};
    // The reference run: Due is empty, so every update shows, and its snapshots are what the
    // sparser runs are measured against.
    TRecordingView Every;
    Every.Files = Names(7);
    Every.Clock = Clock;
    Rebuild(Every);
    const struct {
        const char* Name;
        std::vector<bool> Due; // per file; the last file's texts show whatever the answer
    } Cases[] = {
        {"every other", {false, true, false, true, false, true, false}},
        {"none", {false, false, false, false, false, false, false}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRecordingView View;
        View.Files = Names(7);
        View.Clock = Clock;
        View.Due = C.Due;
        Rebuild(View);
        // The repaint is called for even when an update is not due; only the texts stay as they
        // were. So both runs make eight updates, and they can be compared index by index.
        ASSERT_EQ(View.PanelsAtUpdate.size(), Every.PanelsAtUpdate.size());
        // Update 0 comes before the first file; update K + 1 after file K.
        std::vector<QString> Last = Every.PanelsAtUpdate[0];
        for (std::size_t K = 0; K < 7; ++K) {
            // Last moves on only when file K's update shows. In the first case file 0 leaves the
            // opening texts standing and file 1 brings those of update 2; file 6 shows although
            // its answer is false, being the last.
            if (K == 6 || C.Due[K]) Last = Every.PanelsAtUpdate[K + 1];
            EXPECT_EQ(View.PanelsAtUpdate[K + 1], Last) << "file " << K;
        }
        EXPECT_EQ(View.Panels[4], Q("7 Files "));
        EXPECT_EQ(View.Panels[3], Every.Panels[3]);
        EXPECT_THAT(View.Positions, ElementsAre(0, 1, 2, 3, 4, 5, 6, 0));
    }
}

TEST(ReadFileInformation, PercentageAndEstimateArithmetic)
{
    {
        // The 30th of 101 files: exactly 29, where 100 * (29 / 100.0) would give 28.
        TRecordingView View;
        View.Files = Names(101);
        Rebuild(View);
        // Update 30 follows the file at index 29, and the last index is 100, so the percentage is
        // 29 of 100.
        EXPECT_EQ(View.PanelsAtUpdate[30][0], Q("29 % "));
        EXPECT_EQ(View.Panels[2], Q("100 % "));
        EXPECT_EQ(View.Panels[4], Q("101 Files "));
    }
    {
        // Seven changes of the seconds field by the 16th file: 15 / (15 / 7) falls just short
        // of 7 in extended precision and truncates to 6.
        TRecordingView View;
        View.Files = Names(16);
        // The first seven files take these readings and the other nine repeat the 6, so the
        // changes stop at 7. The opening 0 counts as one of them.
        View.Clock = {0, 1, 2, 3, 4, 5, 6};
        Rebuild(View);
        EXPECT_EQ(View.Panels[3], Q("T: 7 / 6 "));
    }
    {
        // The clock wraps from 59 to 0: still one change.
        TRecordingView View;
        View.Files = Names(3);
        // 59 is the first change and 0 the second; the repeated 0 adds none. The estimate is 2 /
        // (2 / 2) = 2.
        View.Clock = {59, 0, 0};
        Rebuild(View);
        EXPECT_EQ(View.Panels[3], Q("T: 2 / 2 "));
    }
}

TEST(ReadFileInformation, ErrorRowsInTheMiddleDoNotStopTheRebuild)
{
    TScratchDir Dir;
    Dir.Write("a.v64", MakeImage(TByteOrder::Unit, "FIRST               "));
    // The byte FF can never occur in valid UTF-8, so this name tells the raw name, needed to open
    // the file, apart from the shown one.
    Dir.Write("c\xFF.v64", MakeImage(TByteOrder::Unit, "THIRD               "));
    std::filesystem::create_directory(Dir.File("d.v64"));
    Dir.Write("e.v64", MakeImage(TByteOrder::Unit, "LAST                "));
    TRecordingView View;
    // The other tests pass the directory without a closing slash; with one the files must be found
    // just the same.
    View.Directory = Dir.Path() + "/";
    // b.v64 was removed after listing; d.v64 opens but cannot be read; the long name cannot open.
    View.Files = {"a.v64", "b.v64", "c\xFF.v64", "d.v64", std::string(300, 'x'), "e.v64"};

    // Compared again after the rebuild, so that a descriptor left open on one of the error paths
    // shows up.
    const std::size_t Before = OpenDescriptors();
    Rebuild(View);
    EXPECT_EQ(OpenDescriptors(), Before);

    EXPECT_EQ(View.Row(1), (std::vector<QString>{Q("A.V64"), Q("FIRST               "), Q("0 MBit")}));
    // An error row carries the errno value and its text in the game name column and a fixed text
    // for the size. The numbers are those of Linux.
    EXPECT_EQ(
        View.Row(2),
        (std::vector<QString>{Q("B.V64"), Q("BAD SHIT (ERROR 2: No such file or directory)"), Q("-- MBIT")}));
    EXPECT_EQ(View.Row(3), (std::vector<QString>{Q("C\uFFFD.V64"), Q("THIRD               "), Q("0 MBit")}));
    EXPECT_EQ(View.Row(4),
              (std::vector<QString>{Q("D.V64"), Q("BAD SHIT (ERROR 21: Is a directory)"), Q("-- MBIT")}));
    EXPECT_EQ(View.Row(5)[1], Q("BAD SHIT (ERROR 36: File name too long)"));
    EXPECT_EQ(View.Row(6), (std::vector<QString>{Q("E.V64"), Q("LAST                "), Q("0 MBit")}));
    // The shown cell has U+FFFD in place of the stray byte, from which the file could not be found
    // again; the row's real name keeps the byte itself.
    EXPECT_EQ(View.RealNames[3], "c\xFF.v64");
    EXPECT_EQ(View.Panels[4], Q("6 Files "));
    EXPECT_EQ(View.Panels[2], Q("100 % "));
}

// The caller's preference decides whether .z64 and .n64 images show their names.
TEST(ReadFileInformation, ConvertedImagesShowTheirNamesWhenAskedFor)
{
    TScratchDir Dir;
    // The names are stored in mixed case and expected in capitals, so the test also covers the
    // upper-casing of converted names.
    Dir.Write("big.z64", MakeImage(TByteOrder::Big, "Cartridge Order     "));
    Dir.Write("little.n64", MakeImage(TByteOrder::Little, "Word Order          "));
    for (const bool Converted : {false, true}) {
        SCOPED_TRACE(Converted);
        TRecordingView View;
        View.Directory = Dir.Path();
        View.Files = {"big.z64", "little.n64"};
        View.ConvertedNames = Converted;
        Rebuild(View);
        EXPECT_EQ(View.Row(1)[1], Q(Converted ? "CARTRIDGE ORDER     " : "ILLEGAL NAME"));
        EXPECT_EQ(View.Row(2)[1], Q(Converted ? "WORD ORDER          " : "ILLEGAL NAME"));
    }
}

TEST(ReadFileInformation, DirectoryDeeperThanAPathMayBeLong)
{
    TScratchDir Dir;
    // A path this long is refused by a single open call with the full path, so both the listing
    // and the rebuild have to reach the directory some other way.
    const TScratchDir::TDeep Deep = Dir.MakeDeepDirectory(PATH_MAX + 100);
    Deep.Write("deep.v64", MakeImage(TByteOrder::Unit, "DEEP GAME           "));
    Deep.Write("other.bin", Bytes("x"));
    TRecordingView View;
    View.Directory = Deep.Path;
    View.Files = ListFiles(Deep.Path, "*.v64");
    Rebuild(View);
    EXPECT_EQ(View.Row(1), (std::vector<QString>{Q("DEEP.V64"), Q("DEEP GAME           "), Q("0 MBit")}));
    // other.bin does not match the pattern and must not be counted.
    EXPECT_EQ(View.Panels[4], Q("1 Files "));
}

TEST(ReadFileInformation, DirectoryRenamedMidwayKeepsItsOwnFiles)
{
    // Once the first row is written, the directory is moved away and another takes its name
    // with a file of the same name.
    class TRenamingView : public TRecordingView {
    public:
        // Not owned. It is set before the rebuild, since the view is declared ahead of the scratch
        // directory.
        const TScratchDir* Scratch = nullptr;
        void SetCell(int Col, int Row, const QString& Text) override
        {
            // The cell is stored first, so the row is complete before the directories change
            // places. Column 2 is the last of the row, which means 1.v64 has been read by then and
            // 2.v64 has not.
            TRecordingView::SetCell(Col, Row, Text);
            if (Col != 2 || Row != 1 || Text.isEmpty()) return; // not the emptying of row 1
            std::filesystem::rename(Scratch->File("games"), Scratch->File("games.old"));
            Scratch->MakeDirectory("games");
            Scratch->Write("games/2.v64", MakeImage(TByteOrder::Unit, "IMPOSTOR            "));
        }
    } View;
    TScratchDir Dir;
    Dir.MakeDirectory("games");
    Dir.Write("games/1.v64", MakeImage(TByteOrder::Unit, "FIRST               "));
    Dir.Write("games/2.v64", MakeImage(TByteOrder::Unit, "SECOND              "));
    View.Scratch = &Dir;
    View.Directory = Dir.File("games");
    View.Files = {"1.v64", "2.v64"};
    Rebuild(View);
    EXPECT_EQ(View.Row(1)[1], Q("FIRST               "));
    // Opening the second file through the directory's path would now find IMPOSTOR. SECOND appears
    // only if the rebuild holds on to the directory it opened at the start.
    EXPECT_EQ(View.Row(2)[1], Q("SECOND              "));
}

TEST(ReadFileInformation, DirectoryThatCannotBeOpenedGivesEveryFileItsError)
{
    TScratchDir Dir;
    Dir.Write("plain", "x");
    const struct {
        std::string Directory;
        const char* GameName;
    } Cases[] = {
        {Dir.File("missing"), "BAD SHIT (ERROR 2: No such file or directory)"},
        {Dir.File("plain"), "BAD SHIT (ERROR 20: Not a directory)"},
    };
    for (const auto& C : Cases) {
        TRecordingView View;
        View.Directory = C.Directory;
        View.Files = Names(2);
        Rebuild(View);
        for (int R : {1, 2})
            EXPECT_EQ(View.Row(R),
                      (std::vector<QString>{ListedNameText(View.Files[R - 1]), Q(C.GameName), Q("-- MBIT")}))
                << C.Directory;
        EXPECT_EQ(View.Panels[0], Q(" Done..."));
    }
}

TEST(ReadFileInformation, ListingBeyondTheBarsRangeStillCountsEveryFile)
{
    TRecordingView View;
    View.Files = Names(70000);
    Rebuild(View);
    // The last index is 69999, which cut down to 16 bits would be 4463; the maximum has to stop at
    // 65535 instead.
    EXPECT_EQ(View.Max, 65535);
    ASSERT_EQ(View.Positions.size(), 70001u);
    EXPECT_EQ(View.Positions.front(), 0);
    EXPECT_EQ(View.Positions[69999], 65535);
    // The closing return to 0 is left out of the range. A position that wrapped past 65535 would
    // drop back and break the order.
    EXPECT_TRUE(std::is_sorted(View.Positions.begin(), View.Positions.end() - 1));
    EXPECT_EQ(View.Positions.back(), 0);
    // This update follows the 65537th file, where a 16-bit count would read 1.
    EXPECT_EQ(View.PanelsAtUpdate[65537][2], Q("65537 Files "));
    EXPECT_EQ(View.Panels[4], Q("70000 Files "));
}

TEST(ReadFileInformation, OtherFailureEndsTheRebuildAtOnce)
{
    class TFailingView : public TRecordingView {
    public:
        void SetCell(int Col, int Row, const QString& Text) override
        {
            // Row 3 belongs to the file at index 2. Emptying a cell is let through, so the failure
            // comes only when real text is written, after two rows are finished.
            if (Row == 3 && !Text.isEmpty()) throw std::bad_alloc();
            TRecordingView::SetCell(Col, Row, Text);
        }
    } View;
    View.Files = Names(5);
    EXPECT_THROW(Rebuild(View), std::bad_alloc);
    EXPECT_EQ(View.Panels[0], Q(" Reading file information..."));
    // The bar moves to a file's index before its row is written, so it stands at 2 here. The
    // exception passes straight out, and neither the return to 0 nor the closing message takes
    // place.
    EXPECT_EQ(View.Position, 2);
    EXPECT_EQ(View.Row(2)[0], Q("F1.V64"));
    // The view throws before it stores the cell, so nothing of row 3 may exist.
    EXPECT_EQ(View.Cells.count(std::make_pair(0, 3)), 0u);
}

// Closing slashes, however many, become one, and a missing one is added. The empty directory stays
// empty: a slash there would turn a relative name into one under the root.
TEST(DirectoryPrefix, ExactlyOneSeparator)
{
    const struct {
        const char *Directory, *Prefix;
    } Cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/home/user", "/home/user/"},
        {"/home/user/", "/home/user/"},
        {"/home/user//", "/home/user/"},
        {"roms", "roms/"},
        {"", ""},
    };
    for (const auto& C : Cases) EXPECT_EQ(DirectoryPrefix(C.Directory), C.Prefix) << C.Directory;
}

} // namespace
