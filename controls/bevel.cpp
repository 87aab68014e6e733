// SPDX-License-Identifier: MIT
#include "bevel.h"

#include <QPainter>

#include "theme.h"

void Frame3D(QPainter& P, QRect& Rect, const QColor& Top, const QColor& Bottom, int Width)
{
    // Filled one-pixel strips rather than lines: at a fractional scale a widget may start
    // between device pixels, where a scaled line can vanish, but a strip always covers one.
    for (int I = 0; I < Width; ++I) {
        const int L = Rect.left(), T = Rect.top(), R = Rect.right(), B = Rect.bottom();
        P.fillRect(QRect(L, T, R - L, 1), Top);
        P.fillRect(QRect(L, T, 1, B - T), Top);
        P.fillRect(QRect(R, T, 1, B - T + 1), Bottom);
        P.fillRect(QRect(L, B, R - L + 1, 1), Bottom);
        Rect.adjust(1, 1, -1, -1);
    }
}

namespace {
void BevelColors(bool Raised, QColor& Top, QColor& Bottom)
{
    Top = Raised ? clBtnHighlight() : clBtnShadow();
    Bottom = Raised ? clBtnShadow() : clBtnHighlight();
}
} // namespace

TBevel::TBevel(QWidget* Parent, QRect Geometry, TBevelShape Shape, TBevelStyle Style)
    : QWidget(Parent), FShape(Shape), FStyle(Style)
{
    setGeometry(Geometry);
    // A bevel swallows pointer events over it, so moving onto a frame does not count as
    // moving over the surface beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
}

void TBevel::SetStyle(TBevelStyle Style)
{
    if (FStyle == Style) return;
    FStyle = Style;
    update();
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    QColor Top, Bottom;
    BevelColors(FStyle == bsRaised, Top, Bottom);
    if (FShape == bsBox) {
        QRect R = rect();
        Frame3D(P, R, Top, Bottom, 1);
    } else {
        // An etched groove (sunken) or ridge (raised): two offset rectangles of one colour each.
        QRect Outer = rect().adjusted(1, 1, 0, 0);
        Frame3D(P, Outer, Bottom, Bottom, 1);
        QRect Inner = rect().adjusted(0, 0, -1, -1);
        Frame3D(P, Inner, Top, Top, 1);
    }
}

TPanel::TPanel(QWidget* Parent, QRect Geometry, TPanelBevel Outer, TPanelBevel Inner, int BevelWidth,
               int BorderWidth)
    : QWidget(Parent), FOuter(Outer), FInner(Inner), FBevelWidth(BevelWidth), FBorderWidth(BorderWidth),
      FColor(clBtnFace())
{
    setGeometry(Geometry);
}

void TPanel::SetColor(const QColor& Color)
{
    FColor = Color;
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    P.fillRect(rect(), FColor);
    QRect R = rect();
    QColor Top, Bottom;
    if (FOuter != bvNone) {
        BevelColors(FOuter == bvRaised, Top, Bottom);
        Frame3D(P, R, Top, Bottom, FBevelWidth);
    }
    R.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    if (FInner != bvNone) {
        BevelColors(FInner == bvRaised, Top, Bottom);
        Frame3D(P, R, Top, Bottom, FBevelWidth);
    }
}
