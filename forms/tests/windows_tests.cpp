// SPDX-License-Identifier: MIT
// The command menu, the preferences and the about window, driven through their window
// handles over the real main window; deliveries go through the helper to its simulated unit.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <map>
#include <optional>
#include <filesystem>
#include <fstream>
#include <climits>
#include <unistd.h>

#include "forms/mainform.h"
#include "controls/browse.h"
#include "forms/about.h"
#include "framework/application.h"
#include "framework/longwork.h"
#include "forms/delivery.h"
#include "forms/menu.h"
#include "forms/prefs.h"
#include "controls/theme.h"
#include "forms/windowset.h"
#include "testsupport/images.h"
#include "testsupport/received.h"
#include "testsupport/scratchdir.h"
#include "version.h"

namespace {

QPoint Centre(QWidget* W) { return W->mapTo(W->window(), W->rect().center()); }

// Moves onto a control and clicks it, as a user's pointer does.
void Click(QWidget* W, Qt::MouseButton Button = Qt::LeftButton)
{
    QTest::mouseMove(W->window()->windowHandle(), Centre(W));
    QTest::mouseClick(W->window()->windowHandle(), Button, {}, Centre(W));
}

// Calls Seen for each event of Type that reaches Target, for as long as it lives.
class TEventProbe : public QObject {
public:
    TEventProbe(QObject* Target, QEvent::Type Type, std::function<void()> Seen)
        : FType(Type), FSeen(std::move(Seen))
    {
        Target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == FType) FSeen();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FSeen;
};

// Until the window has the desktop's focus. Qt counts a window transient for the active one
// as active already, before it is shown, activated and able to take input.
bool WaitActive(QWidget* W)
{
    return QTest::qWaitFor(
        [W] { return W->windowHandle() && QGuiApplication::focusWindow() == W->windowHandle(); });
}

std::string Cwd() { return std::filesystem::current_path().string(); }

int RowOf(const std::string& RealName)
{
    for (int R = 1; R < FMain->StringGrid1->rowCount(); ++R)
        if (FMain->StringGrid1->RowFileName(R) == RealName) return R;
    return -1;
}

// The label whose frame the menu shows, raised, with every other frame hidden; nullptr when
// none shows or more than one does.
THighlightLabel* MenuHighlight()
{
    THighlightLabel* Shown = nullptr;
    for (THighlightLabel* L : {FMenu->Label1, FMenu->Label4, FMenu->Label2, FMenu->Label3}) {
        if (L->Frame()->isHidden()) continue;
        if (Shown || L->Frame()->Style() != bsRaised) return nullptr;
        Shown = L;
    }
    return Shown;
}

void PressKey(QWidget* Window, Qt::Key K, Qt::KeyboardModifiers Modifiers = {})
{
    QTest::keyClick(Window->windowHandle(), K, Modifiers);
}

} // namespace

class TWindowsTests : public QObject {
    Q_OBJECT
    TScratchDir Dir;
    std::string Other; // a second directory to start in
    TDelivery Delivery{SKARVELLO_CLI, SimulatedDelivery()};
    std::vector<std::string> Output; // the helper's lines besides its events
    QStringList Reports;
    QList<QUrl> Opened;

    // What the simulated unit received, by the helper's report.
    std::vector<TReceivedLine> Received() const { return ReceivedLines(Output); }

    // Preferences opened on Page as "Preferences" in the menu opens it.
    void ShowPrefs(QWidget* Page)
    {
        FPrefs->PageControl1->setCurrentWidget(Page);
        FMain->Disable();
        FPrefs->Show();
        QVERIFY(WaitActive(FPrefs));
    }

    void SinkReports()
    {
        SetReportSink([this](const QString& Caption, const QString& Text) { Reports << Caption + "|" + Text; });
    }

    // While it lives, errors go to the real box, which it answers with OK, counting the boxes;
    // the box's taking and giving back the input is what these tests are about.
    struct TRealBoxes {
        TWindowsTests* T;
        int Boxes = 0;
        QTimer Answer;
        explicit TRealBoxes(TWindowsTests* T_) : T(T_)
        {
            SetReportSink(nullptr);
            QObject::connect(&Answer, &QTimer::timeout, [this] {
                if (auto* B = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++Boxes;
                    B->button(QMessageBox::Ok)->click();
                }
            });
            Answer.start(20);
        }
        ~TRealBoxes() { T->SinkReports(); }
        // Every box answered, and none came after the last one for a while.
        bool Settled()
        {
            int Seen = -1;
            return QTest::qWaitFor([&] {
                if (QApplication::activeModalWidget()) return false;
                if (Seen == Boxes) return true;
                Seen = Boxes;
                QTest::qWait(100);
                return false;
            });
        }
    };

    // The window set as a run builds it, started in Start.
    // The directory Preferences' list shows once the window is open, as a user finds it.
    std::string ShownPrefsDirectory()
    {
        FPrefs->Show();
        [&] { QVERIFY(WaitActive(FPrefs)); }();
        const std::string Shown = FPrefs->DirectoryListBox1->Directory();
        Click(FPrefs->label1);
        return Shown;
    }

    void Build(const std::string& Start)
    {
        QVERIFY(::chdir(Start.c_str()) == 0);
        CreateWindowSet(Delivery);
        FMain->Show();
        QVERIFY(WaitActive(FMain));
        QVERIFY(QTest::qWaitFor([] { return FMain->Settled(); }));
    }

    // Ends a run the way a user does, with "Quit Program", through the event loop.
    void QuitThroughMenu()
    {
        QMetaObject::invokeMethod(
            FMain,
            [] {
                FMain->SpeedButton1->click();
                FMenu->Show();
                QVERIFY(WaitActive(FMenu));
                Click(FMenu->Label3);
            },
            Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void OpenMenu()
    {
        Click(FMain->SpeedButton1);
        QVERIFY(WaitActive(FMenu));
    }

    void ClearSettings() { OpenSettings()->clear(); }

    // Deliver Image from inside the event loop, as in a run (a close carried out would end
    // it), with Meanwhile (if any) called a fifth of a second into the delivery.
    void DeliverInTheEventLoop(const std::function<void()>& Meanwhile = {})
    {
        QMetaObject::invokeMethod(
            FMain,
            [this, Meanwhile] {
                OpenMenu();
                if (Meanwhile) QTimer::singleShot(200, Meanwhile);
                Click(FMenu->Label1);
                // Whatever was held for after the delivery has its turn before this.
                QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
            },
            Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 7);
    }

private slots:
    void initTestCase()
    {
        // Preferences of this run's own: Qt's test-mode location is shared by every run on the
        // machine, so two runs at once would meet in it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(Dir.File(".config")));
        Dir.Write("alpha.v64", MakeImage(TByteOrder::Unit, "EXAMPLE GAME        ", 100052));
        // Same capitalised name, other content: only the real name tells them apart.
        Dir.Write("Case.v64", MakeImage(TByteOrder::Unit, "LOWER CASE          ", 40052));
        Dir.Write("CASE.V64", MakeImage(TByteOrder::Unit, "UPPER CASE          ", 70052));
        Other = Dir.File("other");
        std::filesystem::create_directory(Other);
        Dir.Write("other/beta.v64", MakeImage(TByteOrder::Unit, "BETA                ", 68));
        SinkReports();
        SetLinkOpener([this](const QUrl& Link) { Opened << Link; });
        Delivery.OnOutputLine = [this](const std::string& Line) { Output.push_back(Line); };
    }

    void init()
    {
        ClearSettings();
        Reports.clear();
        Opened.clear();
        Output.clear();
        Delivery = TDelivery(SKARVELLO_CLI, SimulatedDelivery());
        Delivery.OnOutputLine = [this](const std::string& Line) { Output.push_back(Line); };
        Build(Dir.Path());
    }

    void cleanup() { DestroyWindowSet(); }

    void cleanupTestCase()
    {
        SetReportSink(nullptr);
        SetLinkOpener(nullptr);
    }

    void DeliverImageSendsTheSelectedFile()
    {
        const int Row = RowOf("alpha.v64");
        QVERIFY(Row > 0);
        FMain->StringGrid1->setCurrentCell(Row, 0);
        QList<int> Progress;
        QStringList BeforeSend;
        connect(FMain->ProgressBar1, &QProgressBar::valueChanged, this, [&](int V) {
            if (BeforeSend.isEmpty())
                BeforeSend << FMain->StatusBar1->PanelText(0) << FMain->StatusBar1->PanelText(3);
            Progress << V;
        });

        OpenMenu();
        Click(FMenu->Label1);

        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        QVERIFY(FMenu->isHidden());
        QCOMPARE(BeforeSend, (QStringList{" Sending ALPHA.V64... ", " T: 0 / 0 "}));
        const std::vector<TReceivedLine> Files = Received();
        QCOMPARE(Files.size(), std::size_t(1));
        QCOMPARE(Files[0].NameField, std::string("ALPHA   V64"));
        QCOMPARE(Files[0].Size, std::uint64_t(std::filesystem::file_size(Dir.File("alpha.v64"))));
        QCOMPARE(FMain->StatusBar1->PanelText(0), QString(" Done... "));
        QCOMPARE(FMain->ProgressBar1->maximum(), 100);
        QVERIFY(Progress.contains(100));
        QCOMPARE(Progress.last(), 0);
    }

    void ADeliveryKeepsTheWindowsAliveAndTakesNoInput()
    {
        // One block, so that the progress handler repaints nothing between the two marks.
        Dir.Write("small.v64", MakeImage(TByteOrder::Unit, "SMALL               ", 20052));
        FMain->DirectoryListBox1->SetDirectory(Other);
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
        const int Row = RowOf("small.v64");
        QVERIFY(Row > 1);
        FMain->StringGrid1->setCurrentCell(Row, 0);

        // Ten microseconds an access: the one block takes the helper some 0.6 s.
        Delivery.Options.Pace = 10000;
        bool Armed = false, PaintedDuring = false;
        TEventProbe Probe(FMain->StatusBar1, QEvent::Paint,
                          [&] { PaintedDuring = PaintedDuring || (Armed && Delivery.Running()); });
        const auto Arm = [&] {
            {
                QWindow* W = FMain->windowHandle();
                const QPoint At = Centre(FMain->SpeedButton1);
                for (QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(
                        W,
                        new QMouseEvent(T, At, W->mapToGlobal(At), Qt::LeftButton,
                                        T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {}));
                QCoreApplication::postEvent(W, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, {}));
                Armed = true;
                FMain->StatusBar1->update();
            }
        };

        // In the middle of the delivery, with the helper at work.
        DeliverInTheEventLoop(Arm);
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        QVERIFY(Armed);
        QVERIFY2(PaintedDuring, "the status bar was repainted during the delivery");
        QCOMPARE(Received().size(), std::size_t(1));
        QCOMPARE(Received()[0].Size, std::uint64_t(std::filesystem::file_size(Dir.File("small.v64"))));
        QVERIFY(FMain->isVisible());
        QVERIFY(FMenu->isHidden());
        QCOMPARE(FMain->StringGrid1->Row(), Row);
        QCOMPARE(FMain->StatusBar1->PanelText(0), QString(" Done... "));
    }

    // Escape, or the window manager's close, stops a delivery under way: the helper is asked
    // to end, the box says how far it got, the status bar keeps the texts of a failed
    // delivery, and the window goes on.
    void ADeliveryStopsOnEscapeOrClose_data()
    {
        QTest::addColumn<bool>("Escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("the window manager's close") << false;
    }
    void ADeliveryStopsOnEscapeOrClose()
    {
        QFETCH(bool, Escape);
        const std::string Size = std::to_string(std::filesystem::file_size(Dir.File("alpha.v64")));
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        // Some 3 s for the whole image; the stop comes once the first block is out.
        Delivery.Options.Pace = 10000;
        bool StoppedWhileRunning = false, Asked = false;
        const QMetaObject::Connection Progress =
            connect(FMain->ProgressBar1, &QProgressBar::valueChanged, this, [&](int Value) {
                if (Asked || Value == 0) return;
                Asked = true;
                StoppedWhileRunning = Delivery.Running();
                QWindow* W = FMain->windowHandle();
                if (Escape)
                    QCoreApplication::postEvent(W, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
                else
                    QCoreApplication::postEvent(FMain, new QCloseEvent);
            });
        DeliverInTheEventLoop();
        disconnect(Progress);
        QVERIFY(StoppedWhileRunning);
        QCOMPARE(Reports.size(), 1);
        const QRegularExpression Said(QString("\\|Delivery stopped after ([0-9]+) of ([0-9]+) bytes\\.$"));
        const QRegularExpressionMatch M = Said.match(Reports[0]);
        QVERIFY2(M.hasMatch(), qPrintable(Reports[0]));
        // Counted in the file's own bytes, as the progress is.
        QVERIFY(M.captured(1).toULongLong() > 0);
        QVERIFY(M.captured(1).toULongLong() < M.captured(2).toULongLong());
        QCOMPARE(M.captured(2).toStdString(), Size);
        QCOMPARE(FMain->StatusBar1->PanelText(0), QString(" Sending ALPHA.V64... "));
        QVERIFY(FMain->ProgressBar1->value() > 0);
        QCOMPARE(FMain->StatusBar1->PanelText(2), QString::number(FMain->ProgressBar1->value()) + " % ");
        QVERIFY(FMain->isVisible());

        Delivery.Options.Pace.reset();
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports.size(), 1);
        QCOMPARE(FMain->StatusBar1->PanelText(0), QString(" Done... "));
    }

    // The end of a delivery, however it ended, is told to a screen reader at once with the
    // status bar's texts (that the telling reaches one is the accessibility bus test's); the
    // catalogue's end too.
    void TheEndOfADeliveryIsToldAtOnce_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<bool>("Stop");
        QTest::addColumn<QString>("Said");
        QTest::newRow("done") << int(TSimMode::Unit) << false << "Delivery done. Done... 100 %";
        QTest::newRow("failed") << int(TSimMode::Absent) << false << "Delivery failed. Sending ALPHA.V64... 0 %";
        QTest::newRow("stopped") << int(TSimMode::Unit) << true << "Delivery stopped. Sending ALPHA.V64... ";
    }
    void TheEndOfADeliveryIsToldAtOnce()
    {
        QFETCH(int, Mode);
        QFETCH(bool, Stop);
        QFETCH(QString, Said);
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        Delivery.Options.Mode = TSimMode(Mode);
        if (Stop) Delivery.Options.Pace = 10000;
        QString ToldMeanwhile;
        const QMetaObject::Connection Progress =
            connect(FMain->ProgressBar1, &QProgressBar::valueChanged, this, [&](int Value) {
                if (Value > 0 && ToldMeanwhile.isNull()) ToldMeanwhile = FMain->StatusBar1->Notice();
                if (Stop && Value > 0)
                    QCoreApplication::postEvent(FMain->windowHandle(),
                                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
            });
        DeliverInTheEventLoop();
        disconnect(Progress);
        QCOMPARE(Reports.isEmpty(), Mode == int(TSimMode::Unit) && !Stop);
        // Nothing is told while the delivery runs.
        if (!ToldMeanwhile.isNull()) QVERIFY2(ToldMeanwhile.startsWith("Catalogue"), qPrintable(ToldMeanwhile));
        const QString Told = FMain->StatusBar1->Notice();
        // The stop comes at a percent of its own; the text is the status bar's all the same.
        if (Stop) {
            QVERIFY2(Told.startsWith(Said), qPrintable(Told));
            QCOMPARE(Told.mid(Said.size()), FMain->StatusBar1->PanelText(2).trimmed());
        } else {
            QCOMPARE(Told, Said);
        }
    }

    void TheEndOfACatalogueIsToldAtOnce()
    {
        FMain->DirectoryListBox1->SetDirectory(Other);
        QCOMPARE(FMain->StatusBar1->Notice(), QString("Catalogue done. Done... 1 Files"));
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
        QCOMPARE(FMain->StatusBar1->Notice(),
                 QString("Catalogue done. Done... %1 Files").arg(FMain->StringGrid1->rowCount() - 1));
    }

    void NamesDifferingOnlyByCaseSendTheRowsOwnFile_data()
    {
        QTest::addColumn<QString>("RealName");
        QTest::newRow("mixed case") << "Case.v64";
        QTest::newRow("capitals") << "CASE.V64";
    }
    void NamesDifferingOnlyByCaseSendTheRowsOwnFile()
    {
        QFETCH(QString, RealName);
        const int Row = RowOf(RealName.toStdString());
        QVERIFY(Row > 0);
        FMain->StringGrid1->setCurrentCell(Row, 0);
        OpenMenu();
        Click(FMenu->Label1);
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        QCOMPARE(Received().at(0).Size,
                 std::uint64_t(std::filesystem::file_size(Dir.File(RealName.toStdString()))));
    }

    void AFailedDeliveryIsReportedAndTheNextStartsAfresh()
    {
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        Delivery.Options.Mode = TSimMode::Absent;
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports,
                 QStringList{ApplicationTitle() +
                             "|Error waiting for port response.\nThe printer port at 0x0378 answers, but "
                             "the unit does not: is it switched on, is its cable in, and is it waiting "
                             "for a transfer?"});
        QCOMPARE(FMain->StatusBar1->PanelText(0), QString(" Sending ALPHA.V64... "));
        QCOMPARE(Received().size(), std::size_t(0));
        QVERIFY(FMenu->isHidden());

        Delivery.Options.Mode = TSimMode::Unit;
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports.size(), 1);
        QCOMPARE(FMain->StatusBar1->PanelText(0), QString(" Done... "));
        QCOMPARE(Received().size(), std::size_t(1));
    }

    // The box says what the command line says of an image written while it goes out.
    void AnImageWrittenDuringItsDeliveryIsReported()
    {
        const std::string Path =
            Dir.Write("patched.v64", MakeImage(TByteOrder::Unit, "PATCHED             ", 40052));
        FMain->DirectoryListBox1->SetDirectory(Other);
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
        FMain->StringGrid1->setCurrentCell(RowOf("patched.v64"), 0);
        // Into the first block once it is out, while the second takes the helper some 0.6 s.
        Delivery.Options.Pace = 10000;
        bool Patched = false;
        connect(FMain->ProgressBar1, &QProgressBar::valueChanged, this, [&](int V) {
            if (Patched || V <= 0 || V >= 100) return;
            std::fstream(Path, std::ios::binary | std::ios::in | std::ios::out).seekp(100).write("patch", 5);
            Patched = true;
        });
        OpenMenu();
        Click(FMenu->Label1);
        QVERIFY(Patched);
        QCOMPARE(Reports, QStringList{ApplicationTitle() +
                                      "|patched.v64 changed while it was being sent; the unit has an "
                                      "incomplete or mixed copy."});
    }

    // However a delivery ends badly, the status bar keeps its texts, and the bar the last
    // position it was given, which the percent shows too; coming back from the error box
    // changes neither.
    void ADeliveryThatEndsBadlyKeepsTheStatusAndTheBar_data()
    {
        QTest::addColumn<QString>("End");
        QTest::addColumn<bool>("Box");   // the real error box, not the test's sink
        QTest::addColumn<bool>("Moved"); // progress was shown before the end
        QTest::newRow("the unit stalls") << "stall" << false << true;
        QTest::newRow("the unit stalls, with the box") << "stall" << true << true;
        QTest::newRow("no unit") << "absent" << false << false;
        QTest::newRow("no helper") << "no helper" << true << false;
        QTest::newRow("a file the helper refuses") << "directory" << false << false;
    }
    void ADeliveryThatEndsBadlyKeepsTheStatusAndTheBar()
    {
        QFETCH(QString, End);
        QFETCH(bool, Box);
        QFETCH(bool, Moved);
        // The bar and the percent disagree before, as a rebuild may leave them.
        FMain->ProgressBar1->setValue(70);
        FMain->StatusBar1->SetPanelText(2, " 100% ");
        std::string Name = "alpha.v64";
        if (End == "stall") {
            Delivery.Options.Mode = TSimMode::StallAfter;
            Delivery.Options.StallAfter = 40000;
        } else if (End == "absent") {
            Delivery.Options.Mode = TSimMode::Absent;
        } else if (End == "no helper") {
            Delivery = TDelivery(Dir.File("no-helper"), SimulatedDelivery());
        } else {
            Name = "gamma.v64";
            Dir.Write(Name, MakeImage(TByteOrder::Unit, "GAMMA               ", 68));
            FMain->Refresh();
            std::filesystem::remove(Dir.File(Name));
            std::filesystem::create_directory(Dir.File(Name));
        }
        FMain->StringGrid1->setCurrentCell(RowOf(Name), 0);
        std::optional<TRealBoxes> Boxes;
        if (Box) Boxes.emplace(this);
        OpenMenu();
        Click(FMenu->Label1);
        if (Box) {
            QVERIFY(Boxes->Settled());
            // The input back to the main window, as the desktop hands it on.
            FMain->activateWindow();
            QVERIFY(WaitActive(FMain));
        }
        if (End == "directory") std::filesystem::remove(Dir.File(Name));
        QCOMPARE(Reports.size() + (Boxes ? Boxes->Boxes : 0), 1);
        QCOMPARE(FMain->StatusBar1->PanelText(0), " Sending " + QString::fromStdString(Name).toUpper() + "... ");
        QCOMPARE(FMain->ProgressBar1->value() > 0, Moved);
        QCOMPARE(FMain->StatusBar1->PanelText(2), QString::number(FMain->ProgressBar1->value()) + " % ");
        QCOMPARE(FMain->ProgressBar1->maximum(), 100);
    }

    // From anywhere in the main window, or on "DD" once Tab has reached it.
    void TheMenuOpensFromTheKeyboardWithTheFirstCommandHighlighted_data()
    {
        QTest::addColumn<QString>("FocusOn");
        QTest::addColumn<int>("Key");
        QTest::addColumn<int>("Modifiers");
        QTest::newRow("Alt+D on the grid") << "grid" << int(Qt::Key_D) << int(Qt::AltModifier);
        QTest::newRow("Alt+D on the drive selector") << "drive" << int(Qt::Key_D) << int(Qt::AltModifier);
        QTest::newRow("Alt+D on the directory tree") << "tree" << int(Qt::Key_D) << int(Qt::AltModifier);
        QTest::newRow("Alt+D on the filter selector") << "filter" << int(Qt::Key_D) << int(Qt::AltModifier);
        QTest::newRow("Return on DD") << "DD" << int(Qt::Key_Return) << 0;
        QTest::newRow("Space on DD") << "DD" << int(Qt::Key_Space) << 0;
    }
    void TheMenuOpensFromTheKeyboardWithTheFirstCommandHighlighted()
    {
        QFETCH(QString, FocusOn);
        QFETCH(int, Key);
        QFETCH(int, Modifiers);
        if (FocusOn == "DD") {
            FMain->FilterComboBox1->setFocus();
            PressKey(FMain, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), FMain->SpeedButton1);
        } else {
            const std::map<QString, QWidget*> Controls{{"grid", FMain->StringGrid1},
                                                       {"drive", FMain->DriveComboBox1},
                                                       {"tree", FMain->DirectoryListBox1},
                                                       {"filter", FMain->FilterComboBox1}};
            Controls.at(FocusOn)->setFocus();
        }
        PressKey(FMain, Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
        QVERIFY(WaitActive(FMenu));
        QCOMPARE(MenuHighlight(), FMenu->Label1);
        for (THighlightLabel* L : FMenu->Group.Labels()) QVERIFY(L->KeyCueShown());
        QCOMPARE(FMenu->frameGeometry().topLeft(), FMain->frameGeometry().bottomLeft() + QPoint(5, 1 - 20 - 219));

        // Escape closes it as before, and a click opens it with the look of old.
        PressKey(FMenu, Qt::Key_Escape);
        QVERIFY(FMenu->isHidden());
        QVERIFY(WaitActive(FMain));
        OpenMenu();
        QCOMPARE(MenuHighlight(), nullptr);
        for (THighlightLabel* L : FMenu->Group.Labels()) QVERIFY(!L->KeyCueShown());
        QVERIFY(QApplication::focusWidget() != FMain->SpeedButton1 || FocusOn == "DD"); // a click takes no focus
    }

    void TheArrowKeysWalkTheMenuAndPRunsPreferences()
    {
        PressKey(FMain, Qt::Key_D, Qt::AltModifier);
        QVERIFY(WaitActive(FMenu));
        QList<THighlightLabel*> Walked{MenuHighlight()};
        for (Qt::Key K : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
            PressKey(FMenu, K);
            Walked << MenuHighlight();
        }
        QCOMPARE(Walked, (QList<THighlightLabel*>{FMenu->Label1, FMenu->Label4, FMenu->Label2, FMenu->Label3,
                                                  FMenu->Label1, FMenu->Label3, FMenu->Label2}));
        QVERIFY(!FMenu->isHidden());

        // The letter runs its command wherever the highlight is.
        PressKey(FMenu, Qt::Key_P);
        QVERIFY(WaitActive(FPrefs));
        QVERIFY(FMenu->isHidden());
        QVERIFY(!FMain->Enabled());
        QVERIFY(FPrefs->Bevel1->isHidden());
    }

    // Opened with the mouse, the menu shows no highlight until an arrow key asks for one.
    void TheArrowKeysStartAtTheEndsOfAMenuOpenedWithTheMouse_data()
    {
        QTest::addColumn<int>("Key");
        QTest::addColumn<QString>("First");
        QTest::newRow("down") << int(Qt::Key_Down) << "Deliver Image";
        QTest::newRow("up") << int(Qt::Key_Up) << "Quit Program";
    }
    void TheArrowKeysStartAtTheEndsOfAMenuOpenedWithTheMouse()
    {
        QFETCH(int, Key);
        QFETCH(QString, First);
        OpenMenu();
        QCOMPARE(MenuHighlight(), nullptr);
        PressKey(FMenu, Qt::Key_Return); // with nothing highlighted, runs nothing
        QVERIFY(FMenu->isVisible());
        PressKey(FMenu, Qt::Key(Key));
        QVERIFY(MenuHighlight());
        QCOMPARE(MenuHighlight()->text(), First);
        Click(FMain->SpeedButton1);
    }

    // Alt+D, then Return (or Space, or D) delivers the selected first row.
    void TheKeyboardAloneDeliversAnImage_data()
    {
        QTest::addColumn<int>("Key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("D") << int(Qt::Key_D);
    }
    void TheKeyboardAloneDeliversAnImage()
    {
        QFETCH(int, Key);
        FMain->StringGrid1->setFocus();
        PressKey(FMain, Qt::Key_Home); // the first row
        QCOMPARE(FMain->StringGrid1->Row(), 1);
        PressKey(FMain, Qt::Key_D, Qt::AltModifier);
        QVERIFY(WaitActive(FMenu));
        PressKey(FMenu, Qt::Key(Key));
        QVERIFY(QTest::qWaitFor([] { return FMain->StatusBar1->PanelText(0) == " Done... "; }));
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        QVERIFY(FMenu->isHidden());
        const std::vector<TReceivedLine> Files = Received();
        QCOMPARE(Files.size(), std::size_t(1));
        QCOMPARE(Files[0].NameField, std::string("ALPHA   V64"));
        QCOMPARE(Files[0].Size, std::uint64_t(std::filesystem::file_size(Dir.File("alpha.v64"))));
    }

    void QKeyEndsTheRun()
    {
        QMetaObject::invokeMethod(
            FMain,
            [] {
                PressKey(FMain, Qt::Key_D, Qt::AltModifier);
                QVERIFY(WaitActive(FMenu));
                PressKey(FMenu, Qt::Key_Q);
            },
            Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // A screen reader finds the four commands as the items of a popup menu and runs them with
    // their press action; a hidden menu's command does not run.
    void ScreenReadersRunTheCommands()
    {
        const auto Press = [](QWidget* Label) {
            QAccessibleInterface* I = QAccessible::queryAccessibleInterface(Label);
            QVERIFY(I && I->actionInterface());
            I->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        OpenMenu();
        QAccessibleInterface* Menu = QAccessible::queryAccessibleInterface(FMenu);
        QCOMPARE(Menu->role(), QAccessible::PopupMenu);
        QStringList Names;
        for (int I = 0; I < Menu->childCount(); ++I) {
            QAccessibleInterface* Item = Menu->child(I);
            QCOMPARE(Item->role(), QAccessible::MenuItem);
            QCOMPARE(Item->parent(), Menu);
            QCOMPARE(Menu->indexOfChild(Item), I);
            Names << Item->text(QAccessible::Name);
        }
        QCOMPARE(Names, (QStringList{"Deliver Image", "Preferences", "About Program", "Quit Program"}));

        Press(FMenu->Label4);
        QVERIFY(WaitActive(FPrefs));
        QVERIFY(FMenu->isHidden());
        const QString Before = FMain->StatusBar1->PanelText(0);
        Press(FMenu->Label1);
        QTest::qWait(50);
        QCOMPARE(FMain->StatusBar1->PanelText(0), Before);
        QVERIFY(Received().empty());

        Press(FPrefs->label1);
        QTRY_VERIFY(FPrefs->isHidden());
        QVERIFY(FMain->Enabled());
        QVERIFY(WaitActive(FMain));
    }

    void MenuSitsOverTheMainWindowsCornerOnEveryActivation()
    {
        OpenMenu();
        const QRect Main = FMain->frameGeometry();
        QCOMPARE(FMenu->frameGeometry(), QRect(Main.left() + 5, Main.bottom() + 1 - 20 - 219, 121, 219));

        // Frames as the pointer left them, then hidden by the next activation.
        QTest::mouseMove(FMenu->windowHandle(), Centre(FMenu->Label2));
        QVERIFY(FMenu->Bevel2->isVisible());
        FMain->move(FMain->pos() + QPoint(40, 30));
        QCOMPARE(FMenu->frameGeometry().topLeft(), QPoint(Main.left() + 5, Main.bottom() + 1 - 239));
        FMain->Show();
        QVERIFY(WaitActive(FMain));
        FMenu->Show();
        QVERIFY(WaitActive(FMenu));
        QCOMPARE(FMenu->frameGeometry().topLeft(),
                 FMain->frameGeometry().bottomLeft() + QPoint(5, 1 - 20 - 219));
        for (TBevel* B : {FMenu->Bevel1, FMenu->Bevel2, FMenu->Bevel3, FMenu->Bevel4}) QVERIFY(B->isHidden());
    }

    void SecondaryWindowsTakeTheMainWindowsInput_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::newRow("preferences") << "Preferences";
        QTest::newRow("about") << "About Program";
    }
    void SecondaryWindowsTakeTheMainWindowsInput()
    {
        QFETCH(QString, Command);
        const bool Prefs = Command == "Preferences";
        THighlightLabel* Item = Prefs ? FMenu->Label4 : FMenu->Label2;
        TForm* Window = Prefs ? static_cast<TForm*>(FPrefs) : static_cast<TForm*>(FAbout);
        THighlightLabel* CloseLabel = Prefs ? FPrefs->label1 : FAbout->Label3;
        QCOMPARE(Item->text(), Command);

        const QImage Enabled = FMain->FilterComboBox1->grab().toImage();
        for (int Opening = 0; Opening < 2; ++Opening) {
            OpenMenu();
            Click(Item);
            QVERIFY(WaitActive(Window));
            QVERIFY(FMenu->isHidden());
            QVERIFY(Item->Frame()->isHidden());
            QVERIFY(!FMain->Enabled());
            QVERIFY(CloseLabel->Frame()->isHidden());
            const QPoint OffCentre = Window->frameGeometry().center() - Window->screen()->geometry().center();
            QVERIFY2(OffCentre.manhattanLength() <= 2, "centred on the screen");
            // It takes no input, yet looks as it did.
            QCOMPARE(FMain->FilterComboBox1->grab().toImage(), Enabled);

            // The main window's "DD" is dead while the secondary window is up.
            QTest::mouseClick(FMain->windowHandle(), Qt::LeftButton, {}, Centre(FMain->SpeedButton1));
            QVERIFY(FMenu->isHidden());

            Click(CloseLabel);
            QVERIFY(Window->isHidden());
            QVERIFY(FMain->Enabled());
            QVERIFY(WaitActive(FMain));
        }
    }

    void BackgroundSurfacesHideTheFrames_data()
    {
        // Window, the surface the pointer moves onto (and where on it), whether that hides
        // the frame that the pointer showed on the window's label just before.
        QTest::addColumn<QString>("Window");
        QTest::addColumn<QString>("Surface");
        QTest::addColumn<QPoint>("At");
        QTest::addColumn<bool>("Hides");
        QTest::newRow("menu: panel face") << "menu"
                                          << "Panel1" << QPoint(60, 80) << true;
        QTest::newRow("menu: banner") << "menu"
                                      << "Image1" << QPoint(9, 100) << true;
        QTest::newRow("prefs: strip") << "prefs"
                                      << "Panel3" << QPoint(4, 8) << true;
        QTest::newRow("prefs: beside the strip") << "prefs"
                                                 << "Panel2" << QPoint(148, 256) << true;
        QTest::newRow("prefs: Directories page") << "prefs"
                                                 << "TabSheet1" << QPoint(260, 190) << true;
        QTest::newRow("prefs: check box") << "prefs"
                                          << "CheckBox1" << QPoint(60, 8) << false;
        QTest::newRow("prefs: Printer Options page") << "prefs"
                                                     << "TabSheet3" << QPoint(200, 150) << true;
        QTest::newRow("prefs: outer bevel") << "prefs"
                                            << "Panel1" << QPoint(1, 140) << false;
        QTest::newRow("about: panel") << "about"
                                      << "Panel1" << QPoint(400, 290) << true;
        QTest::newRow("about: logo") << "about"
                                     << "Image1" << QPoint(100, 100) << true;
        QTest::newRow("about: picture frame") << "about"
                                              << "Panel2" << QPoint(1, 100) << false;
        QTest::newRow("about: text") << "about"
                                     << "Memo1" << QPoint(140, 60) << false;
    }
    void BackgroundSurfacesHideTheFrames()
    {
        QFETCH(QString, Window);
        QFETCH(QString, Surface);
        QFETCH(QPoint, At);
        QFETCH(bool, Hides);
        TForm* Form = Window == "menu"    ? static_cast<TForm*>(FMenu)
                      : Window == "prefs" ? static_cast<TForm*>(FPrefs)
                                          : static_cast<TForm*>(FAbout);
        THighlightLabel* Label = Window == "menu"    ? FMenu->Label1
                                 : Window == "prefs" ? FPrefs->label1
                                                     : FAbout->Label3;
        const QMap<QString, QWidget*> Surfaces{
            {"menu Panel1", FMenu->Panel1},         {"menu Image1", FMenu->Image1},
            {"prefs Panel1", FPrefs->Panel1},       {"prefs Panel2", FPrefs->Panel2},
            {"prefs Panel3", FPrefs->Panel3},       {"prefs TabSheet1", FPrefs->TabSheet1},
            {"prefs TabSheet3", FPrefs->TabSheet3}, {"prefs CheckBox1", FPrefs->CheckBox1},
            {"about Panel1", FAbout->Panel1},       {"about Panel2", FAbout->Panel2},
            {"about Image1", FAbout->Image1},       {"about Memo1", FAbout->Memo1}};
        QWidget* Over = Surfaces.value(Window + ' ' + Surface);
        QVERIFY(Over);
        if (Surface == "TabSheet3") FPrefs->PageControl1->setCurrentWidget(FPrefs->TabSheet3);
        Form->Show();
        QVERIFY(WaitActive(Form));
        const QPoint Point = Over->mapTo(Form, At);
        QCOMPARE(Form->childAt(Point), Over);

        QWindow* W = Form->windowHandle();
        // Qt drops a move to where the pointer already is, which may be the label, as an
        // earlier test left it.
        QTest::mouseMove(W, Point);
        QTest::mouseMove(W, Centre(Label));
        QVERIFY(Label->Frame()->isVisible());
        QTest::mouseMove(W, Point);
        QCOMPARE(Label->Frame()->isHidden(), Hides);
        Form->hide();
    }

    void QuitProgramEndsTheRun()
    {
        QuitThroughMenu();
        QVERIFY(FMain->isVisible()); // the run ends; nothing was hidden on the way
    }

    void SecondaryWindowsBelongToTheMainWindow()
    {
        QSet<QString> Titles;
        for (TForm* W :
             {static_cast<TForm*>(FMenu), static_cast<TForm*>(FPrefs), static_cast<TForm*>(FAbout)}) {
            W->winId();
            QVERIFY(W->windowHandle());
            QCOMPARE(W->windowHandle()->transientParent(), FMain->windowHandle());
            // On X11 Qt writes WM_TRANSIENT_FOR for dialogs only.
            QCOMPARE(W->windowType(), Qt::Dialog);
            QVERIFY(!W->windowTitle().isEmpty());
            Titles << W->windowTitle();
        }
        QCOMPARE(Titles.size(), 3);
        for (TForm* W : {static_cast<TForm*>(FMain), static_cast<TForm*>(FMenu), static_cast<TForm*>(FPrefs),
                         static_cast<TForm*>(FAbout)})
            QVERIFY(!W->windowIcon().pixmap(32).isNull());
    }

    void EscapeClosesTheSecondaryWindows_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::newRow("menu") << "";
        QTest::newRow("preferences") << "Preferences";
        QTest::newRow("about") << "About Program";
    }
    void EscapeClosesTheSecondaryWindows()
    {
        QFETCH(QString, Command);
        OpenMenu();
        TForm* Window = FMenu;
        if (!Command.isEmpty()) {
            const bool Prefs = Command == "Preferences";
            Click(Prefs ? FMenu->Label4 : FMenu->Label2);
            Window = Prefs ? static_cast<TForm*>(FPrefs) : static_cast<TForm*>(FAbout);
            QVERIFY(WaitActive(Window));
        }
        QTest::keyClick(Window, Qt::Key_Escape);
        QVERIFY(Window->isHidden());
        QVERIFY(FMain->Enabled());
        QVERIFY(WaitActive(FMain));
    }

    void TheDisabledMainWindowRefusesTheWindowManagersClose()
    {
        auto CloseMain = [] {
            QCloseEvent Close;
            QCoreApplication::sendEvent(FMain->windowHandle(), &Close);
        };
        QMetaObject::invokeMethod(
            FMain,
            [&] {
                OpenMenu();
                Click(FMenu->Label2);
                QVERIFY(WaitActive(FAbout));
                CloseMain();
                QTimer::singleShot(50, [] { QCoreApplication::exit(7); });
            },
            Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 7);
        QVERIFY(FMain->isVisible());
        QVERIFY(FAbout->isVisible());

        // Enabled again, it closes as any window does, and the run ends.
        Click(FAbout->Label3);
        QVERIFY(FMain->Enabled());
        QMetaObject::invokeMethod(FMain, CloseMain, Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void RememberLastDirectorySwitchesTheDirectoryControls()
    {
        ShowPrefs(FPrefs->TabSheet1);
        // Each toggle must land on exactly one of the two looks.
        for (int Toggle = 0; Toggle < 3; ++Toggle) {
            FPrefs->CheckBox1->click();
            const bool Remember = FPrefs->CheckBox1->isChecked();
            QCOMPARE(Remember, Toggle % 2 == 0);
            for (QWidget* W :
                 {static_cast<QWidget*>(FPrefs->Label2), static_cast<QWidget*>(FPrefs->DriveComboBox1),
                  static_cast<QWidget*>(FPrefs->DirectoryListBox1)})
                QCOMPARE(W->isEnabled(), !Remember);
            for (QWidget* W : {static_cast<QWidget*>(FPrefs->DriveComboBox1),
                               static_cast<QWidget*>(FPrefs->DirectoryListBox1)})
                QCOMPARE(W->palette().color(QPalette::Disabled, QPalette::Base),
                         Remember ? clInactiveBorder() : clWindow());
            QCOMPARE(FPrefs->Label2->palette().color(QPalette::Active, QPalette::WindowText), clWindowText());
            // The drive picker's field as drawn, left of its arrow button, which keeps the face colour.
            const QImage Picker = FPrefs->DriveComboBox1->grab().toImage();
            QCOMPARE(Picker.pixelColor(Picker.width() - 22, 3), Remember ? clInactiveBorder() : clWindow());
            QCOMPARE(Picker.pixelColor(Picker.width() - 8, 4), clBtnFace());
        }
    }

    void PreferencesStartFromTheBuiltStateWithoutStoredChoices()
    {
        QCOMPARE(FPrefs->PageControl1->currentWidget(), FPrefs->TabSheet1);
        QVERIFY(!FPrefs->CheckBox1->isChecked());
        QVERIFY(FPrefs->RadioButton1->isChecked());
        QVERIFY(!FPrefs->RadioButton2->isChecked());
        // Nothing is read for the lists before the window is first shown.
        QCOMPARE(FPrefs->DirectoryListBox1->count(), 0);
        QCOMPARE(ShownPrefsDirectory(), Dir.Path());
        QCOMPARE(Cwd(), Dir.Path());
    }

    void PreferencesKeepTheirStateBetweenOpenings()
    {
        OpenMenu();
        Click(FMenu->Label4);
        QVERIFY(WaitActive(FPrefs));
        FPrefs->PageControl1->setCurrentWidget(FPrefs->TabSheet3);
        Click(FPrefs->RadioButton2);
        FPrefs->CheckBox1->setChecked(true);
        FPrefs->DirectoryListBox1->SetDirectory(Other);
        Click(FPrefs->label1);

        OpenMenu();
        Click(FMenu->Label4);
        QVERIFY(WaitActive(FPrefs));
        QCOMPARE(FPrefs->PageControl1->currentWidget(), FPrefs->TabSheet3);
        QVERIFY(FPrefs->RadioButton2->isChecked());
        QVERIFY(FPrefs->CheckBox1->isChecked());
        QVERIFY(!FPrefs->DirectoryListBox1->isEnabled());
        QCOMPARE(FPrefs->DirectoryListBox1->Directory(), Other);
        Click(FPrefs->label1);
    }

    void ThePrinterPortChoiceTakesEffectAndIsKept()
    {
        FPrefs->PageControl1->setCurrentWidget(FPrefs->TabSheet3);
        FPrefs->Show();
        QVERIFY(WaitActive(FPrefs));
        Click(FPrefs->RadioButton2);
        QCOMPARE(OpenSettings()->value("PrinterPort").toString(), QString("LPT2"));

        DestroyWindowSet();
        Build(Dir.Path());
        QVERIFY(FPrefs->RadioButton2->isChecked());

        // The delivery goes to the second port, where nothing answers.
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        Delivery.Options.Mode = TSimMode::NoPort;
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports, QStringList{ApplicationTitle() +
                                      "|Error waiting for port response.\nNo printer port answers at 0x0278; "
                                      "choose another in Preferences, Printer Options."});
    }

    // The arrows walk the ports in their order, not by where they sit: LPT2 lies right of
    // LPT1, "Other port:" below it.
    void TheArrowsWalkThePortsInTheirOrder()
    {
        ShowPrefs(FPrefs->TabSheet3);
        QRadioButton* const One = FPrefs->RadioButton1;
        QRadioButton* const Two = FPrefs->RadioButton2;
        QRadioButton* const Other = FPrefs->RadioButton3;
        const struct {
            QRadioButton *Chosen, *From;
            Qt::Key Key;
            QRadioButton *Focus, *ChosenAfter;
        } Cases[] = {
            {One, One, Qt::Key_Down, Two, Two},
            {Two, Two, Qt::Key_Down, Other, Other},
            {Other, Other, Qt::Key_Up, Two, Two},
            {Two, Two, Qt::Key_Up, One, One},
            {One, One, Qt::Key_Right, Two, Two},
            {Other, Other, Qt::Key_Left, Two, Two},
            // The ends stay.
            {One, One, Qt::Key_Up, One, One},
            {Other, Other, Qt::Key_Down, Other, Other},
            // From a port that is not the chosen one only the focus moves.
            {One, Two, Qt::Key_Down, Other, One},
        };
        for (const auto& C : Cases) {
            C.Chosen->setChecked(true);
            C.From->setFocus(Qt::TabFocusReason);
            PressKey(FPrefs, C.Key);
            const QString Name = C.From->text() + ", " + QKeySequence(C.Key).toString();
            QVERIFY2(FPrefs->focusWidget() == C.Focus, qPrintable(Name));
            QVERIFY2(C.ChosenAfter->isChecked(), qPrintable(Name));
        }
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        // The port the arrow chose is the one kept.
        One->setChecked(true);
        One->setFocus(Qt::TabFocusReason);
        PressKey(FPrefs, Qt::Key_Down);
        QCOMPARE(OpenSettings()->value("PrinterPort").toString(), QString("LPT2"));
    }

    void AnotherPortDeliversAndIsKept_data()
    {
        // How the card's port is chosen: in Preferences, or by the settings file alone.
        QTest::addColumn<bool>("FromSettings");
        QTest::newRow("typed in Preferences") << false;
        QTest::newRow("PrinterPort in the settings file") << true;
    }
    void AnotherPortDeliversAndIsKept()
    {
        QFETCH(bool, FromSettings);
        if (FromSettings) {
            DestroyWindowSet();
            OpenSettings()->setValue("PrinterPort", "0xD010");
            Build(Dir.Path());
        } else {
            OpenMenu();
            Click(FMenu->Label4);
            QVERIFY(WaitActive(FPrefs));
            FPrefs->PageControl1->setCurrentWidget(FPrefs->TabSheet3);
            QVERIFY(!FPrefs->ComboBox1->isEnabled());
            Click(FPrefs->RadioButton3);
            QVERIFY(FPrefs->ComboBox1->isEnabled());
            QTest::keyClicks(FPrefs->ComboBox1, "0xd010");
            QTest::keyClick(FPrefs->ComboBox1, Qt::Key_Return);
            Click(FPrefs->label1);
            QVERIFY(FPrefs->isHidden());
        }
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        QCOMPARE(OpenSettings()->value("PrinterPort").toString(), QString("0xD010"));
        QVERIFY(FPrefs->RadioButton3->isChecked());
        QCOMPARE(FPrefs->ComboBox1->currentText(), QString("0xD010"));

        // The simulated unit sits on the chosen port, as a cable to the card would; where
        // nothing answers, the report names that port.
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        OpenMenu();
        Click(FMenu->Label1);
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        QCOMPARE(Received().size(), std::size_t(1));
        QCOMPARE(Received()[0].NameField, std::string("ALPHA   V64"));
        Delivery.Options.Mode = TSimMode::NoPort;
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports.size(), 1);
        QVERIFY2(Reports[0].contains("No printer port answers at 0xD010;"), qPrintable(Reports[0]));
    }

    void TheTimeOutReportSaysWhatDidNotAnswer_data()
    {
        QTest::addColumn<int>("Mode");
        QTest::addColumn<QString>("SecondLine");
        QTest::newRow("a port, no unit")
            << int(TSimMode::Absent)
            << "The printer port at 0x0378 answers, but the unit does not: is it "
               "switched on, is its cable in, and is it waiting for a transfer?";
        QTest::newRow("no port") << int(TSimMode::NoPort)
                                 << "No printer port answers at 0x0378; choose another in Preferences, "
                                    "Printer Options.";
    }
    void TheTimeOutReportSaysWhatDidNotAnswer()
    {
        QFETCH(int, Mode);
        QFETCH(QString, SecondLine);
        Delivery.Options.Mode = TSimMode(Mode);
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports,
                 QStringList{ApplicationTitle() + "|Error waiting for port response.\n" + SecondLine});
    }

    void ImagesAreSentInTheUnitsOrderOnlyWhenAsked_data()
    {
        // The file's byte order, whether the check box is on, and whether the unit gets the
        // image in its own order (or else the file's bytes as they are).
        QTest::addColumn<QString>("Order");
        QTest::addColumn<bool>("Convert");
        QTest::addColumn<bool>("Converted");
        QTest::newRow("z64, off") << "z64" << false << false;
        QTest::newRow("z64, on") << "z64" << true << true;
        QTest::newRow("n64, on") << "n64" << true << true;
        QTest::newRow("v64, on") << "v64" << true << false;
    }
    void ImagesAreSentInTheUnitsOrderOnlyWhenAsked()
    {
        QFETCH(QString, Order);
        QFETCH(bool, Convert);
        QFETCH(bool, Converted);
        // The same image in the unit's order and in the file's; the pattern tail shows any
        // word swapped the wrong way.
        const std::string Name20 = "ORDER TEST          ";
        const std::vector<std::uint8_t> Unit16 = MakeImage(TByteOrder::Unit, Name20, 40052);
        const TByteOrder FileOrder = Order == "z64"   ? TByteOrder::Big
                                     : Order == "n64" ? TByteOrder::Little
                                                      : TByteOrder::Unit;
        const std::vector<std::uint8_t> File = MakeImage(FileOrder, Name20, 40052);
        // Listed under the default mask whatever its order: the conversion goes by the content.
        const std::string Name = "order.v64";
        Dir.Write(Name, File);
        FMain->DirectoryListBox1->SetDirectory(Other);
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());

        QVERIFY(!FPrefs->CheckBox2->isChecked());
        FPrefs->PageControl1->setCurrentWidget(FPrefs->TabSheet3);
        FMain->Disable();
        FPrefs->Show();
        QVERIFY(WaitActive(FPrefs));
        if (Convert) Click(FPrefs->CheckBox2);
        Click(FPrefs->label1);
        QCOMPARE(OpenSettings()->value("ConvertToUnitOrder", false).toBool(), Convert);

        QVERIFY(RowOf(Name) > 0);
        FMain->StringGrid1->setCurrentCell(RowOf(Name), 0);
        OpenMenu();
        Click(FMenu->Label1);
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        const std::string Expected = Text(Converted ? Unit16 : File);
        QCOMPARE(
            QString::fromStdString(Received().at(0).Sha256),
            QString(QCryptographicHash::hash(QByteArray::fromStdString(Expected), QCryptographicHash::Sha256)
                        .toHex()));
        std::filesystem::remove(Dir.File(Name));

        // Kept for the next run.
        DestroyWindowSet();
        Build(Dir.Path());
        QCOMPARE(FPrefs->CheckBox2->isChecked(), Convert);
    }

    void AnAddressThatNamesNoPortIsRefused_data()
    {
        QTest::addColumn<QString>("Typed");
        QTest::newRow("not a multiple of 4") << "0xD011";
        QTest::newRow("below 0x100") << "0xFC";
        QTest::newRow("not a number") << "card";
    }
    void AnAddressThatNamesNoPortIsRefused()
    {
        QFETCH(QString, Typed);
        ShowPrefs(FPrefs->TabSheet3);
        Click(FPrefs->RadioButton3);
        QTest::keyClicks(FPrefs->ComboBox1, Typed);
        QTest::keyClick(FPrefs->ComboBox1, Qt::Key_Return);
        QCOMPARE(Reports.size(), 1);
        QVERIFY2(Reports[0].contains("\"" + Typed + "\" is not a printer port address"),
                 qPrintable(Reports[0]));
        // Nothing changed, and the window stays until the address is mended or another port chosen.
        QVERIFY(!OpenSettings()->contains("PrinterPort"));
        Click(FPrefs->label1);
        QVERIFY(FPrefs->isVisible());
        Click(FPrefs->RadioButton1);
        Click(FPrefs->label1);
        QVERIFY(FPrefs->isHidden());
        QCOMPARE(Reports.size(), 2);
        QCOMPARE(OpenSettings()->value("PrinterPort").toString(), QString("LPT1"));
    }

    // Escape in an open drop-down list closes the list, as in every list; the next one the window.
    void EscapeInAnOpenListClosesTheListOnly_data()
    {
        QTest::addColumn<int>("Page");
        QTest::newRow("drive picker") << 0;
        QTest::newRow("port list") << 1;
    }
    void EscapeInAnOpenListClosesTheListOnly()
    {
        QFETCH(int, Page);
        ShowPrefs(FPrefs->PageControl1->widget(Page));
        QComboBox* List = Page == 0 ? static_cast<QComboBox*>(FPrefs->DriveComboBox1) : FPrefs->ComboBox1;
        if (Page == 1) Click(FPrefs->RadioButton3);
        List->setFocus();
        PressKey(FPrefs, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        PressKey(QApplication::activePopupWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        QTest::qWait(50);
        QVERIFY(FPrefs->isVisible());
        QVERIFY(!FMain->Enabled());
        QVERIFY(WaitActive(FPrefs));
        PressKey(FPrefs, Qt::Key_Escape);
        QVERIFY(FPrefs->isHidden());
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
    }

    // However the address is given up on, one box says what is wrong with it, and the field
    // has the focus again to mend it.
    void AWrongAddressIsReportedOnceWithTheFocusBackOnIt_data()
    {
        QTest::addColumn<QString>("How");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Return") << "Return";
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Close Prefs") << "Close Prefs";
    }
    void AWrongAddressIsReportedOnceWithTheFocusBackOnIt()
    {
        QFETCH(QString, How);
        ShowPrefs(FPrefs->TabSheet3);
        Click(FPrefs->RadioButton3);
        FPrefs->ComboBox1->lineEdit()->setFocus();
        QTest::keyClicks(FPrefs->ComboBox1->lineEdit(), "0x12");
        TRealBoxes Boxes(this);
        if (How == "Close Prefs")
            Click(FPrefs->label1);
        else
            PressKey(FPrefs, How == "Escape" ? Qt::Key_Escape : How == "Return" ? Qt::Key_Return : Qt::Key_Tab);
        QVERIFY(Boxes.Settled());
        QCOMPARE(Boxes.Boxes, 1);
        QVERIFY(FPrefs->isVisible());
        // The input back to the window the box is over, as the desktop hands it on.
        FPrefs->activateWindow();
        QVERIFY(WaitActive(FPrefs));
        QCOMPARE(QApplication::focusWidget(), FPrefs->ComboBox1);
        QCOMPARE(FPrefs->ComboBox1->currentText(), QString("0x12"));
        // Mended, it is taken and the window closes without another word.
        FPrefs->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(FPrefs->ComboBox1->lineEdit(), "0x378");
        PressKey(FPrefs, Qt::Key_Escape);
        QVERIFY(Boxes.Settled());
        QCOMPARE(Boxes.Boxes, 1);
        QVERIFY(FPrefs->isHidden());
        QCOMPARE(OpenSettings()->value("PrinterPort").toString(), QString("LPT1"));
    }

    // A screen reader names the tab list by the page it shows, and hears when that changes:
    // Qt announces a change of the name the widget is given, not of the one it reads itself.
    void TheTabListIsNamedByItsPage()
    {
        QAccessibleInterface* Tabs = QAccessible::queryAccessibleInterface(FPrefs->PageControl1->tabBar());
        QVERIFY(Tabs);
        QCOMPARE(Tabs->text(QAccessible::Name), QString("Directories"));
        QCOMPARE(FPrefs->PageControl1->tabBar()->accessibleName(), QString("Directories"));
        ShowPrefs(FPrefs->TabSheet1);
        FPrefs->PageControl1->tabBar()->setFocus();
        PressKey(FPrefs, Qt::Key_Right);
        QCOMPARE(FPrefs->PageControl1->currentWidget(), FPrefs->TabSheet3);
        QCOMPARE(Tabs->text(QAccessible::Name), QString("Printer Options"));
        QCOMPARE(FPrefs->PageControl1->tabBar()->accessibleName(), QString("Printer Options"));
    }

    void TheNextRunStartsInTheChosenDirectory_data()
    {
        // Remember: "Remember last directory..." checked; the run ends in Other after the
        // default directory was set to Dir (or the other way round).
        QTest::addColumn<bool>("Remember");
        QTest::addColumn<bool>("DefaultIsOther");
        QTest::addColumn<bool>("EndInOther");
        QTest::addColumn<bool>("StartsInOther");
        QTest::newRow("default directory") << false << true << false << true;
        QTest::newRow("default, last ignored") << false << false << true << false;
        QTest::newRow("last directory") << true << false << true << true;
    }
    void TheNextRunStartsInTheChosenDirectory()
    {
        QFETCH(bool, Remember);
        QFETCH(bool, DefaultIsOther);
        QFETCH(bool, EndInOther);
        QFETCH(bool, StartsInOther);
        // Chosen by moving the list away and back, as a user would.
        FPrefs->DirectoryListBox1->SetDirectory(DefaultIsOther ? Dir.Path() : Other);
        FPrefs->DirectoryListBox1->SetDirectory(DefaultIsOther ? Other : Dir.Path());
        FPrefs->CheckBox1->setChecked(Remember);
        if (EndInOther) FMain->DirectoryListBox1->SetDirectory(Other);
        QuitThroughMenu();
        DestroyWindowSet();

        Build("/");
        const std::string Expected = StartsInOther ? Other : Dir.Path();
        // The start directory is given to the windows; the process stays where it was started.
        QCOMPARE(Cwd(), std::string("/"));
        QCOMPARE(FMain->Directory(), Expected);
        QCOMPARE(FPrefs->CheckBox1->isChecked(), Remember);
        QCOMPARE(ShownPrefsDirectory(), DefaultIsOther ? Other : Dir.Path());
    }

    void AStoredDirectoryThatIsGoneLeavesTheRunWhereItIs()
    {
        const std::string Gone = Dir.File("gone");
        std::filesystem::create_directory(Gone);
        FPrefs->DirectoryListBox1->SetDirectory(Gone);
        DestroyWindowSet();
        std::filesystem::remove(Gone);

        Build(Other);
        QCOMPARE(Cwd(), Other);
        QCOMPARE(FMain->Directory(), Other);
        QCOMPARE(ShownPrefsDirectory(), Other);
        QVERIFY(Reports.isEmpty());
    }

    // A helper that is missing, cannot run, dies of a signal or ends without a report: each is
    // reported in the error box, and the next delivery goes through.
    void AHelperThatFailsIsReportedAndTheWindowGoesOn_data()
    {
        QTest::addColumn<QString>("Script"); // the helper's text; empty: no file at all
        QTest::addColumn<QString>("Says");
        QTest::newRow("missing") << "" << "Cannot find the delivery helper skarvello-cli";
        QTest::newRow("not a program") << "\x7f" "ELF garbage" << "Cannot start the delivery helper ";
        QTest::newRow("not executable") << "#!/bin/sh\n" << ": not executable: the file has mode 0400";
        QTest::newRow("killed") << "#!/bin/sh\nkill -KILL $$\n" << "was ended by signal 9 (Killed)";
        QTest::newRow("silent failure") << "#!/bin/sh\nexit 3\n" << "ended with exit status 3 and no report";
    }
    void AHelperThatFailsIsReportedAndTheWindowGoesOn()
    {
        QFETCH(QString, Script);
        QFETCH(QString, Says);
        const std::string Helper = Dir.File("helper");
        std::filesystem::remove(Helper);
        if (!Script.isEmpty()) {
            Dir.Write("helper", Script.toStdString());
            const bool Runs = !Says.contains("not executable");
            std::filesystem::permissions(Helper, Runs ? std::filesystem::perms::owner_all
                                                      : std::filesystem::perms::owner_read);
        }
        Delivery = TDelivery(Helper, SimulatedDelivery());
        Delivery.OnOutputLine = [this](const std::string& Line) { Output.push_back(Line); };
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports.size(), 1);
        QVERIFY2(Reports[0].contains(Says), qPrintable(Reports[0]));
        QVERIFY(!Delivery.Running());

        Delivery = TDelivery(SKARVELLO_CLI, SimulatedDelivery());
        Delivery.OnOutputLine = [this](const std::string& Line) { Output.push_back(Line); };
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports.size(), 1);
        QCOMPARE(Received().size(), std::size_t(1));
    }

    // The helper runs in the catalogue's directory with the bare name, standard input on
    // /dev/null, no descriptor of the window, and of the environment only the language; every
    // line it prints that is no event is passed on, the last one too.
    void TheHelperStartsInTheCataloguesDirectoryWithLittleElse()
    {
        Dir.Write("helper", "#!/bin/sh\necho \"args $*\"\necho \"cwd $(pwd)\"\n"
                            "echo \"stdin $(readlink /proc/self/fd/0)\"\necho \"fds $(ls /proc/self/fd | wc -l)\"\n"
                            "env | sed 's/^/env /'\nprintf 'a last line without its end'\n");
        std::filesystem::permissions(Dir.File("helper"), std::filesystem::perms::owner_all);
        Delivery = TDelivery(Dir.File("helper"), SimulatedDelivery());
        Delivery.OnOutputLine = [this](const std::string& Line) { Output.push_back(Line); };
        qputenv("LANG", "C.UTF-8");
        qputenv("QT_PLUGIN_PATH", Dir.Path().c_str());
        FMain->StringGrid1->setCurrentCell(RowOf("alpha.v64"), 0);
        OpenMenu();
        Click(FMenu->Label1);
        qunsetenv("QT_PLUGIN_PATH");
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        std::vector<std::string> Env;
        for (const std::string& L : Output)
            if (L.rfind("env ", 0) == 0 && L.rfind("env PWD=", 0) != 0 && L.rfind("env SHLVL=", 0) != 0 &&
                L.rfind("env _=", 0) != 0)
                Env.push_back(L);
        QCOMPARE(Env, std::vector<std::string>{"env LANG=C.UTF-8"});
        QCOMPARE(Output.back(), std::string("a last line without its end"));
        const std::vector<std::string> Head(Output.begin(), Output.begin() + 4);
        // The shell's own descriptors: 0 to 2, and the one ls lists /proc/self/fd with.
        QCOMPARE(Head, (std::vector<std::string>{"args send --events --quiet --port=lpt1 --simulate -- alpha.v64",
                                                 "cwd " + Dir.Path(), "stdin /dev/null", "fds 4"}));
    }

    // No row, or a row whose file is gone: refused before any helper runs.
    void DeliverImageNeedsAnImageThatIsStillThere()
    {
        const std::string Marker = Dir.File("helper-ran");
        Dir.Write("helper", "#!/bin/sh\ntouch '" + Marker + "'\n");
        std::filesystem::permissions(Dir.File("helper"), std::filesystem::perms::owner_all);
        Delivery = TDelivery(Dir.File("helper"), SimulatedDelivery());

        Dir.Write("gone.v64", MakeImage(TByteOrder::Unit, "GONE                ", 68));
        FMain->DirectoryListBox1->SetDirectory(Other);
        FMain->DirectoryListBox1->SetDirectory(Dir.Path());
        FMain->StringGrid1->setCurrentCell(RowOf("gone.v64"), 0);
        std::filesystem::remove(Dir.File("gone.v64"));
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports.size(), 1);
        QVERIFY2(Reports[0].contains("Cannot deliver gone.v64: No such file or directory"), qPrintable(Reports[0]));

        FMain->DirectoryListBox1->SetDirectory(Dir.MakeDirectory("empty"));
        QCOMPARE(FMain->StringGrid1->RowFileName(FMain->StringGrid1->Row()), std::string());
        OpenMenu();
        Click(FMenu->Label1);
        QCOMPARE(Reports.size(), 2);
        QVERIFY2(Reports[1].contains("No image is selected"), qPrintable(Reports[1]));
        QVERIFY(!std::filesystem::exists(Marker));
    }

    // The helper starts in the catalogue's directory and is given the bare name, so a path
    // longer than the system takes whole is no obstacle.
    void AFileDeeperThanPathMaxIsDelivered()
    {
        const TScratchDir::TDeep Deep = Dir.MakeDeepDirectory(PATH_MAX + 100);
        const std::vector<std::uint8_t> Image = MakeImage(TByteOrder::Unit, "DEEP                ", 40052);
        Deep.Write("deep.v64", Image);
        FMain->FileListBox1->SetDirectory(Deep.Path);
        const int Row = RowOf("deep.v64");
        QVERIFY(Row > 0);
        FMain->StringGrid1->setCurrentCell(Row, 0);
        OpenMenu();
        Click(FMenu->Label1);
        QVERIFY2(Reports.isEmpty(), qPrintable(Reports.join('\n')));
        QCOMPARE(Received().size(), std::size_t(1));
        QCOMPARE(Received()[0].NameField, std::string("DEEP    V64"));
        QCOMPARE(Received()[0].Size, std::uint64_t(Image.size()));
    }

    void TheAboutWindowShowsTheProgramsNotice()
    {
        // The build's settings for lines 3 and 4 and for the links, the rest fixed.
        const QStringList Expected{"Skarvello v64",
                                   "",
                                   NoticeLine,
                                   CreditLine,
                                   "",
                                   "",
                                   "Please visit our homepage",
                                   "for more info about the",
                                   "nicest send util you've",
                                   "ever seen and get more",
                                   "info about Nintendo 64",
                                   "and the Doctor v64",
                                   ""};
        QCOMPARE(FAbout->Memo1->text().split('\n'), Expected);
        QVERIFY(!QString(NoticeLine).isEmpty() && !QString(CreditLine).isEmpty());
        QCOMPARE(FAbout->Memo1->palette().color(QPalette::WindowText), clActiveCaption());
        QCOMPARE(FAbout->Memo1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(FAbout->Memo1->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(FAbout->Memo1->cursor().shape(), Qt::ForbiddenCursor);
        QCOMPARE(FAbout->Label1->text(), QString(HomePage));
        QCOMPARE(FAbout->Label2->text(), QString(MailLink));
        QVERIFY(FAbout->Label1->text().startsWith("http"));
        QVERIFY(FAbout->Label2->text().startsWith("mailto:"));
    }

    // The window opens with the focus on "Close About", its frame hidden as on every
    // activation; Tab reaches the two links and then "Close About" again; Return opens a link
    // and closes the window.
    void TheAboutWindowIsUsedFromTheKeyboard()
    {
        PressKey(FMain, Qt::Key_D, Qt::AltModifier);
        QVERIFY(WaitActive(FMenu));
        PressKey(FMenu, Qt::Key_A);
        QVERIFY(WaitActive(FAbout));
        QVERIFY(FAbout->Bevel3->isHidden());
        QCOMPARE(QApplication::focusWidget(), FAbout->Label3);
        PressKey(FAbout, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FAbout->Label1);
        PressKey(FAbout, Qt::Key_Return);
        QCOMPARE(Opened, QList<QUrl>{QUrl(FAbout->Label1->text())});
        QCOMPARE(FAbout->Label1->FontColor(), QColor(255, 0, 0));
        PressKey(FAbout, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FAbout->Label2);
        PressKey(FAbout, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Opened.size(), 2);
        QCOMPARE(Opened[1].toString(), FAbout->Label2->text());
        PressKey(FAbout, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FAbout->Label3);
        QVERIFY(FAbout->Bevel3->isVisible()); // the focus shows as the raised frame
        QCOMPARE(FAbout->Bevel3->Style(), bsRaised);
        PressKey(FAbout, Qt::Key_Return);
        QVERIFY(FAbout->isHidden());
        QVERIFY(FMain->Enabled());
        QVERIFY(WaitActive(FMain));
        QCOMPARE(Opened.size(), 2);

        // Opened again, it starts as the first time: on "Close About" with no frame, Tab to the
        // web link first.
        FMain->Disable();
        FAbout->Show();
        QVERIFY(WaitActive(FAbout));
        QVERIFY(FAbout->Bevel3->isHidden());
        QCOMPARE(QApplication::focusWidget(), FAbout->Label3);
        PressKey(FAbout, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FAbout->Label1);
        FAbout->Close();
    }

    // Closed with Return on it, or with Escape while it has the focus, the window opens again
    // with the frame hidden.
    void TabReachesClosePrefsAndReturnClosesIt_data()
    {
        QTest::addColumn<int>("Key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void TabReachesClosePrefsAndReturnClosesIt()
    {
        QFETCH(int, Key);
        PressKey(FMain, Qt::Key_D, Qt::AltModifier);
        QVERIFY(WaitActive(FMenu));
        PressKey(FMenu, Qt::Key_P);
        QVERIFY(WaitActive(FPrefs));
        for (int I = 0; I < 20 && QApplication::focusWidget() != FPrefs->label1; ++I) PressKey(FPrefs, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FPrefs->label1);
        QVERIFY(FPrefs->Bevel1->isVisible());
        PressKey(FPrefs, Qt::Key(Key));
        QVERIFY(FPrefs->isHidden());
        QVERIFY(FMain->Enabled());
        QVERIFY(WaitActive(FMain));

        // Opened again, its frame is hidden as on every opening.
        FMain->Disable();
        FPrefs->Show();
        QVERIFY(WaitActive(FPrefs));
        QVERIFY(FPrefs->Bevel1->isHidden());
        FPrefs->Close();
    }

    // A screen reader's actions reach a control with no event the window could drop: a hidden
    // window's switches must not move, nor its links open, idle or while a delivery runs.
    void HiddenWindowsTakeNoActionFromAScreenReader()
    {
        int Closes = 0;
        connect(FAbout->Label3, &THighlightLabel::Click, this, [&Closes] { ++Closes; });
        const auto Do = [](QWidget* W, const QString& Action) {
            QAccessibleInterface* I = QAccessible::queryAccessibleInterface(W);
            QVERIFY(I && I->actionInterface());
            I->actionInterface()->doAction(Action);
            QCoreApplication::processEvents();
        };
        const QString Toggle = QAccessibleActionInterface::toggleAction();
        const struct {
            const char* Name;
            QWidget* Control;
            QString Action;
        } Cases[] = {
            {"Preferences' second port", FPrefs->RadioButton2, Toggle},
            {"Preferences' byte order", FPrefs->CheckBox2, Toggle},
            {"About's web page", FAbout->Label1, "activate"},
            {"About's mail address", FAbout->Label2, "activate"},
            {"Close About", FAbout->Label3, QAccessibleActionInterface::pressAction()},
        };
        // Opened and closed once, as well as never shown.
        for (bool ShownBefore : {false, true}) {
            if (ShownBefore) {
                ShowPrefs(FPrefs->TabSheet3);
                FPrefs->Close();
                FMain->Disable();
                FAbout->Show();
                QVERIFY(WaitActive(FAbout));
                FAbout->Close();
                QVERIFY(FMain->Enabled());
            }
            for (bool Delivering : {false, true}) {
                std::optional<TLongWork> Work;
                if (Delivering) Work.emplace();
                for (const auto& C : Cases) {
                    Do(C.Control, C.Action);
                    QVERIFY2(!FPrefs->RadioButton2->isChecked() && !FPrefs->CheckBox2->isChecked() &&
                                 Opened.isEmpty() && Closes == 0,
                             C.Name);
                }
                Work.reset();
                QCoreApplication::processEvents();
                QVERIFY(Opened.isEmpty() && Closes == 0);
            }
        }
        QVERIFY(!OpenSettings()->contains("PrinterPort"));
        QVERIFY(!OpenSettings()->contains("ConvertToUnitOrder"));

        // Shown, the same actions work, and each control looks as it did.
        ShowPrefs(FPrefs->TabSheet3);
        QVERIFY(!FPrefs->ComboBox1->isEnabled());
        Do(FPrefs->RadioButton2, Toggle);
        QVERIFY(FPrefs->RadioButton2->isChecked());
        QCOMPARE(OpenSettings()->value("PrinterPort").toString(), QString("LPT2"));
        Do(FPrefs->CheckBox2, Toggle);
        QVERIFY(FPrefs->CheckBox2->isChecked());
        FPrefs->Close();
        FMain->Disable();
        FAbout->Show();
        QVERIFY(WaitActive(FAbout));
        QCOMPARE(FAbout->focusWidget(), FAbout->Label3);
        Do(FAbout->Label1, "activate");
        QCOMPARE(Opened.size(), 1);
        Do(FAbout->Label3, QAccessibleActionInterface::pressAction());
        QVERIFY(FAbout->isHidden());
    }

    // DD's press from a screen reader opens the menu only while the main window takes input.
    void ScreenReadersOpenTheMenuOnlyWhileTheMainWindowTakesInput()
    {
        std::optional<TLongWork> Work;
        const struct {
            const char* Name;
            std::function<void()> Set, Reset;
            bool Opens;
        } Cases[] = {
            {"Preferences in front", [] { FMain->Disable(); }, [] { FMain->Enable(); }, false},
            {"a delivery running", [&] { Work.emplace(); }, [&] { Work.reset(); }, false},
            {"the window taking input", [] {}, [] {}, true},
        };
        for (const auto& C : Cases) {
            C.Set();
            QAccessible::queryAccessibleInterface(FMain->SpeedButton1)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            // Qt's press is an animated click, which lands a moment later.
            QTest::qWait(300);
            const bool Opened = FMenu->isVisible();
            C.Reset();
            QVERIFY2(Opened == C.Opens, C.Name);
        }
        FMenu->Close();
    }

    void LinksChangeColourAndOpenTheirOwnText()
    {
        const QColor Blue(0, 0, 255), Red(255, 0, 0);
        FMain->Disable();
        FAbout->Show();
        QVERIFY(WaitActive(FAbout));
        QWindow* W = FAbout->windowHandle();
        QCOMPARE(FAbout->Label1->FontColor(), Blue);
        QCOMPARE(FAbout->Label2->FontColor(), Blue);

        // Hovering changes nothing, neither the link nor the frame of "Close About"; the
        // panel beneath does hide that frame.
        QTest::mouseMove(W, Centre(FAbout->Label3));
        QVERIFY(FAbout->Bevel3->isVisible());
        QTest::mouseMove(W, Centre(FAbout->Label1));
        QCOMPARE(FAbout->Label1->FontColor(), Blue);
        QVERIFY(FAbout->Bevel3->isVisible());
        QTest::mouseMove(W, QPoint(400, 290));
        QVERIFY(FAbout->Bevel3->isHidden());

        // Pressed: greyed; released far away: still opens.
        QTest::mousePress(W, Qt::LeftButton, {}, Centre(FAbout->Label1));
        QCOMPARE(FAbout->Label1->FontColor(), clInactiveCaption());
        QVERIFY(Opened.isEmpty());
        QTest::mouseMove(W, QPoint(100, 100));
        QTest::mouseRelease(W, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(FAbout->Label1->FontColor(), Red);
        QCOMPARE(Opened, QList<QUrl>{QUrl(FAbout->Label1->text())});

        // Any button opens.
        Click(FAbout->Label2, Qt::RightButton);
        QCOMPARE(FAbout->Label2->FontColor(), Red);
        QCOMPARE(Opened.size(), 2);
        QCOMPARE(Opened[1].toString(), FAbout->Label2->text());

        // Used links stay red through closing and reopening.
        Click(FAbout->Label3);
        QVERIFY(FAbout->isHidden());
        QVERIFY(FMain->Enabled());
        FAbout->Show();
        QVERIFY(WaitActive(FAbout));
        QCOMPARE(FAbout->Label1->FontColor(), Red);
        QCOMPARE(FAbout->Label2->FontColor(), Red);
        FAbout->Close();
    }
};

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    TApplication App(argc, argv);
    ApplyTheme();
    TWindowsTests Tests;
    return QTest::qExec(&Tests, argc, argv);
}

#include "windows_tests.moc"
