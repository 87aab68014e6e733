// SPDX-License-Identifier: MIT
#include "titlebar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "controls/accessible.h"
#include "controls/theme.h"

namespace {

// The painted title bar reads as the window's caption.
class TAccessibleTitleBar : public QAccessibleWidget {
public:
    explicit TAccessibleTitleBar(TTitleBar* Bar) : QAccessibleWidget(Bar, QAccessible::TitleBar) {}
    QString text(QAccessible::Text T) const override
    {
        // Reads the title on each request, so it follows later changes without being told of them.
        if (T == QAccessible::Name || T == QAccessible::Value) return widget()->window()->windowTitle();
        return QAccessibleWidget::text(T);
    }
};

} // namespace

TTitleBar::TTitleBar(QWidget* Parent) : QWidget(Parent)
{
    // Qt then does not clear the background first, so paintEvent must cover the whole widget, as
    // its gradient fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallAccessibleInterface<TTitleBar, TAccessibleTitleBar>();
}

QColor TTitleBar::CaptionColor() const
{
    // Asks for the state at each call and stores nothing, so the colour is right only as of the
    // last paint.
    return window()->isActiveWindow() ? clActiveCaption() : clInactiveCaption();
}

void TTitleBar::paintEvent(QPaintEvent*)
{
    QPainter G(this);
    QLinearGradient Gradient(0, 0, width(), 0);
    Gradient.setColorAt(0, Qt::black);
    Gradient.setColorAt(1, CaptionColor());
    G.fillRect(rect(), Gradient);
    G.setFont(FormFont(true));
    G.setPen(Qt::white);
    // Leaves three pixels free on each side, hence the 6 taken from the width: a bar 200 wide
    // elides its text at 194.
    G.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
               G.fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, width() - 6));
}

void TTitleBar::mousePressEvent(QMouseEvent* E)
{
    if (E->button() != Qt::LeftButton) return;
    // Null until the window has a native handle; dragging then falls back to the code below.
    QWindow* W = window()->windowHandle();
    // The window manager moves the window where it can; otherwise follow the pointer here.
    if (W && W->startSystemMove()) return;
    FDragging = true;
    // With the pointer at (110, 60) and the window at (100, 50) this is (10, 10); subtracting it
    // from later positions keeps the grabbed point under the pointer.
    FGrab = E->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TTitleBar::mouseMoveEvent(QMouseEvent* E)
{
    if (FDragging && (E->buttons() & Qt::LeftButton)) window()->move(E->globalPosition().toPoint() - FGrab);
}

void TTitleBar::mouseReleaseEvent(QMouseEvent* E)
{
    if (E->button() == Qt::LeftButton) FDragging = false;
}
