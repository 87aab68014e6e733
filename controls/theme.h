// SPDX-License-Identifier: MIT
#pragma once
// The fonts and classic system colours that the windows are designed in, chosen once.
#include <QColor>
#include <QFont>

// "MS Sans Serif" 8 points: a sans face with 11-pixel characters.
QFont FormFont(bool Bold = false);
// The about window's notice, links and logo lettering: a bold sans serif with 13-pixel
// characters (DejaVu Sans, the nearest to the design's Verdana that Debian installs).
QFont AboutTextFont(bool Underline = false);

QColor clBtnFace();
QColor clWindow();
QColor clWindowText();
QColor clActiveCaption();
QColor clInactiveCaption();
QColor clActiveBorder();
QColor clInactiveBorder();
QColor clBtnShadow();
QColor clBtnHighlight();
QColor clCaptionText();

// Applies the classic "Windows" style, the form font and the palette to the application.
void ApplyTheme();
