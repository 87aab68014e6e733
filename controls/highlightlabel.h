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
    THighlightGroup& Group() const { return FGroup; }
    // Runs the label's command, as a click does: for the keyboard and for assistive tools.
    void Press() { emit Click(); }
    // Underlines the first letter, the key that runs the command, while the window is used
    // from the keyboard.
    void SetKeyCueShown(bool Shown);
    bool KeyCueShown() const { return FKeyCue; }

signals:
    // Primary button pressed and released over the label, or Press.
    void Click();

protected:
    void mouseMoveEvent(QMouseEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    // A label given a focus policy shows its focus as the raised frame, and Return or Space
    // runs its command.
    void keyPressEvent(QKeyEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    void hideEvent(QHideEvent* E) override;
    void paintEvent(QPaintEvent* E) override;

private:
    TBevel* FFrame;
    THighlightGroup& FGroup;
    bool FPrimaryDown = false;
    bool FKeyCue = false;
};

class THighlightGroup : public QObject {
    Q_OBJECT
public:
    explicit THighlightGroup(QObject* Parent = nullptr) : QObject(Parent) {}
    // The labels are a menu's items, and the highlight moves the focus among them. Set before
    // the first label is made.
    void SetMenu(bool Menu) { FMenu = Menu; }
    bool IsMenu() const { return FMenu; }
    void Add(THighlightLabel* Label) { FLabels.append(Label); }
    // Pointer moves over Surface hide every frame of the group.
    void AddSurface(QWidget* Surface);
    const QList<QWidget*>& Surfaces() const { return FSurfaces; }
    void HideAll();
    // Raises and shows Label's frame, hiding the others.
    void Highlight(THighlightLabel* Label);
    // The label whose frame is shown, or nullptr.
    THighlightLabel* Highlighted() const;
    // Moves the highlight Delta labels on in the group's order, round from the end to the
    // start; with none highlighted, Down starts at the first label and Up at the last.
    void Step(int Delta);
    const QList<THighlightLabel*>& Labels() const { return FLabels; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QList<THighlightLabel*> FLabels;
    QList<QWidget*> FSurfaces;
    bool FMenu = false;
    // Tells assistive tools that the highlight went from one label to another (or none).
    void Moved(THighlightLabel* From, THighlightLabel* To);
};
