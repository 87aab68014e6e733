// SPDX-License-Identifier: MIT
#include "speedbutton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "controls/bevel.h"
#include "controls/theme.h"

TSpeedButton::TSpeedButton(QWidget* Parent, const QString& Caption, const QPixmap& Glyph)
    : QAbstractButton(Parent), FGlyph(Glyph)
{
    setText(Caption);
    setFocusPolicy(Qt::TabFocus);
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
    if (hasFocus()) {
        QStyleOptionFocusRect Focus;
        Focus.initFrom(this);
        Focus.rect = R.adjusted(3, 3, -3, -3);
        Focus.backgroundColor = clBtnFace();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &G, this);
    }
}

namespace {
bool IsPressKey(const QKeyEvent* E)
{
    return (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter || E->key() == Qt::Key_Space) &&
           !(E->modifiers() & ~Qt::KeypadModifier);
}
} // namespace

// The button's own handling of Space would emit clicked(), which tells a mouse user's click.
void TSpeedButton::keyPressEvent(QKeyEvent* E)
{
    if (!IsPressKey(E)) return QAbstractButton::keyPressEvent(E);
    E->accept();
    if (!E->isAutoRepeat()) emit KeyClicked();
}

void TSpeedButton::keyReleaseEvent(QKeyEvent* E)
{
    if (!IsPressKey(E)) return QAbstractButton::keyReleaseEvent(E);
    E->accept();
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
