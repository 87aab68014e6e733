// SPDX-License-Identifier: MIT
#pragma once
// The painted title bar of a frameless window: a gradient from black to the caption colour,
// the caption in white, no buttons. Dragging it moves the window.
#include <QPoint>
#include <QWidget>

class TTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TTitleBar(QWidget* Parent);
    // Colour at the right end, for the window's state.
    QColor CaptionColor() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;

private:
    bool FDragging = false;
    QPoint FGrab; // pointer position relative to the window's top left at the press
};
