// SPDX-License-Identifier: MIT
#include "highlightlabel.h"

#include <QMouseEvent>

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
