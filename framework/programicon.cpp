// SPDX-License-Identifier: MIT
#include "programicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The installed icon's cartridge, moon and banner strip, without the bird, which does not
// survive being drawn at 16 pixels anyway. Drawn in the 128-unit grid of the installed icon.
QPixmap DrawnIcon(int Size)
{
    QPixmap Pix(Size, Size);
    Pix.fill(Qt::transparent);
    QPainter P(&Pix);
    P.setRenderHint(QPainter::Antialiasing);
    P.scale(Size / 128.0, Size / 128.0);
    QPainterPath Shell;
    Shell.moveTo(16, 8);
    for (const QPointF& Corner : {QPointF(112, 8), QPointF(112, 96), QPointF(104, 104), QPointF(104, 122),
                                  QPointF(24, 122), QPointF(24, 104), QPointF(16, 96)})
        Shell.lineTo(Corner);
    Shell.closeSubpath();
    P.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    P.setBrush(QColor(0xA8, 0xA8, 0xA8));
    P.drawPath(Shell);
    P.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    P.setBrush(QColor(0x0C, 0x24, 0x50));
    P.drawRoundedRect(QRectF(26, 18, 76, 72), 3, 3);
    P.setPen(Qt::NoPen);
    P.fillRect(QRectF(27, 66, 74, 23), QColor(0x06, 0x30, 0x3E));
    P.setBrush(QColor(0xF4, 0xE8, 0xB0));
    P.drawEllipse(QPointF(84, 34), 10, 10);
    P.fillRect(QRectF(17.5, 15, 6, 80), QColor(0x00, 0x50, 0x1C));
    return Pix;
}
} // namespace

QIcon ProgramIcon()
{
    // The theme may hold only the scalable icon, which this Qt cannot draw without its SVG
    // plug-in: an icon that gives no picture counts as missing.
    const QIcon Themed = QIcon::fromTheme(QStringLiteral("skarvello"));
    if (!Themed.isNull() && !Themed.pixmap(32).isNull()) return Themed;
    QIcon Drawn;
    for (int Size : {16, 22, 24, 32, 48, 64, 128}) Drawn.addPixmap(DrawnIcon(Size));
    return Drawn;
}
