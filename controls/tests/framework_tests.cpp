// SPDX-License-Identifier: MIT
// The shared window idioms: highlight labels, the Close rules, the top-level report.
#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <functional>
#include <tuple>

#include "framework/application.h"
#include "controls/bevel.h"
#include "framework/form.h"
#include "controls/highlightlabel.h"
#include "framework/longwork.h"
#include "controls/theme.h"
#include "base/exceptions.h"

namespace {

// Drives forms with simulated pointer, key, accessibility and close requests, then compares what
// the controls show or have recorded. The small forms here keep their records in public fields, so
// a test acts on a form and reads its counters or click list afterwards. One main form is created
// before the others and shared by the tests; its counters keep growing, so tests of its closes
// compare with a count taken beforehand. Tests that run the event loop first queue the call that
// will end it, and those that show the main form hide it again.
class TCountingForm : public TForm {
public:
    int Activations = 0;
    int Closes = 0;

protected:
    void FormActivate() override { ++Activations; }
    void FormClose() override { ++Closes; }
};

// Three labels on a panel that counts as background, as in the command menu.
class TLabelForm : public TForm {
public:
    TLabelForm()
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setFixedSize(121, 120);
        // Takes its size from rect(), so the fixed size must be set first: the panel then covers
        // the whole 121 by 120 form and leaves no bare strip of form around it.
        Panel = new TPanel(this, rect(), bvRaised, bvRaised, 1);
        for (int I = 0; I < 3; ++I) {
            // The first rectangle is the label's and the second its frame's, two pixels taller
            // above and below. For label 0 the label covers rows 12 to 24 and the frame rows 10 to
            // 26.
            auto* L =
                new THighlightLabel(Panel, QStringLiteral("Command %1").arg(I),
                                    QRect(24, 12 + 30 * I, 89, 13), QRect(24, 10 + 30 * I, 89, 17), Group);
            QObject::connect(L, &THighlightLabel::Click, [this, I] { Clicks.append(I); });
        }
        Group.AddSurface(Panel);
    }
    // As a member it is destroyed before the labels, which are child widgets and go only with the
    // QWidget base.
    THighlightGroup Group;
    TPanel* Panel;
    QList<int> Clicks;

protected:
    void FormActivate() override { Group.HideAll(); }
};

// Throws from its handler of two events of its own: a known error and something else.
class TThrowingWidget : public TForm {
public:
    // Both values lie in the range Qt leaves to applications, so no event of Qt's own can trigger
    // a throw.
    static constexpr QEvent::Type Known = QEvent::User, Unknown = QEvent::Type(QEvent::User + 1);

protected:
    bool event(QEvent* E) override
    {
        if (E->type() == Known) throw Exception("Error waiting for port response");
        if (E->type() == Unknown) throw 42;
        return TForm::event(E);
    }
};

// "h" hidden, "R" raised and shown, "S" sunken and shown; one letter per label.
QString FrameStates(const THighlightGroup& Group)
{
    // isHidden() reads the widget's own hidden flag, so the result does not depend on whether the
    // window is on screen. With only the middle frame raised the string is "hRh".
    QString S;
    for (THighlightLabel* L : Group.Labels())
        S += L->Frame()->isHidden() ? 'h' : (L->Frame()->Style() == bsRaised ? 'R' : 'S');
    return S;
}

// Gives window coordinates, as the simulated mouse events go to the QWindow and not to the label.
// Label 0 starts at (24, 12) and its own centre is (44, 6), which makes (68, 18); each further
// label adds 30 to y.
QPoint LabelCentre(const THighlightGroup& Group, int Index)
{
    THighlightLabel* L = Group.Labels()[Index];
    return L->mapTo(L->window(), L->rect().center());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before and
// cleanupTestCase after them. A failed check returns from its slot at once.
class TFrameworkTests : public QObject {
    Q_OBJECT
    TCountingForm* Main = nullptr; // created first, so the main window

private slots:
    void initTestCase()
    {
        Main = new TCountingForm;
        Main->setFixedSize(200, 100);
        // The tests that run the event loop rely on this form being the main one, since they end
        // the loop by closing it.
        QVERIFY(Main->IsMainForm());
    }
    void cleanupTestCase() { delete Main; }

    void FrameLiesBehindItsLabel()
    {
        TLabelForm F;
        const QObjectList& Kids = F.Panel->children();
        // Qt stacks siblings in the order of the parent's child list, later ones on top, so a
        // lower index means the frame is painted first.
        for (THighlightLabel* L : F.Group.Labels()) QVERIFY(Kids.indexOf(L->Frame()) < Kids.indexOf(L));
        THighlightLabel* L = F.Group.Labels()[0];
        QCOMPARE(L->focusPolicy(), Qt::NoFocus);
        // The label is as wide as its frame, so a filled background would paint over the frame's
        // left and right edges.
        QVERIFY(!L->autoFillBackground());
        QCOMPARE(L->Frame()->Style(), bsLowered);
    }

    void FramesFollowThePointer_data()
    {
        // Each step: action, label index (-1: the background panel), frame states after it.
        QTest::addColumn<QStringList>("Steps");
        // Needs one entry for each step, because the test reads it with the step's index.
        QTest::addColumn<QStringList>("Expected");
        QTest::newRow("move shows one frame, hiding the others")
            << QStringList{"move 0", "move 1", "move 2"} << QStringList{"Rhh", "hRh", "hhR"};
        QTest::newRow("press sinks, release raises")
            << QStringList{"move 1", "press 1", "release 1"} << QStringList{"hRh", "hSh", "hRh"};
        // The drag moves five pixels sideways, which stays on the label. This row ends with the
        // left button still down, and the test releases it after the loop.
        QTest::newRow("moving with the button held raises again")
            << QStringList{"move 0", "press 0", "drag 0"} << QStringList{"Rhh", "Shh", "Rhh"};
        QTest::newRow("background hides every frame")
            << QStringList{"move 2", "move -1"} << QStringList{"hhR", "hhh"};
        // The edge point is seven pixels above the label's centre. For label 0 that is row 11,
        // outside the label (12 to 24) but inside its frame (10 to 26).
        QTest::newRow("moving over a shown frame's edge keeps it")
            << QStringList{"move 0", "edge 0"} << QStringList{"Rhh", "Rhh"};
        QTest::newRow("activation hides every frame")
            << QStringList{"move 1", "activate"} << QStringList{"hRh", "hhh"};
    }
    // Runs once for each data row on a new form, carrying out one step at a time and checking all
    // three frames after it, so a failure shows at the step that caused it.
    void FramesFollowThePointer()
    {
        QFETCH(QStringList, Steps);
        QFETCH(QStringList, Expected);
        TLabelForm F;
        F.Show();
        QVERIFY(QTest::qWaitForWindowActive(&F));
        QCOMPARE(FrameStates(F.Group), QStringLiteral("hhh"));
        QWindow* W = F.windowHandle();
        // Qt drops a move to where the pointer already is, which may be where an earlier test
        // left it: start from the background.
        QTest::mouseMove(W, QPoint(60, 110));
        for (int I = 0; I < Steps.size(); ++I) {
            const QStringList Parts = Steps[I].split(' ');
            // "activate" carries no index; the 0 it gets here only yields a point that its branch
            // does not use.
            const int Index = Parts.size() > 1 ? Parts[1].toInt() : 0;
            // The background point lies below the last frame, which ends at row 86, so it hits the
            // bare panel.
            const QPoint At = Index < 0 ? QPoint(60, 110) : LabelCentre(F.Group, Index);
            if (Parts[0] == "move")
                QTest::mouseMove(W, At);
            else if (Parts[0] == "drag")
                QTest::mouseMove(W, At + QPoint(5, 0));
            else if (Parts[0] == "edge")
                QTest::mouseMove(W, At - QPoint(0, 7));
            else if (Parts[0] == "press")
                QTest::mousePress(W, Qt::LeftButton, {}, At);
            else if (Parts[0] == "release")
                QTest::mouseRelease(W, Qt::LeftButton, {}, At);
            else if (Parts[0] == "activate") {
                // The form is already active, so another window has to take the activation before
                // showing the form can activate it anew.
                Main->Show();
                QVERIFY(QTest::qWaitForWindowActive(Main));
                F.Show();
                QVERIFY(QTest::qWaitForWindowActive(&F));
            }
            QCOMPARE(FrameStates(F.Group), Expected[I]);
        }
        // The button state belongs to the application and not to this form, so a button left down
        // would carry over into the next row.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            QTest::mouseRelease(W, Qt::LeftButton, {}, QPoint(60, 110));
        Main->hide();
    }

    void ClickNeedsPrimaryPressAndReleaseOverTheLabel()
    {
        TLabelForm F;
        F.Show();
        QVERIFY(QTest::qWaitForWindowActive(&F));
        QWindow* W = F.windowHandle();
        const QPoint On = LabelCentre(F.Group, 1), Off(60, 110);

        QTest::mouseMove(W, On);
        QTest::mouseClick(W, Qt::LeftButton, {}, On);
        QCOMPARE(F.Clicks, QList<int>{1});

        // Pressed on the label but released elsewhere, which must add nothing to the one click
        // already recorded.
        QTest::mousePress(W, Qt::LeftButton, {}, On);
        QTest::mouseMove(W, Off);
        QTest::mouseRelease(W, Qt::LeftButton, {}, Off);
        QCOMPARE(F.Clicks, QList<int>{1});
        // Qt keeps sending mouse events to the widget that was pressed until the button is up. The
        // label therefore gets this release although the pointer is over the panel, and the panel
        // sees no move that would hide the frame.
        QCOMPARE(FrameStates(F.Group), QStringLiteral("hRh")); // release raised it

        QTest::mouseMove(W, On);
        QTest::mouseClick(W, Qt::RightButton, {}, On);
        QCOMPARE(F.Clicks, QList<int>{1});
    }

    void ADisabledWindowTakesNoInputAndKeepsItsLook()
    {
        TLabelForm F;
        auto* Edit = new QLineEdit(F.Panel);
        // Sits below the last label's frame, in rows 95 to 114, so it covers no label.
        Edit->setGeometry(24, 95, 89, 20);
        F.Show();
        QVERIFY(QTest::qWaitForWindowActive(&F));
        // Gives the edit the keyboard focus, so that an empty text later means the keys were
        // blocked and not merely sent elsewhere.
        Edit->setFocus();
        QWindow* W = F.windowHandle();
        const QPoint On = LabelCentre(F.Group, 0);
        const QImage Enabled = F.grab().toImage();

        F.Disable();
        // Compares every pixel. The theme draws disabled text in grey, so greyed-out controls
        // would show up here.
        QCOMPARE(F.grab().toImage(), Enabled);
        QTest::mouseMove(W, On);
        QTest::mouseClick(W, Qt::LeftButton, {}, On);
        QTest::keyClick(W, 'a');
        QTest::keyClick(W, 'b');
        QCOMPARE(FrameStates(F.Group), QStringLiteral("hhh"));
        QVERIFY(F.Clicks.isEmpty());
        QCOMPARE(Edit->text(), QString());

        // Repeats the same input on the enabled window. Its success proves that the points and the
        // focus were right and that only Disable held the input back.
        F.Enable();
        QTest::mouseMove(W, On);
        QTest::mouseClick(W, Qt::LeftButton, {}, On);
        QTest::keyClick(W, 'a');
        QTest::keyClick(W, 'b');
        QCOMPARE(FrameStates(F.Group), QStringLiteral("Rhh"));
        QCOMPARE(F.Clicks, QList<int>{0});
        QCOMPARE(Edit->text(), QStringLiteral("ab"));
    }

    // A screen reader finds a push button with the label's text, and its press runs the
    // command from the event loop, only where a click could.
    void AssistiveToolsPressALabelWhereAClickCould()
    {
        TLabelForm F;
        F.Show();
        QVERIFY(QTest::qWaitForWindowActive(&F));
        QAccessibleInterface* Label = QAccessible::queryAccessibleInterface(F.Group.Labels()[1]);
        QVERIFY(Label && Label->actionInterface());
        QCOMPARE(Label->role(), QAccessible::Button);
        QCOMPARE(Label->text(QAccessible::Name), QStringLiteral("Command 1"));
        QAccessibleActionInterface* Actions = Label->actionInterface();
        QVERIFY(Actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

        Actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(F.Clicks.isEmpty()); // not inside the tool's request
        // Runs the event loop until the queued press has arrived or the time limit is reached.
        QTRY_COMPARE(F.Clicks, QList<int>{1});

        // Tells whether a press made inside Around ever runs the command. The events are processed
        // once more after Around returns, so a press that was merely postponed counts as well.
        const auto PressedDuring = [&](const std::function<void()>& Around) {
            const QList<int> Before = F.Clicks;
            Around();
            QCoreApplication::processEvents();
            return F.Clicks != Before;
        };
        const auto Press = [&] { Actions->doAction(QAccessibleActionInterface::pressAction()); };
        QVERIFY(!PressedDuring([&] {
            F.Disable();
            Press();
            // Delivers the queued press while the window is still disabled; without this it would
            // arrive only after Enable.
            QCoreApplication::processEvents();
            F.Enable();
        }));
        QVERIFY(!PressedDuring([&] {
            // Lives to the end of the lambda, so the press is both requested and delivered during
            // long work.
            TLongWork Work;
            Press();
            QCoreApplication::processEvents();
        }));
        QVERIFY(!PressedDuring([&] {
            // The press is requested while the window is visible and delivered after it is hidden,
            // so the condition has to hold at delivery too.
            Press();
            F.hide();
        }));
    }

    void CloseRules()
    {
        TCountingForm Secondary;
        Secondary.Close(); // hidden: nothing at all
        QCOMPARE(Secondary.Closes, 0);

        Secondary.Show();
        QVERIFY(QTest::qWaitForWindowActive(&Secondary));
        QCOMPARE(Secondary.Activations, 1);
        Secondary.Close();
        QCOMPARE(Secondary.Closes, 1);
        QVERIFY(Secondary.isHidden());

        // The window manager's close goes the same way.
        Secondary.Show();
        QVERIFY(QTest::qWaitForWindowActive(&Secondary));
        // close() returns false because the form does not accept Qt's close event, yet the checks
        // below show that it ran its own close and was hidden.
        QVERIFY(!Secondary.close());
        QCOMPARE(Secondary.Closes, 2);
        QVERIFY(Secondary.isHidden());
        QVERIFY(!Secondary.IsMainForm());
    }

    void ShowingAVisibleWindowActivatesItAgain()
    {
        TCountingForm Secondary;
        Secondary.Show();
        QVERIFY(QTest::qWaitForWindowActive(&Secondary));
        // Takes the activation away while the other window stays visible, so the second Show has
        // something to bring back and the count goes from 1 to 2.
        Main->Show();
        QVERIFY(QTest::qWaitForWindowActive(Main));
        Secondary.Show();
        QVERIFY(QTest::qWaitForWindowActive(&Secondary));
        QCOMPARE(Secondary.Activations, 2);
        QVERIFY(Secondary.isVisible());
        Main->hide();
    }

    void ClosingTheMainWindowEndsTheLoop()
    {
        const int ClosesBefore = Main->Closes;
        Main->Show();
        // Queued so that it runs inside exec(); called directly, it would come before there is a
        // loop to end.
        QMetaObject::invokeMethod(
            Main, [this] { Main->Close(); }, Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(Main->Closes, ClosesBefore + 1);

        // The window manager's close of the main window ends the run too.
        QMetaObject::invokeMethod(
            Main, [this] { Main->close(); }, Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(Main->Closes, ClosesBefore + 2);
        Main->hide();
    }

    void AQuitDuringLongWorkWaitsForItsEnd()
    {
        const int ClosesBefore = Main->Closes;
        // No real count is negative, so the comparison below fails if the queued call never ran.
        int ClosesDuring = -1;
        Main->Show();
        QMetaObject::invokeMethod(
            Main,
            [&] {
                TLongWork Work;
                // As the session's end would ask, then the work hands events to Qt.
                QCoreApplication::quit();
                // Gives the quit request a chance to act while Work still exists; the count taken
                // next shows that no close happened by then.
                QCoreApplication::processEvents();
                ClosesDuring = Main->Closes;
            },
            Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(ClosesDuring, ClosesBefore);
        QCOMPARE(Main->Closes, ClosesBefore + 1);
        Main->hide();
    }

    void BevelEdgesStayVisibleAtTheScreensScale()
    {
        // Odd positions, so that at 1.5 every control starts between two device pixels.
        QWidget Host;
        Host.setFixedSize(120, 90);
        Host.setAutoFillBackground(true);
        // Starts at x 5, which is 7.5 device pixels at scale 1.5, and so between two pixels.
        const TPanel* Raised = new TPanel(&Host, QRect(5, 7, 51, 33), bvRaised, bvNone, 1);
        const TPanel* Sunken = new TPanel(&Host, QRect(61, 7, 53, 31), bvLowered, bvNone, 1);
        const TBevel* Box = new TBevel(&Host, QRect(9, 49, 97, 17), bsBox, bsRaised);
        const QImage Shot = Host.grab().toImage();
        const qreal Scale = Shot.devicePixelRatio();
        // Whether some device pixel of the logical pixel At has Colour.
        auto Shows = [&](QPoint At, const QColor& Colour) {
            // Rounds outwards to take in every device pixel the logical one touches. At scale 1.5
            // logical 5 spans 7.5 to 9, giving pixels 7 and 8; at scale 1 it gives pixel 5 alone.
            for (int Y = int(At.y() * Scale); Y < int(std::ceil((At.y() + 1) * Scale)); ++Y)
                for (int X = int(At.x() * Scale); X < int(std::ceil((At.x() + 1) * Scale)); ++X)
                    if (Shot.pixelColor(X, Y) == Colour) return true;
            return false;
        };
        // Top stands for the left edge too and Bottom for the right one. The casts give the three
        // tuples one type, which the braced list needs.
        for (const auto& [W, Top, Bottom] :
             {std::tuple{static_cast<const QWidget*>(Raised), clBtnHighlight(), clBtnShadow()},
              std::tuple{static_cast<const QWidget*>(Sunken), clBtnShadow(), clBtnHighlight()},
              std::tuple{static_cast<const QWidget*>(Box), clBtnHighlight(), clBtnShadow()}}) {
            const QRect R = W->geometry();
            const QByteArray Where = QByteArray::number(R.x()) + "," + QByteArray::number(R.y()) +
                                     " at scale " + QByteArray::number(Scale);
            // Every logical pixel along each edge, corners left out.
            for (int X = R.left() + 1; X < R.right(); ++X) {
                QVERIFY2(Shows({X, R.top()}, Top), Where + " top");
                QVERIFY2(Shows({X, R.bottom()}, Bottom), Where + " bottom");
            }
            for (int Y = R.top() + 1; Y < R.bottom(); ++Y) {
                QVERIFY2(Shows({R.left(), Y}, Top), Where + " left");
                QVERIFY2(Shows({R.right(), Y}, Bottom), Where + " right");
            }
        }
    }

    void ErrorsLeavingAHandlerAreReportedAndTheLoopGoesOn()
    {
        QList<QPair<QString, QString>> Reports;
        // The sink refers to the local list, so it has to be taken out again before this function
        // returns.
        SetReportSink([&](const QString& Caption, const QString& Text) { Reports.append({Caption, Text}); });
        SetApplicationTitle(QStringLiteral("Skarvello, v1.0"));

        TThrowingWidget W;
        bool After = false;
        // Both errors and the later call are handled by the running loop, which the main
        // window's Close ends last.
        QCoreApplication::postEvent(&W, new QEvent(TThrowingWidget::Known));
        QCoreApplication::postEvent(&W, new QEvent(TThrowingWidget::Unknown));
        // Goes to the same object as the two events and is posted after them, so Qt handles it
        // last. After therefore becomes true only if the loop survived both errors.
        QMetaObject::invokeMethod(
            &W,
            [&] {
                After = true;
                Main->Close();
            },
            Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
        SetReportSink(nullptr);

        QVERIFY(After);
        QCOMPARE(Reports.size(), 2);
        QCOMPARE(Reports[0].first, QStringLiteral("Skarvello, v1.0"));
        // The exception's message has no full stop; the report adds it.
        QCOMPARE(Reports[0].second, QStringLiteral("Error waiting for port response."));
        // The thrown int carries no message, so a fixed text is reported.
        QCOMPARE(Reports[1].second, QStringLiteral("Unknown error."));
        QCOMPARE(QCoreApplication::applicationName().contains("Skarvello, v1.0"), false);
    }
};

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget exists, and the theme is set before
    // initTestCase creates the first form, so all the tests run with its fonts and colours.
    TApplication App(argc, argv);
    ApplyTheme();
    TFrameworkTests Tests;
    return QTest::qExec(&Tests, argc, argv);
}

#include "framework_tests.moc"
