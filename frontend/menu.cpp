/*
 * Builds a frameless window fixed at 121 by 219, with an empty activation handler.
 */
#include "menu.h"

TFMenu::TFMenu(QWidget* Parent) : TForm(Parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(121, 219);
}

void TFMenu::FormActivate() {}
