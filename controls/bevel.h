// SPDX-License-Identifier: MIT
#pragma once
// Bevels and panels: the raised and sunken frames that all windows are built from.
#include <QColor>
#include <QWidget>

class QPainter;

// One ring per step of Width, top and left in Top, bottom and right in Bottom; Rect shrinks.
void Frame3D(QPainter& P, QRect& Rect, const QColor& Top, const QColor& Bottom, int Width = 1);

enum TBevelShape { bsBox, bsFrame };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public QWidget {
    Q_OBJECT
public:
    TBevel(QWidget* Parent, QRect Geometry, TBevelShape Shape, TBevelStyle Style = bsLowered);
    TBevelShape Shape() const { return FShape; }
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Style);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TBevelShape FShape;
    TBevelStyle FStyle;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget {
    Q_OBJECT
public:
    TPanel(QWidget* Parent, QRect Geometry, TPanelBevel Outer, TPanelBevel Inner, int BevelWidth,
           int BorderWidth = 0);
    void SetColor(const QColor& Color);
    QColor Color() const { return FColor; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TPanelBevel FOuter, FInner;
    int FBevelWidth, FBorderWidth;
    QColor FColor;
};
