// SPDX-License-Identifier: MIT
#include "theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

// Supplies the fixed fonts and colours of a classic grey desktop and installs them for the whole
// application. The colour functions are the single source for most palette entries and also serve
// painting code directly, so changing one alters both. Font sizes are in pixels, which keeps text
// in step with layouts given in pixels whatever the screen's point scaling. ApplyTheme needs an
// existing QApplication.
QFont FormFont(bool Bold)
{
    QFont F(QStringLiteral("Liberation Sans"));
    F.setPixelSize(11);
    F.setBold(Bold);
    F.setStyleHint(QFont::SansSerif);
    return F;
}

QFont AboutTextFont(bool Underline)
{
    QFont F(QStringLiteral("DejaVu Sans"));
    F.setPixelSize(13);
    F.setBold(true);
    F.setUnderline(Underline);
    // Guides Qt's choice of a substitute when the named family is not installed.
    F.setStyleHint(QFont::SansSerif);
    return F;
}

QColor clBtnFace() { return QColor(0xC0, 0xC0, 0xC0); }
QColor clWindow() { return QColor(0xFF, 0xFF, 0xFF); }
QColor clWindowText() { return QColor(0x00, 0x00, 0x00); }
QColor clActiveCaption() { return QColor(0x00, 0x00, 0x80); }
QColor clInactiveCaption() { return QColor(0x80, 0x80, 0x80); }
QColor clActiveBorder() { return QColor(0xC0, 0xC0, 0xC0); }
QColor clInactiveBorder() { return QColor(0xC0, 0xC0, 0xC0); }
QColor clBtnShadow() { return QColor(0x80, 0x80, 0x80); }
QColor clBtnHighlight() { return QColor(0xFF, 0xFF, 0xFF); }
QColor clCaptionText() { return QColor(0xFF, 0xFF, 0xFF); }

void ApplyTheme()
{
    // create() returns null when the style is not available, and the current style then stays. The
    // application takes ownership of the new one.
    if (QStyle* Style = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(Style);
    QApplication::setFont(FormFont());

    QPalette P;
    // Fills all three groups alike, so a window keeps its colours when it loses the activation.
    for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        P.setColor(G, QPalette::Window, clBtnFace());
        P.setColor(G, QPalette::Button, clBtnFace());
        P.setColor(G, QPalette::Base, clWindow());
        P.setColor(G, QPalette::AlternateBase, clWindow());
        P.setColor(G, QPalette::WindowText, clWindowText());
        P.setColor(G, QPalette::Text, clWindowText());
        P.setColor(G, QPalette::ButtonText, clWindowText());
        P.setColor(G, QPalette::Light, clBtnHighlight());
        P.setColor(G, QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
        P.setColor(G, QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
        P.setColor(G, QPalette::Dark, clBtnShadow());
        P.setColor(G, QPalette::Shadow, QColor(0x00, 0x00, 0x00));
        P.setColor(G, QPalette::Highlight, clActiveCaption());
        P.setColor(G, QPalette::HighlightedText, clCaptionText());
        P.setColor(G, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        P.setColor(G, QPalette::ToolTipText, clWindowText());
        P.setColor(G, QPalette::BrightText, clBtnHighlight());
    }
    // Must follow the loop, which has just set these roles to black in the disabled group too.
    for (QPalette::ColorRole R : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        P.setColor(QPalette::Disabled, R, clBtnShadow());
    QApplication::setPalette(P);
}
