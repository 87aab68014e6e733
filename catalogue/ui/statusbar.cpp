// SPDX-License-Identifier: MIT
#include "statusbar.h"

#include <QPainter>

#include "frontend/bevel.h"
#include "frontend/theme.h"

// Paints a row of bevelled text panels and a progress bar that can stand empty. SetPanelText
// stores a text and asks for a repaint of that panel alone; paintEvent lays the panels out with
// the same PanelRect, so the area invalidated is the area the text is drawn in. The bar is
// declared opaque, so Qt clears nothing behind it and paintEvent has to fill the whole rectangle
// before it draws the panels.
TStatusBar::TStatusBar(QWidget* Parent) : QWidget(Parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TStatusBar::SetPanelText(int Index, const QString& Text)
{
    // Setting the same text again returns before update(), so it costs no repaint.
    if (Index < 0 || Index >= PanelCount || FTexts[std::size_t(Index)] == Text) return;
    FTexts[std::size_t(Index)] = Text;
    update(PanelRect(Index));
}

QString TStatusBar::PanelText(int Index) const
{
    return Index >= 0 && Index < PanelCount ? FTexts[std::size_t(Index)] : QString();
}

QRect TStatusBar::PanelRect(int Index) const
{
    int X = 0;
    for (int I = 0; I < Index && I < PanelCount; ++I) X += PanelWidths[std::size_t(I)];
    const int W = Index >= 0 && Index < PanelCount ? PanelWidths[std::size_t(Index)] : 0;
    // The last panel runs to the bar's right edge.
    if (Index == PanelCount - 1) return QRect(X, 2, width() - X, height() - 2);
    // The two pixels taken off are the gap before the next panel, whose X still counts the full
    // width.
    return QRect(X, 2, W - 2, height() - 2);
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    static constexpr Qt::Alignment Alignments[PanelCount] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                                             Qt::AlignHCenter, Qt::AlignRight};
    QPainter G(this);
    G.fillRect(rect(), clBtnFace());
    G.setFont(font());
    for (int I = 0; I < PanelCount; ++I) {
        QRect R = PanelRect(I);
        Frame3D(G, R, clBtnHighlight(), clBtnShadow());
        const QRect TextRect = R.adjusted(1, 0, -1, 0);
        const QString& Text = FTexts[std::size_t(I)];
        // The count and timing panels are narrow for this font: rather than lose the leading
        // digits, a text that does not fit is narrowed. The activity text clips as it always did.
        const int Width = G.fontMetrics().horizontalAdvance(Text);
        if (I > 0 && Width > TextRect.width()) {
            QFont Narrow = font();
            // A text of 50 pixels in a room of 40 gets a stretch of 80; the stretch never goes
            // below 50.
            Narrow.setStretch(std::max(50, TextRect.width() * 100 / Width));
            G.setFont(Narrow);
        }
        G.setPen(clWindowText());
        G.drawText(TextRect, int(Alignments[I] | Qt::AlignVCenter) | Qt::TextSingleLine, Text);
        G.setFont(font());
    }
}

void TProgressBar::paintEvent(QPaintEvent* E)
{
    // Without a range Qt could show its moving busy indicator; an empty sunken frame is drawn
    // instead.
    if (maximum() > minimum()) return QProgressBar::paintEvent(E);
    QPainter G(this);
    G.fillRect(rect(), clBtnFace());
    QRect R = rect();
    Frame3D(G, R, clBtnShadow(), clBtnHighlight());
}
