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
// action that runs its command as a click would, and only where a click could.
class TAccessibleHighlightLabel : public QAccessibleWidget {
public:
    explicit TAccessibleHighlightLabel(THighlightLabel* Label) : QAccessibleWidget(Label, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text T) const override
    {
        if (T == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
        return QAccessibleWidget::text(T);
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
    setParent(Parent);
    setText(Caption);
    setGeometry(LabelRect);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    FGroup.Add(this);
    InstallAccessibleInterface<THighlightLabel, TAccessibleHighlightLabel>();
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
    FGroup.Highlight(this);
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
    for (THighlightLabel* L : FLabels) L->Frame()->hide();
}

void THighlightGroup::Highlight(THighlightLabel* Label)
{
    for (THighlightLabel* L : FLabels)
        if (L != Label) L->Frame()->hide();
    Label->Frame()->SetStyle(bsRaised);
    Label->Frame()->show();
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
