// SPDX-License-Identifier: MIT
#include "speedbutton.h"

#include <QPainter>

#include "frontend/bevel.h"
#include "frontend/theme.h"

TSpeedButton::TSpeedButton(QWidget* Parent, const QString& Caption, const QPixmap& Glyph)
    : QAbstractButton(Parent), FGlyph(Glyph)
{
    setText(Caption);
    setFocusPolicy(Qt::NoFocus);
    setFont(FormFont(true));
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter G(this);
    const QRect R = rect();
    const bool Down = isDown();
    G.fillRect(R, clBtnFace());
    // Classic two-pixel bevel: raised at rest, sunken while held.
    const QColor Outer1 = Down ? Qt::black : clBtnHighlight(), Outer2 = Down ? clBtnHighlight() : Qt::black;
    const QColor Inner1 = Down ? clBtnShadow() : clBtnFace(), Inner2 = Down ? clBtnFace() : clBtnShadow();
    QRect Ring = R;
    Frame3D(G, Ring, Outer1, Outer2);
    Frame3D(G, Ring, Inner1, Inner2);

    // Margin 0: the glyph against the left edge inside the bevel, the caption 4 pixels after it.
    const int Spacing = 4;
    const int TextWidth = G.fontMetrics().horizontalAdvance(text());
    const int Shift = Down ? 1 : 0;
    int X = 2 + Shift;
    // Centred on the face inside the bevel; an odd remainder goes below the glyph.
    G.drawPixmap(X, 2 + (R.height() - 4 - FGlyph.height() + 1) / 2 + Shift, FGlyph);
    X += FGlyph.width() + Spacing;
    G.setPen(isEnabled() ? clWindowText() : clBtnShadow());
    G.drawText(QRect(X, Shift, TextWidth + 1, R.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QPixmap LetterDGlyph()
{
    // 15 × 15 in the 16-colour palette: '#' teal, '+' cyan light edge, '.' transparent.
    static const char* const Rows[15] = {
        "...............", ".+++++++++.....", ".+#########....", ".+###....###...", ".+###.....###..",
        ".+###......###.", ".+###......###.", ".+###......###.", ".+###......###.", ".+###......###.",
        ".+###.....###..", ".+###....###...", ".+#########....", ".##########....", "...............",
    };
    QImage Image(15, 15, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    for (int Y = 0; Y < 15; ++Y)
        for (int X = 0; X < 15; ++X) {
            if (Rows[Y][X] == '#')
                Image.setPixelColor(X, Y, QColor(0x00, 0x80, 0x80));
            else if (Rows[Y][X] == '+')
                Image.setPixelColor(X, Y, QColor(0x00, 0xFF, 0xFF));
        }
    return QPixmap::fromImage(Image);
}
