// SPDX-License-Identifier: MIT
#pragma once
// A drop-down list whose field shows the window background (QPalette::Base), as a list box
// does, while its arrow keeps the button face. The "Windows" style fills the whole control
// with the button colour.
#include <QProxyStyle>

class QComboBox;

class TFieldComboStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option, QPainter* Painter,
                            const QWidget* Widget = nullptr) const override;
};

// Gives Combo the classic field: this style over "Windows", owned by the control.
void UseFieldStyle(QComboBox* Combo);
