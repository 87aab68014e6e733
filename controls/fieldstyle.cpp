// SPDX-License-Identifier: MIT
#include "fieldstyle.h"

#include <QComboBox>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

// Draws a combo box in two passes through the base style, the field without its arrow and then the
// arrow alone, so that each pass can have its own button colour; UseFieldStyle puts the style on a
// single control.
void TFieldComboStyle::drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option,
                                          QPainter* Painter, const QWidget* Widget) const
{
    const auto* Combo = qstyleoption_cast<const QStyleOptionComboBox*>(Option);
    if (Control != CC_ComboBox || !Combo)
        return QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
    // The field first, with the list background in the button's place, then the arrow on it
    // in the colours it has everywhere else.
    QStyleOptionComboBox Field = *Combo;
    Field.subControls &= ~SC_ComboBoxArrow;
    // All three groups are changed, so an inactive or disabled field gets the same treatment.
    for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        Field.palette.setBrush(G, QPalette::Button, Combo->palette.brush(G, QPalette::Base));
    QProxyStyle::drawComplexControl(Control, &Field, Painter, Widget);
    if (Combo->subControls & SC_ComboBoxArrow) {
        QStyleOptionComboBox Arrow = *Combo;
        Arrow.subControls = SC_ComboBoxArrow;
        QProxyStyle::drawComplexControl(Control, &Arrow, Painter, Widget);
    }
}

void UseFieldStyle(QComboBox* Combo)
{
    auto* Style = new TFieldComboStyle(QStyleFactory::create(QStringLiteral("Windows")));
    // QWidget::setStyle() takes no ownership, so this parent is what deletes the style along with
    // its combo box.
    Style->setParent(Combo);
    Combo->setStyle(Style);
}
