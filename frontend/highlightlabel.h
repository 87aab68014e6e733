// SPDX-License-Identifier: MIT
#pragma once
// The highlight label: a text label acting as a push button, with a bevel frame behind it that
// shows where the pointer is. A window keeps its labels in one group; pointer moves over the
// group's background surfaces hide the frames.
#include <QLabel>
#include <QList>

#include "bevel.h"

class THighlightGroup;

class THighlightLabel : public QLabel {
    Q_OBJECT
public:
    // Creates the frame (behind) and then the label, both children of Parent.
    THighlightLabel(QWidget* Parent, const QString& Caption, QRect LabelRect, QRect FrameRect,
                    THighlightGroup& Group);
    TBevel* Frame() const { return FFrame; }

signals:
    // Primary button pressed and released over the label.
    void Click();

protected:
    void mouseMoveEvent(QMouseEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;

private:
    TBevel* FFrame;
    THighlightGroup& FGroup;
    bool FPrimaryDown = false;
};

class THighlightGroup : public QObject {
    Q_OBJECT
public:
    explicit THighlightGroup(QObject* Parent = nullptr) : QObject(Parent) {}
    void Add(THighlightLabel* Label) { FLabels.append(Label); }
    // Pointer moves over Surface hide every frame of the group.
    void AddSurface(QWidget* Surface);
    const QList<QWidget*>& Surfaces() const { return FSurfaces; }
    void HideAll();
    // Raises and shows Label's frame, hiding the others.
    void Highlight(THighlightLabel* Label);
    const QList<THighlightLabel*>& Labels() const { return FLabels; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QList<THighlightLabel*> FLabels;
    QList<QWidget*> FSurfaces;
};
