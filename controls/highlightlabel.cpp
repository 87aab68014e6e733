// SPDX-License-Identifier: MIT
#include "highlightlabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "controls/accessible.h"
#include "framework/form.h"
#include "framework/longwork.h"

namespace {

// To assistive tools a highlight label is the push button it acts as: its text, and a press
// action that runs its command as a click would, and only where a click could. In a menu it is
// a menu item, and the highlight is its focus and its selection.
class TAccessibleHighlightLabel : public QAccessibleWidget {
public:
    explicit TAccessibleHighlightLabel(THighlightLabel* Label)
        : QAccessibleWidget(Label, Label->Group().IsMenu() ? QAccessible::MenuItem : QAccessible::Button)
    {
    }

    QString text(QAccessible::Text T) const override
    {
        if (T == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
        return QAccessibleWidget::text(T);
    }

    // A menu's items belong to the menu itself, not to the panel they are drawn on.
    QAccessibleInterface* parent() const override
    {
        if (Label()->Group().IsMenu()) return QAccessible::queryAccessibleInterface(widget()->window());
        return QAccessibleWidget::parent();
    }

    QAccessible::State state() const override
    {
        QAccessible::State S = QAccessibleWidget::state();
        if (!Label()->Group().IsMenu()) return S;
        const bool Highlighted = Label()->Group().Highlighted() == Label();
        S.focusable = S.selectable = true;
        S.selected = Highlighted;
        S.focused = Highlighted && widget()->isActiveWindow();
        return S;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& Action) override
    {
        if (Action != pressAction()) return QAccessibleWidget::doAction(Action);
        // From the event loop, as a click comes, not from inside the tool's request; by then
        // the window may have closed or a delivery begun.
        QPointer<THighlightLabel> Target = Label();
        QMetaObject::invokeMethod(
            Target,
            [Target] {
                const auto* Form = qobject_cast<const TForm*>(Target->window());
                if (Target->isVisible() && Form && Form->Enabled() && !TLongWork::Active()) Target->Press();
            },
            Qt::QueuedConnection);
    }

private:
    THighlightLabel* Label() const { return static_cast<THighlightLabel*>(widget()); }
};

} // namespace

// The label starts without a parent so that the frame, made first, lies beneath it.
THighlightLabel::THighlightLabel(QWidget* Parent, const QString& Caption, QRect LabelRect, QRect FrameRect,
                                 THighlightGroup& Group)
    : QLabel(nullptr), FFrame(new TBevel(Parent, FrameRect, bsBox, bsLowered)), FGroup(Group)
{
    // Before the first change a tool may hear of, which makes the label's interface.
    InstallAccessibleInterface<THighlightLabel, TAccessibleHighlightLabel>();
    setParent(Parent);
    setText(Caption);
    setGeometry(LabelRect);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    FGroup.Add(this);
}

void THighlightLabel::mouseMoveEvent(QMouseEvent* E)
{
    FGroup.Highlight(this);
    E->accept(); // not on to the surface beneath, which would hide the frame again
}

void THighlightLabel::mousePressEvent(QMouseEvent* E)
{
    if (E->button() == Qt::LeftButton) FPrimaryDown = true;
    FFrame->SetStyle(bsLowered);
    FFrame->show();
    E->accept();
}

void THighlightLabel::mouseReleaseEvent(QMouseEvent* E)
{
    FFrame->SetStyle(bsRaised);
    const bool Clicked =
        E->button() == Qt::LeftButton && FPrimaryDown && rect().contains(E->position().toPoint());
    if (E->button() == Qt::LeftButton) FPrimaryDown = false;
    E->accept();
    if (Clicked) emit Click();
}

void THighlightLabel::keyPressEvent(QKeyEvent* E)
{
    switch (E->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (E->modifiers() & ~Qt::KeypadModifier) break;
        E->accept();
        Press();
        return;
    default: break;
    }
    QLabel::keyPressEvent(E);
}

void THighlightLabel::focusInEvent(QFocusEvent* E)
{
    // An activation hides every frame of the window, the one with the focus too.
    if (E->reason() != Qt::ActiveWindowFocusReason) FGroup.Highlight(this);
    QLabel::focusInEvent(E);
}

void THighlightLabel::focusOutEvent(QFocusEvent* E)
{
    FFrame->hide();
    QLabel::focusOutEvent(E);
}

void THighlightLabel::hideEvent(QHideEvent* E)
{
    // Its window closed (by this label, by Escape): opened again, the window starts as it did
    // the first time, without the focus here and so without the frame.
    if (window()->focusWidget() == this) clearFocus();
    QLabel::hideEvent(E);
}

void THighlightLabel::SetKeyCueShown(bool Shown)
{
    if (FKeyCue == Shown) return;
    FKeyCue = Shown;
    update();
}

void THighlightLabel::paintEvent(QPaintEvent* E)
{
    QLabel::paintEvent(E);
    if (!FKeyCue || text().isEmpty()) return;
    // Under the first letter of the centred line, one pixel below the base line.
    const QFontMetrics M(font());
    const int Left = (width() - M.horizontalAdvance(text())) / 2;
    const int Y = M.ascent() + 1;
    QPainter P(this);
    P.setPen(palette().color(QPalette::WindowText));
    P.drawLine(Left, Y, Left + M.horizontalAdvance(text().left(1)) - 1, Y);
}

void THighlightGroup::AddSurface(QWidget* Surface)
{
    Surface->setMouseTracking(true);
    Surface->installEventFilter(this);
    FSurfaces.append(Surface);
}

void THighlightGroup::HideAll()
{
    THighlightLabel* Was = Highlighted();
    for (THighlightLabel* L : FLabels) L->Frame()->hide();
    Moved(Was, nullptr);
}

void THighlightGroup::Highlight(THighlightLabel* Label)
{
    THighlightLabel* Was = Highlighted();
    for (THighlightLabel* L : FLabels)
        if (L != Label) L->Frame()->hide();
    Label->Frame()->SetStyle(bsRaised);
    Label->Frame()->show();
    Moved(Was, Label);
}

void THighlightGroup::Moved(THighlightLabel* From, THighlightLabel* To)
{
    // Only a menu's highlight is its focus; a screen reader says the item it reaches.
    if (!FMenu || From == To || !QAccessible::isActive()) return;
    if (From) {
        QAccessibleEvent Left(From, QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&Left);
    }
    if (!To) return;
    QAccessibleEvent Selected(To, QAccessible::SelectionAdd);
    QAccessible::updateAccessibility(&Selected);
    if (!To->isVisible()) return;
    QAccessibleEvent Focus(To, QAccessible::Focus);
    QAccessible::updateAccessibility(&Focus);
}

THighlightLabel* THighlightGroup::Highlighted() const
{
    for (THighlightLabel* L : FLabels)
        if (L->Frame()->isVisibleTo(L->parentWidget())) return L;
    return nullptr;
}

void THighlightGroup::Step(int Delta)
{
    if (FLabels.isEmpty()) return;
    const qsizetype Count = FLabels.size();
    const qsizetype At = FLabels.indexOf(Highlighted());
    const qsizetype Next = At < 0 ? (Delta > 0 ? 0 : Count - 1) : ((At + Delta) % Count + Count) % Count;
    Highlight(FLabels[Next]);
}

bool THighlightGroup::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::MouseMove || !FSurfaces.contains(static_cast<QWidget*>(Watched)))
        return QObject::eventFilter(Watched, Event);
    // A control on the surface (a check box, a radio button) passes a move it does not use on
    // to the surface; the pointer is over the control then, not over the background.
    const QPoint At = static_cast<QMouseEvent*>(Event)->position().toPoint();
    const QWidget* Under = static_cast<QWidget*>(Watched)->childAt(At);
    if (!Under || Under->focusPolicy() == Qt::NoFocus) HideAll();
    return QObject::eventFilter(Watched, Event);
}
